// Mesh building from .x models, the mesh utilities, skin information, the blended-mesh
// conversion and software skinning.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <cstring>

#include "platform/gfx/meshutil.h"
#include "platform/gfx/skin.h"
#include "tools/sampledata/xfile_writer.h"

namespace {

using namespace plat;
namespace xm = plat::xm;

XFile Reparse(const XFile& f) {  // fixtures go through the writer and the reader
  std::string s = sampledata::WriteXText(f);
  XFile out;
  std::string err;
  EXPECT_TRUE(ParseXFile(s.data(), s.size(), &out, &err)) << err;
  return out;
}

void ExpectNear(xm::Vec3 a, xm::Vec3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(MeshUtil, ThreeMaterialBoxSortsIntoSubsetsAndItsWindingMatchesItsNormals) {
  XFile f = Reparse(sampledata::MakeThreeMaterialBoxX("a.png", nullptr, "c.png"));
  MeshData m;
  std::vector<XMaterial> mats;
  ASSERT_TRUE(LoadMeshFromX(f, &m, &mats, nullptr));
  EXPECT_EQ(m.fvf, kFvfXyz | kFvfNormal | kFvfTex1);
  EXPECT_EQ(m.vertexCount, 24u);
  EXPECT_EQ(m.FaceCount(), 12u);
  ASSERT_EQ(mats.size(), 3u);
  EXPECT_FALSE(mats[1].hasTexture);
  AttributeSort(&m);
  ASSERT_EQ(m.attributeTable.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(m.attributeTable[i].attribId, i);
    EXPECT_EQ(m.attributeTable[i].faceStart, 4 * i);
    EXPECT_EQ(m.attributeTable[i].faceCount, 4u);
    for (uint32_t f2 = 4 * i; f2 < 4 * i + 4; ++f2) EXPECT_EQ(m.attributes[f2], i);
  }
  // Normals computed from the clockwise winding point the way the file's normals do, out
  // of a box and into an arena.
  for (bool inward : {false, true}) {
    sampledata::BoxOptions o;
    o.inward = inward;
    ASSERT_TRUE(LoadMeshFromX(Reparse(sampledata::MakeBoxX(o)), &m, &mats, nullptr));
    MeshData computed = m;
    ComputeNormals(&computed);
    for (uint32_t v = 0; v < m.vertexCount; ++v) {
      ExpectNear(computed.Normal(v), m.Normal(v));
      const float facing = xm::Dot(m.Normal(v), m.Position(v));  // > 0: points away from the centre
      EXPECT_EQ(facing < 0, inward) << v;
    }
  }
}

TEST(MeshUtil, PositionsWithTwoNormalsSplitAndPolygonsFan) {
  XFile f;
  f.frames.push_back(std::make_unique<XFrame>());
  XMesh x;
  x.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
  x.texcoords = {0, 0, 1, 0, 1, 1, 0, 1, 0.5f, 0.5f};
  x.faces = {{0, 1, 2, 3}, {0, 3, 4}};
  x.normals = {{0, 0, -1}, {-1, 0, 0}};
  x.normalFaces = {{0, 0, 0, 0}, {1, 1, 1}};
  x.materials = {sampledata::MakeXMaterial(1, 1, 1), sampledata::MakeXMaterial(0, 0, 0)};
  x.faceMaterials = {1, 0};
  x.skin.push_back({"b", {0, 4}, {1.0f, 0.5f}, xm::Identity()});
  f.frames[0]->meshes.push_back(x);
  f = Reparse(f);
  MeshData m;
  std::vector<uint32_t> src;
  ASSERT_TRUE(BuildMeshFromX(f.frames[0]->meshes[0], xm::Identity(), &m, &src));
  // Positions 0 and 3 are used with a second normal: two copies at the end.
  EXPECT_EQ(m.vertexCount, 7u);
  EXPECT_EQ(src, (std::vector<uint32_t>{0, 1, 2, 3, 4, 0, 3}));
  EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 5, 6, 4}));
  EXPECT_EQ(m.attributes, (std::vector<uint32_t>{1, 1, 0}));
  ExpectNear(m.Normal(0), {0, 0, -1});
  ExpectNear(m.Normal(5), {-1, 0, 0});
  float uv[2];
  memcpy(uv, &m.vertices[6 * m.Stride() + GetFvfLayout(m.fvf).texOffset], 8);
  EXPECT_EQ(uv[1], 1.0f);  // the copy of position 3 keeps its texture coordinates
  SkinInfo skin;
  ASSERT_TRUE(BuildSkinInfo(f.frames[0]->meshes[0], src, &skin));
  EXPECT_EQ(skin.bones[0].vertices, (std::vector<uint32_t>{0, 5, 4}));
  EXPECT_EQ(skin.bones[0].weights, (std::vector<float>{1.0f, 1.0f, 0.5f}));
}

