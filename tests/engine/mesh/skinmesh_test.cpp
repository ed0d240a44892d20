// Skinned meshes without the device: loading, the bone list, the frame pose, software
// skinning, animation instances and attach points.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/mesherrors.h"
#include "engine/skinmesh.h"
#include "tests/support/mesh_fixtures.h"
#include "tools/sampledata/xfile_writer.h"

namespace {

using namespace plat;
using vorn_test::MessageBoxCatcher;
using vorn_test::ScratchFolder;

constexpr float kPi = 3.14159265f;

CMatrix Ident() {
  CMatrix m;
  m.SetIdentity();
  return m;
}
CMatrix FromX(const xm::Mat& x) {
  CMatrix m;
  memcpy(&m.m[0][0], &x.m[0][0], 64);
  return m;
}

XMesh SkinnedTri(const std::string& name, std::vector<std::string> bones) {
  XMesh m;
  m.name = name;
  m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  m.faces = {{0, 1, 2}};
  for (auto& b : bones) m.skin.push_back({b, {0, 1, 2}, {1, 1, 1}, xm::Identity()});
  return m;
}
std::unique_ptr<XFrame> Fr(const char* name) {
  auto f = std::make_unique<XFrame>();
  f->name = name;
  return f;
}
void AddIdleSet(XFile* f, const char* frame) {
  XAnimationSet s;
  s.name = "Idle";
  XAnimation a;
  a.frame = frame;
  XAnimationKey k;
  k.type = kXKeyPosition;
  k.times = {0, 4800};
  k.values = {0, 0, 0, 0, 1, 0};
  a.keys = {k};
  s.animations = {a};
  f->animationSets.push_back(s);
}

struct Loaded {
  ScratchFolder dir;
  MessageBoxCatcher boxes;
  CSkinMesh mesh;
  bool ok;
  explicit Loaded(const XFile& f, uint32_t method = 2) {
    g_SkinningMethod = method;
    dir.Write("model.x", sampledata::WriteXText(f));
    ok = mesh.LoadFromFile("model.x");
  }
};

TEST(SkinMesh, BonesFollowTheWalkOrderAndTheLaterContainerKeepsTheFrameLink) {
  // Root{A: c, a; X{B: b; Z{D: e, a}}; Y{C: d}} with the bone frames under Y.
  XFile f;
  auto root = Fr("Root"), x = Fr("X"), y = Fr("Y"), z = Fr("Z");
  root->meshes.push_back(SkinnedTri("A", {"c", "a"}));
  x->meshes.push_back(SkinnedTri("B", {"b"}));
  z->meshes.push_back(SkinnedTri("D", {"e", "a"}));
  y->meshes.push_back(SkinnedTri("C", {"d"}));
  for (const char* n : {"a", "b", "c", "d", "e"}) y->children.push_back(Fr(n));
  x->children.push_back(std::move(z));
  root->children.push_back(std::move(x));
  root->children.push_back(std::move(y));
  f.frames.push_back(std::move(root));
  AddIdleSet(&f, "a");
  Loaded l(f);
  ASSERT_TRUE(l.ok);
  EXPECT_TRUE(l.boxes.texts.empty());
  // A sibling's containers come before the first child's subtree.
  const char* order[] = {"c", "a", "b", "d", "e", "a"};
  ASSERT_EQ(l.mesh.GetBoneCount(), 6u);
  for (uint8_t i = 0; i < 6; ++i) {
    SkinBone* b = l.mesh.GetBone(i);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name, order[i]);
    EXPECT_STREQ(b->frame->name, order[i]);
    EXPECT_EQ(b->combined, &b->frame->combined);
  }
  EXPECT_EQ(l.mesh.GetBone(6), nullptr);
  EXPECT_EQ(l.mesh.GetBone(1)->index, 1u);
  EXPECT_EQ(l.mesh.GetBone(5)->index, 1u);
  EXPECT_EQ(l.mesh.FindBone("a"), l.mesh.GetBone(1));  // the first in bone order
  EXPECT_EQ(l.mesh.FindBone("a")->frame->boneLink, l.mesh.GetBone(5));
  EXPECT_EQ(l.mesh.FindBone("A"), nullptr);
  EXPECT_EQ(l.mesh.FindBone(nullptr), nullptr);
  EXPECT_EQ(l.mesh.GetMeshContainerCount(), 4u);
  EXPECT_EQ(l.mesh.GetInstanceCount(), 1u);
}

TEST(SkinMesh, LoadFailures) {
  XFile missing = vorn_test::MeshTestFigure();
  missing.frames[0]->meshes[0].skin[2].bone = "nobody";
  XFile still = vorn_test::MeshTestFigure();
  still.animationSets.clear();
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;  // null: none
  } cases[] = {
      {"a bone naming no frame", sampledata::WriteXText(missing), MeshFailureText(kMeshFailBones)},
      {"no animation", sampledata::WriteXText(still), nullptr},
      {"not a model", "xof 0303txt 0032 Frame { Mesh { 3; 0;0;0;; } }", MeshFailureText(kMeshFailOpen)},
  };
  for (auto& c : cases) {
    ScratchFolder dir;
    MessageBoxCatcher boxes;
    dir.Write("m.x", c.bytes);
    CSkinMesh mesh;
    EXPECT_FALSE(mesh.LoadFromFile("m.x")) << c.what;
    if (c.message) {
      ASSERT_EQ(boxes.texts.size(), 1u) << c.what;
      EXPECT_EQ(boxes.texts[0], c.message) << c.what;
    } else {
      EXPECT_TRUE(boxes.texts.empty()) << c.what;
    }
    EXPECT_EQ(mesh.GetInstanceCount(), 0u);
    EXPECT_EQ(mesh.GetRootFrame(), nullptr) << c.what;  // nothing half-built is left
    EXPECT_EQ(mesh.GetBoneCount(), 0u);
    EXPECT_FALSE(mesh.Draw(nullptr, 0, 0));
    dir.Write("ok.x", sampledata::WriteXText(vorn_test::MeshTestFigure()));
    EXPECT_TRUE(mesh.LoadFromFile("ok.x")) << c.what;
  }
  ScratchFolder dir;
  MessageBoxCatcher boxes;
  CSkinMesh mesh;
  EXPECT_FALSE(mesh.LoadFromFile("absent.x"));
  EXPECT_EQ(boxes.texts.size(), 1u);
}

TEST(SkinMesh, MeshWithoutNormalsOrMaterialsGetsTheDefaults) {
  XFile f = vorn_test::MeshTestFigure();
  f.frames[0]->meshes[0].materials.clear();
  f.frames[0]->meshes[0].faceMaterials.clear();
  Loaded l(f);
  ASSERT_TRUE(l.ok);
  SkinMeshContainer* c = l.mesh.GetMeshContainers()[0];
  EXPECT_TRUE(c->sourceMesh->fvf & kFvfNormal);
  EXPECT_TRUE(c->mesh->fvf & kFvfNormal);
  EXPECT_NEAR(xm::Length(c->sourceMesh->Normal(0)), 1.0f, 1e-5f);
  ASSERT_EQ(c->numMaterials, 1u);
  const MeshMaterial& m = c->materials[0].mat;
  EXPECT_EQ(m.diffuse[0], 0.5f);
  EXPECT_EQ(m.diffuse[2], 0.5f);
  EXPECT_EQ(m.diffuse[3], 0.0f);
  EXPECT_EQ(m.specular[1], 0.5f);
  EXPECT_EQ(m.emissive[0], 0.0f);
}

// The figure's vertex of bone b, corner c (x | y << 1 | z << 2).
uint32_t Corner(int b, int c) { return 8 * b + c; }