TEST(MeshUtil, MergesTheFileMeshesWithFrameTransformsAndDefaults) {
  sampledata::BoxOptions bare;
  bare.normals = bare.texcoords = false;
  XFile a = sampledata::MakeBoxX(bare);
  // Alone: no normals in the format and the one grey default material.
  MeshData m;
  std::vector<XMaterial> mats;
  ASSERT_TRUE(LoadMeshFromX(Reparse(a), &m, &mats, nullptr));
  EXPECT_EQ(m.fvf, kFvfXyz);
  ASSERT_EQ(mats.size(), 1u);
  EXPECT_EQ(mats[0].diffuse[0], 0.5f);
  EXPECT_EQ(mats[0].specular[2], 0.5f);
  EXPECT_EQ(mats[0].diffuse[3], 0.0f);
  // Beside a textured box in a moved child frame: formats unite, materials concatenate
  // (the bare mesh takes a default one), the child's vertices move with both frames.
  XFile b = sampledata::MakeThreeMaterialBoxX(nullptr, nullptr, nullptr);
  b.frames[0]->transform = xm::Translation(0, 10, 0);
  auto child = std::move(a.frames[0]);
  child->transform = xm::Translation(5, 0, 0);
  b.frames[0]->children.push_back(std::move(child));
  ASSERT_TRUE(LoadMeshFromX(Reparse(b), &m, &mats, nullptr));
  EXPECT_EQ(m.fvf, kFvfXyz | kFvfNormal | kFvfTex1);
  EXPECT_EQ(m.vertexCount, 48u);
  ASSERT_EQ(mats.size(), 4u);
  EXPECT_EQ(mats[3].diffuse[0], 0.5f);
  EXPECT_EQ(m.attributes.back(), 3u);
  ExpectNear(m.Position(0), {1, 9, -1});
  ExpectNear(m.Position(24), {6, 9, -1});
  EXPECT_NEAR(xm::Length(m.Normal(24)), 1.0f, 1e-4f);  // computed for the bare box
}

TEST(MeshUtil, EmptyModelFails) {
  XFile f;
  f.frames.push_back(std::make_unique<XFrame>());
  MeshData m;
  std::vector<XMaterial> mats;
  std::string err;
  EXPECT_FALSE(LoadMeshFromX(f, &m, &mats, &err));
  EXPECT_FALSE(err.empty());
}

TEST(MeshUtil, BoundingSphereRayAndClone) {
  sampledata::BoxOptions o;
  o.half[0] = 1, o.half[1] = 2, o.half[2] = 3;
  MeshData m;
  std::vector<XMaterial> mats;
  ASSERT_TRUE(LoadMeshFromX(sampledata::MakeBoxX(o), &m, &mats, nullptr));
  xm::Vec3 c;
  float r;
  ComputeBoundingSphere(m.vertices.data(), m.vertexCount, m.Stride(), &c, &r);
  ExpectNear(c, {0, 0, 0});
  EXPECT_NEAR(r, std::sqrt(14.0f), 1e-5f);

  struct Ray {
    xm::Vec3 o, d;
    bool hit;
    float dist;
    xm::Vec3 normal;
  } rays[] = {
      {{0.2f, 0.1f, -10}, {0, 0, 1}, true, 7, {0, 0, -1}},   // nearest of the two sides
      {{0.2f, 0.1f, 10}, {0, 0, -2}, true, 3.5f, {0, 0, 1}},  // distance in direction units
      {{0, 0, 0}, {1, 0, 0}, true, 1, {1, 0, 0}},             // from inside: back faces count
      {{5, 5, -10}, {0, 0, 1}, false, 0, {}},
      {{0, 0, -10}, {0, 0, -1}, false, 0, {}},                // behind the origin
  };
  for (auto& ray : rays) {
    uint32_t face = 99;
    float u, v, dist = -1;
    EXPECT_EQ(IntersectMesh(m, ray.o, ray.d, &face, &u, &v, &dist), ray.hit);
    if (!ray.hit) continue;
    EXPECT_NEAR(dist, ray.dist, 1e-5f);
    ExpectNear(m.Normal(m.indices[3 * face]), ray.normal);
  }

  MeshData c2;
  CloneMeshFvf(m, kFvfXyz | kFvfDiffuse | kFvfTex1, &c2);
  EXPECT_EQ(c2.Stride(), 24u);
  EXPECT_EQ(c2.indices, m.indices);
  for (uint32_t v = 0; v < m.vertexCount; ++v) {
    ExpectNear(c2.Position(v), m.Position(v));
    EXPECT_EQ(0, memcmp(&c2.vertices[v * 24 + 16], &m.vertices[v * m.Stride() + 24], 8));
  }
}