TEST(SkinMesh, SoftwareSkinningOfABentFigureMatchesAHandComputation) {
  Loaded l(vorn_test::MeshTestFigure());
  ASSERT_TRUE(l.ok);
  SkinMeshContainer* c = l.mesh.GetMeshContainers()[0];
  EXPECT_EQ(c->method, 2u);
  EXPECT_GE(g_BoneMatrixCapacity, 4u);
  // Rest pose through the animation: Idle at 0 s leaves the rest transforms.
  l.mesh.SetTime(0, 0);
  CMatrix world = Ident();
  l.mesh.Update(&world, 0);
  ASSERT_TRUE(SkinContainerInSoftware(c));
  xm::Vec3 p = c->mesh->Position(Corner(1, 2));
  EXPECT_NEAR(p.x, -0.2f, 1e-5f);
  EXPECT_NEAR(p.y, 1.7f, 1e-5f);
  // Bend mune and atama by 90 degrees about z, each about its own origin.
  l.mesh.FindBone("mune")->boneMatrix = FromX(xm::RotationZ(kPi / 2));
  l.mesh.FindBone("atama")->boneMatrix = FromX(xm::RotationZ(kPi / 2));
  l.mesh.Update(&world, 0);
  ASSERT_TRUE(SkinContainerInSoftware(c));
  struct {
    uint32_t v;
    xm::Vec3 want;
  } cases[] = {
      {Corner(0, 0), {-0.2f, 0.8f, -0.2f}},   // kosi: not bent
      {Corner(1, 0), {0.2f, 1.3f, -0.2f}},    // mune only, turned about (0, 1.5, 0)
      {Corner(1, 2), {-0.24f, 1.5f, -0.2f}},  // 0.6 mune (-0.2, 1.3) + 0.4 atama (-0.3, 1.8)
      {Corner(2, 0), {-0.3f, 1.7f, -0.2f}},   // atama only: both bends
  };
  for (auto& k : cases) {
    xm::Vec3 q = c->mesh->Position(k.v);
    EXPECT_NEAR(q.x, k.want.x, 1e-4f) << k.v;
    EXPECT_NEAR(q.y, k.want.y, 1e-4f) << k.v;
    EXPECT_NEAR(q.z, k.want.z, 1e-4f) << k.v;
  }
  // The world matrix moves every skinned vertex: nothing else applies it.
  world = FromX(xm::Translation(10, 0, 0));
  l.mesh.Update(&world, 0);
  ASSERT_TRUE(SkinContainerInSoftware(c));
  EXPECT_NEAR(c->mesh->Position(Corner(2, 0)).x, 9.7f, 1e-4f);
}

TEST(SkinMesh, MethodFourGroupsAndBoneMatrixGrowth) {
  std::vector<sampledata::FigureBone> bones;
  for (int i = 0; i < 90; ++i) bones.push_back({"b" + std::to_string(i), i - 1, {0, 0.1f, 0}});
  uint32_t before = g_BoneMatrixCapacity;
  Loaded l(sampledata::MakeRiggedFigureX(bones, {{"Sway", 1, 5}}), 4);
  ASSERT_TRUE(l.ok);
  SkinMeshContainer* c = l.mesh.GetMeshContainers()[0];
  EXPECT_EQ(c->method, 4u);
  EXPECT_EQ(c->paletteSize, 40u);
  EXPECT_GE(c->attributeGroupCount, 3u);
  uint32_t faces = 0;
  for (auto& g : c->boneCombinations) {
    uint32_t used = 0;
    for (uint32_t id : g.boneIds) used += id != kUnusedBone;
    EXPECT_LE(used, 40u);
    faces += g.faceCount;
  }
  EXPECT_EQ(faces, c->sourceMesh->FaceCount());
  EXPECT_GE(g_BoneMatrixCapacity, 90u);
  EXPECT_GE(g_BoneMatrixCapacity, before);
  g_SkinningMethod = 2;
}

XFile Figure() { return vorn_test::MeshTestFigure(); }

float MuneAngle(CSkinMesh& m) {
  const xm::Mat& t = m.FindBone("mune")->frame->transformation;
  return std::atan2(t.m[0][1], t.m[0][0]) * 180 / kPi;
}

TEST(SkinMesh, InstancesTimeAndSetTime) {
  Loaded l(Figure());
  ASSERT_TRUE(l.ok);
  EXPECT_NEAR(l.mesh.GetAnimationLength(0), 1.9999, 1e-12);
  EXPECT_NEAR(l.mesh.GetAnimationLength(1), 0.9999, 1e-12);
  EXPECT_EQ(l.mesh.GetAnimationLength(2), 0.0);
  CMatrix world = Ident();
  // Idle turns 10 degrees at 1 s and back at 2 s.
  l.mesh.SetTime(0, 1.5);
  l.mesh.Update(&world, 0);
  EXPECT_NEAR(MuneAngle(l.mesh), 5.0f, 0.01f);
  EXPECT_DOUBLE_EQ(l.mesh.GetInstance(0)->time, 1.5);

  // A second instance moves on its own; instance 0 keeps its time and, updated again,
  // its pose.
  int second = l.mesh.CreateInstance();
  ASSERT_EQ(second, 1);
  l.mesh.ChangeAnimation(1, 1);
  l.mesh.AdvanceTime(1, 0.25);
  l.mesh.Update(&world, 1);
  EXPECT_NEAR(MuneAngle(l.mesh), 15.0f, 0.01f);  // Walk: 30 degrees at 0.5 s
  EXPECT_DOUBLE_EQ(l.mesh.GetInstance(0)->time, 1.5);
  l.mesh.Update(&world, 0);
  EXPECT_NEAR(MuneAngle(l.mesh), 5.0f, 0.01f);

  // Same set: refused, time runs on. Another set: restarts at 0.
  l.mesh.AdvanceTime(0, 0.1);
  EXPECT_FALSE(l.mesh.ChangeAnimation(0, 0));
  EXPECT_DOUBLE_EQ(l.mesh.GetInstance(0)->time, 1.6);
  EXPECT_FALSE(l.mesh.ChangeAnimation(0, 2));
  EXPECT_TRUE(l.mesh.ChangeAnimation(0, 1));
  EXPECT_EQ(l.mesh.GetInstance(0)->time, 0.0);
  l.mesh.Update(&world, 0);
  EXPECT_NEAR(MuneAngle(l.mesh), 0.0f, 0.01f);

  // SetAnimation leaves the set that ChangeAnimation compares against.
  EXPECT_TRUE(l.mesh.SetAnimation(0, 0, 0));
  EXPECT_EQ(l.mesh.GetInstance(0)->currentSet, 1u);
  EXPECT_FALSE(l.mesh.ChangeAnimation(0, 1));
  EXPECT_FALSE(l.mesh.SetAnimation(0, 0, 5));
  EXPECT_FALSE(l.mesh.SetTime(7, 1));

  // Free instances by user value.
  EXPECT_EQ(l.mesh.FindFreeInstance(), 0);
  l.mesh.SetInstanceValue(3, 0);
  EXPECT_EQ(l.mesh.FindFreeInstance(), 1);
  l.mesh.SetInstanceValue(4, 1);
  EXPECT_EQ(l.mesh.FindFreeInstance(), -1);
  EXPECT_FALSE(l.mesh.SetInstanceValue(1, 2));

  int wide = l.mesh.CreateInstanceEx(-1, -1, 4, -1);
  ASSERT_EQ(wide, 2);
  EXPECT_EQ(l.mesh.GetInstance(2)->controller->GetMaxNumTracks(), 4u);
  EXPECT_EQ(l.mesh.CreateInstanceEx(-1, 0, -1, -1), -1);  // the sets would not fit
  EXPECT_EQ(l.mesh.GetInstanceCount(), 3u);
}