TEST(MeshUtil, FvfLayouts) {
  struct {
    uint32_t fvf, stride;
    int blend, normal, tex;
  } cases[] = {
      {kFvfXyz, 12, -1, -1, -1},
      {kFvfXyz | kFvfNormal | kFvfTex1, 32, -1, 12, 24},
      {kFvfXyzB3 | kFvfLastBetaUByte4 | kFvfNormal | kFvfTex1, 44, 12, 24, 36},
      {kFvfXyzB1 | kFvfLastBetaUByte4 | kFvfNormal, 28, 12, 16, -1},
      {kFvfXyz | kFvfDiffuse | 0x200, 32, -1, -1, 16},
  };
  for (auto& c : cases) {
    FvfLayout l = GetFvfLayout(c.fvf);
    EXPECT_EQ(l.stride, c.stride) << c.fvf;
    EXPECT_EQ(l.blendOffset, c.blend) << c.fvf;
    EXPECT_EQ(l.normalOffset, c.normal) << c.fvf;
    EXPECT_EQ(l.texOffset, c.tex) << c.fvf;
  }
}

// ---- skin ------------------------------------------------------------------------------

TEST(Skin, SoftwareSkinningMatchesAHandComputationForThreeBones) {
  MeshData src;
  src.fvf = kFvfXyz | kFvfNormal;
  src.vertexCount = 3;
  src.vertices.assign(3 * 24, 0);
  src.SetPosition(0, {1, 2, 3}), src.SetNormal(0, {1, 0, 0});
  src.SetPosition(1, {0, 1, 0}), src.SetNormal(1, {0, 1, 0});
  src.SetPosition(2, {4, 4, 4}), src.SetNormal(2, {0, 0, 1});  // no bone: stays put
  src.indices = {0, 1, 2};
  src.attributes = {0};
  SkinInfo skin;
  skin.vertexCount = 3;
  skin.bones = {{"a", xm::Identity(), {0, 1}, {0.5f, 1.0f}},
                {"b", xm::Identity(), {0}, {0.3f}},
                {"c", xm::Identity(), {0}, {0.2f}}};
  // a moves +1 in x, b turns 90 degrees about z (x to y), c doubles.
  xm::Mat bones[3] = {xm::Translation(1, 0, 0), xm::RotationZ(3.14159265f / 2), xm::Scaling(2, 2, 2)};
  MeshData dst = src;
  ASSERT_TRUE(UpdateSkinnedMesh(skin, bones, src, &dst));
  // 0.5 * (2,2,3) + 0.3 * (-2,1,3) + 0.2 * (2,4,6)
  ExpectNear(dst.Position(0), {0.8f, 2.1f, 3.6f});
  // normal: 0.5 * (1,0,0) + 0.3 * (0,1,0) + 0.2 * (2,0,0), normalised
  ExpectNear(dst.Normal(0), xm::Normalize({0.9f, 0.3f, 0}));
  ExpectNear(dst.Position(1), {1, 1, 0});
  ExpectNear(dst.Position(2), {4, 4, 4});
  ExpectNear(dst.Normal(2), {0, 0, 1});
  EXPECT_EQ(skin.MaxVertexInfluences(), 3u);
  EXPECT_EQ(skin.MaxFaceInfluences(src), 3u);
}

// A long chain of bones: more than one palette's worth.
XFile Chain(int n) {
  std::vector<sampledata::FigureBone> bones;
  for (int i = 0; i < n; ++i) bones.push_back({"bone" + std::to_string(i), i - 1, {0, i ? 0.5f : 0, 0}});
  return sampledata::MakeRiggedFigureX(bones, {{"Sway", 1, 20}});
}