TEST(SkinMesh, BlendAlternatesTracksAndCrossFades) {
  Loaded l(Figure());
  ASSERT_TRUE(l.ok);
  CMatrix world = Ident();
  l.mesh.ResetTime(0);
  EXPECT_TRUE(l.mesh.BlendToAnimation(0, 1));
  EXPECT_EQ(l.mesh.GetInstance(0)->currentTrack, 1u);
  EXPECT_EQ(l.mesh.GetInstance(0)->currentSet, 1u);
  AnimationController* c = l.mesh.GetInstance(0)->controller;
  // Halfway through the fade the old track weighs 0.5 and no longer moves; the new track
  // ramps from the weight it had (1 on a fresh controller).
  l.mesh.AdvanceTime(0, 0.075);
  TrackDesc d0, d1;
  c->GetTrackDesc(0, &d0);
  c->GetTrackDesc(1, &d1);
  EXPECT_NEAR(d0.weight, 0.5f, 1e-3f);
  EXPECT_EQ(d1.weight, 1.0f);
  EXPECT_EQ(d0.speed, 0.0f);
  EXPECT_TRUE(d0.enable);
  l.mesh.AdvanceTime(0, 0.1);
  c->GetTrackDesc(0, &d0);
  c->GetTrackDesc(1, &d1);
  EXPECT_FALSE(d0.enable);
  EXPECT_EQ(d0.weight, 0.0f);
  EXPECT_EQ(d1.speed, 1.0f);
  // Back to track 0. The new track's keys start at global time 0, long past: full weight
  // and speed at once, while track 1 fades from the instance time.
  EXPECT_TRUE(l.mesh.BlendToAnimation(0, 0));
  EXPECT_EQ(l.mesh.GetInstance(0)->currentTrack, 0u);
  l.mesh.AdvanceTime(0, 0.075);
  c->GetTrackDesc(0, &d0);
  c->GetTrackDesc(1, &d1);
  EXPECT_EQ(d0.weight, 1.0f);
  EXPECT_EQ(d0.speed, 1.0f);
  EXPECT_TRUE(d0.enable);
  EXPECT_NEAR(d1.weight, 0.5f, 1e-3f);
  EXPECT_FALSE(l.mesh.BlendToAnimation(0, 2));
  EXPECT_FALSE(l.mesh.BlendToAnimation(3, 0));
  l.mesh.Update(&world, 0);
}

TEST(SkinMesh, AttachPointsFollowTheirBones) {
  Loaded l(Figure());
  ASSERT_TRUE(l.ok);
  l.mesh.CreateAttachPoints(3);
  EXPECT_TRUE(l.mesh.SetAttachPoint("atama", 0.5f, 7, 0));
  EXPECT_TRUE(l.mesh.SetAttachPoint("r_ude02", 0, 1, 1));
  EXPECT_FALSE(l.mesh.SetAttachPoint("tail", 1, 0, 2));
  EXPECT_FALSE(l.mesh.SetAttachPoint("atama", 1, 0, 3));
  EXPECT_FALSE(l.mesh.SetAttachPoint(nullptr, 1, 0, 2));
  SkinAttachPoint* a = l.mesh.GetAttachPoints();
  EXPECT_EQ(a[0].radius, 0.5f);
  EXPECT_EQ(a[0].flag, 7);
  EXPECT_STREQ(a[1].boneName, "r_ude02");
  // Radius 0: the bounding sphere of the whole container the bone belongs to.
  SkinMeshContainer* c = l.mesh.GetMeshContainers()[0];
  xm::Vec3 centre;
  float r;
  ComputeBoundingSphere(c->mesh->vertices.data(), c->mesh->vertexCount, c->mesh->Stride(), &centre, &r);
  EXPECT_GT(r, 0.5f);
  EXPECT_EQ(a[1].radius, r);

  CMatrix world = FromX(xm::Translation(5, 0, -2));
  l.mesh.SetTime(0, 0);
  l.mesh.Update(&world, 0);
  CVector3 pos[3];
  l.mesh.GetAttachPositions(pos);
  EXPECT_NEAR(pos[0].x, 5, 1e-5f);
  EXPECT_NEAR(pos[0].y, 2, 1e-5f);
  EXPECT_NEAR(pos[0].z, -2, 1e-5f);
  EXPECT_NEAR(pos[1].x, 4.6f, 1e-5f);
  EXPECT_NEAR(pos[1].y, 1.8f, 1e-5f);
  EXPECT_EQ(pos[2].x, 0.0f);  // unbound
  // Bending mune carries the head's attach point with it.
  l.mesh.FindBone("mune")->boneMatrix = FromX(xm::RotationZ(kPi / 2));
  l.mesh.Update(&world, 0);
  l.mesh.GetAttachPositions(pos);
  EXPECT_NEAR(pos[0].x, 4.5f, 1e-5f);
  EXPECT_NEAR(pos[0].y, 1.5f, 1e-5f);
}

}  // namespace