TEST(Skin, BlendedGroupsHoldAtMost40BonesAndReproduceSoftwareSkinning) {
  XFile f = Reparse(Chain(100));
  const XMesh& x = f.frames[0]->meshes[0];
  MeshData src;
  std::vector<uint32_t> vsrc;
  ASSERT_TRUE(BuildMeshFromX(x, xm::Identity(), &src, &vsrc));
  SkinInfo skin;
  ASSERT_TRUE(BuildSkinInfo(x, vsrc, &skin));
  ASSERT_EQ(skin.BoneCount(), 100u);

  MeshData out;
  uint32_t k = 0;
  std::vector<BoneCombination> combos;
  std::vector<uint32_t> remap;
  ASSERT_TRUE(ConvertToIndexedBlendedMesh(skin, src, 40, &out, &k, &combos, &remap));
  EXPECT_EQ(k, 2u);
  EXPECT_EQ(out.fvf, kFvfXyzB2 | kFvfLastBetaUByte4 | kFvfTex1);
  EXPECT_GE(combos.size(), 3u);
  ASSERT_EQ(out.attributeTable.size(), combos.size());
  uint32_t faces = 0;
  for (uint32_t g = 0; g < combos.size(); ++g) {
    std::set<uint32_t> used;
    for (uint32_t id : combos[g].boneIds)
      if (id != kUnusedBone) used.insert(id);
    EXPECT_LE(used.size(), 40u);
    EXPECT_EQ(combos[g].boneIds.size(), 40u);
    EXPECT_EQ(out.attributeTable[g].faceStart, combos[g].faceStart);
    EXPECT_EQ(out.attributeTable[g].faceCount, combos[g].faceCount);
    faces += combos[g].faceCount;
  }
  // Every source face once, as the same positions.
  ASSERT_EQ(faces, src.FaceCount());
  std::multiset<std::vector<uint32_t>> a, b;
  for (uint32_t i = 0; i < src.FaceCount(); ++i) {
    a.insert({src.indices[3 * i], src.indices[3 * i + 1], src.indices[3 * i + 2]});
    b.insert({remap[out.indices[3 * i]], remap[out.indices[3 * i + 1]], remap[out.indices[3 * i + 2]]});
  }
  EXPECT_EQ(a, b);

  // Blending through each group's palette, as the skinning shader does, gives the
  // software-skinned positions.
  std::vector<xm::Mat> bones(100);
  for (int i = 0; i < 100; ++i)
    bones[i] = xm::Mul(xm::RotationZ(0.01f * i), xm::Translation(0.1f * (i % 7), -0.05f * i, 0.3f));
  MeshData soft = src;
  ASSERT_TRUE(UpdateSkinnedMesh(skin, bones.data(), src, &soft));
  FvfLayout l = GetFvfLayout(out.fvf);
  for (uint32_t g = 0; g < combos.size(); ++g)
    for (uint32_t f2 = combos[g].faceStart; f2 < combos[g].faceStart + combos[g].faceCount; ++f2)
      for (int c = 0; c < 3; ++c) {
        uint32_t v = out.indices[3 * f2 + c];
        const uint8_t* p = &out.vertices[(size_t)v * l.stride];
        float w0;
        uint8_t idx[4];
        memcpy(&w0, p + l.blendOffset, 4);
        memcpy(idx, p + l.blendOffset + 4, 4);
        xm::Vec3 pos = out.Position(v);
        uint32_t b0 = combos[g].boneIds[idx[0]], b1 = combos[g].boneIds[idx[1]];
        ASSERT_NE(b0, kUnusedBone);
        xm::Vec3 r = xm::TransformPoint(pos, bones[b0]) * w0;
        if (w0 < 1) {
          ASSERT_NE(b1, kUnusedBone);
          r = r + xm::TransformPoint(pos, bones[b1]) * (1 - w0);
        }
        ExpectNear(r, soft.Position(remap[v]), 1e-3f);
      }
}

TEST(Skin, ConversionRefusesAPaletteTooSmallForAFace) {
  XFile f = Chain(3);
  MeshData src;
  std::vector<uint32_t> vsrc;
  ASSERT_TRUE(BuildMeshFromX(f.frames[0]->meshes[0], xm::Identity(), &src, &vsrc));
  SkinInfo skin;
  ASSERT_TRUE(BuildSkinInfo(f.frames[0]->meshes[0], vsrc, &skin));
  MeshData out;
  // Faces of the figure touch two bones: a palette of 2 works, 1 cannot hold a face.
  EXPECT_TRUE(ConvertToIndexedBlendedMesh(skin, src, 2, &out, nullptr, nullptr, nullptr));
  EXPECT_FALSE(ConvertToIndexedBlendedMesh(skin, src, 1, &out, nullptr, nullptr, nullptr));
}

}  // namespace
