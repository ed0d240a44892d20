// The .x reader against our own writer (text and binary), hand-written files for what the
// writer never emits, bad files, and a mutation run.

#include <gtest/gtest.h>

#include "tests/support/mutate.h"
#include "platform/gfx/xfile.h"
#include "tools/sampledata/xfile_writer.h"

namespace {

using namespace plat;
using sampledata::FigureBone;

XFile Figure() {
  std::vector<FigureBone> bones = {{"kosi", -1, {0, 1, 0}}, {"mune", 0, {0, 0.5f, 0}},
                                   {"atama", 1, {0, 0.5f, 0}}, {"r_ude02", 1, {-0.4f, 0.3f, 0}}};
  return sampledata::MakeRiggedFigureX(bones, {{"Idle", 2.0f, 10}, {"Walk", 1.0f, 30}});
}

void ExpectSameFrame(const XFrame& a, const XFrame& b) {
  EXPECT_EQ(a.name, b.name);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ((&a.transform.m[0][0])[i], (&b.transform.m[0][0])[i]);
  ASSERT_EQ(a.meshes.size(), b.meshes.size());
  for (size_t k = 0; k < a.meshes.size(); ++k) {
    const XMesh &m = a.meshes[k], &n = b.meshes[k];
    EXPECT_EQ(m.name, n.name);
    ASSERT_EQ(m.positions.size(), n.positions.size());
    for (size_t i = 0; i < m.positions.size(); ++i) {
      EXPECT_FLOAT_EQ(m.positions[i].x, n.positions[i].x);
      EXPECT_FLOAT_EQ(m.positions[i].y, n.positions[i].y);
      EXPECT_FLOAT_EQ(m.positions[i].z, n.positions[i].z);
    }
    EXPECT_EQ(m.faces, n.faces);
    EXPECT_EQ(m.normalFaces, n.normalFaces);
    EXPECT_EQ(m.normals.size(), n.normals.size());
    EXPECT_EQ(m.texcoords, n.texcoords);
    EXPECT_EQ(m.faceMaterials, n.faceMaterials);
    ASSERT_EQ(m.materials.size(), n.materials.size());
    for (size_t i = 0; i < m.materials.size(); ++i) {
      EXPECT_EQ(m.materials[i].hasTexture, n.materials[i].hasTexture);
      EXPECT_EQ(m.materials[i].texture, n.materials[i].texture);
      for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(m.materials[i].diffuse[c], n.materials[i].diffuse[c]);
    }
    EXPECT_EQ(m.hasSkinHeader, n.hasSkinHeader);
    EXPECT_EQ(m.boneCount, n.boneCount);
    EXPECT_EQ(m.maxVertexInfluences, n.maxVertexInfluences);
    ASSERT_EQ(m.skin.size(), n.skin.size());
    for (size_t i = 0; i < m.skin.size(); ++i) {
      EXPECT_EQ(m.skin[i].bone, n.skin[i].bone);
      EXPECT_EQ(m.skin[i].vertices, n.skin[i].vertices);
      EXPECT_EQ(m.skin[i].weights, n.skin[i].weights);
      EXPECT_FLOAT_EQ(m.skin[i].offset.m[3][1], n.skin[i].offset.m[3][1]);
    }
  }
  ASSERT_EQ(a.children.size(), b.children.size());
  for (size_t i = 0; i < a.children.size(); ++i) ExpectSameFrame(*a.children[i], *b.children[i]);
}

void ExpectSame(const XFile& a, const XFile& b) {
  EXPECT_EQ(a.ticksPerSecond, b.ticksPerSecond);
  ASSERT_EQ(a.frames.size(), b.frames.size());
  for (size_t i = 0; i < a.frames.size(); ++i) ExpectSameFrame(*a.frames[i], *b.frames[i]);
  ASSERT_EQ(a.animationSets.size(), b.animationSets.size());
  for (size_t s = 0; s < a.animationSets.size(); ++s) {
    auto &x = a.animationSets[s], &y = b.animationSets[s];
    EXPECT_EQ(x.name, y.name);
    ASSERT_EQ(x.animations.size(), y.animations.size());
    for (size_t i = 0; i < x.animations.size(); ++i) {
      EXPECT_EQ(x.animations[i].frame, y.animations[i].frame);
      ASSERT_EQ(x.animations[i].keys.size(), y.animations[i].keys.size());
      for (size_t k = 0; k < x.animations[i].keys.size(); ++k) {
        EXPECT_EQ(x.animations[i].keys[k].type, y.animations[i].keys[k].type);
        EXPECT_EQ(x.animations[i].keys[k].times, y.animations[i].keys[k].times);
        EXPECT_EQ(x.animations[i].keys[k].values, y.animations[i].keys[k].values);
      }
    }
  }
}

TEST(XFile, WriterModelsSurviveBothEncodings) {
  sampledata::BoxOptions bare;
  bare.normals = bare.texcoords = false;
  XFile withTicks = Figure();
  withTicks.ticksPerSecond = 30;
  // Exporters name frames and meshes with leading digits, or with digits alone.
  std::vector<FigureBone> digits = {{"1_Bone", -1, {0, 1, 0}}, {"01", 0, {0, 0.5f, 0}},
                                    {"3ds.Bone-2", 1, {0, 0.5f, 0}}};
  XFile digitNames = sampledata::MakeRiggedFigureX(digits, {{"0_Idle", 1.0f, 10}});
  digitNames.frames[0]->name = "2";
  digitNames.frames[0]->meshes[0].name = "1e3";
  XFile models[] = {sampledata::MakeThreeMaterialBoxX("a.png", nullptr, "Tex\\c.dds"), Figure(),
                    sampledata::MakeBoxX(bare), std::move(withTicks), std::move(digitNames)};
  for (auto& model : models) {
    // Text with the template declarations exporters put first loads the same model.
    for (int encoding : {0, 1, 2}) {
      SCOPED_TRACE(encoding == 0 ? "text" : encoding == 1 ? "text with templates" : "binary");
      std::string bytes = encoding == 2 ? sampledata::WriteXBinary(model)
                                        : sampledata::WriteXText(model, encoding == 1);
      XFile back;
      std::string err;
      ASSERT_TRUE(ParseXFile(bytes.data(), bytes.size(), &back, &err)) << err;
      ExpectSame(model, back);
    }
  }
}

TEST(XFile, HandWrittenTextForms) {
  // Templates, comments, a named top-level material used by reference, a quad, a short
  // face-material list, an unknown object, a top-level mesh and no AnimTicksPerSecond.
  const char* text =
      "xof 0303txt 0032\n"
      "template Foo { <3D82AB43-62DA-11cf-AB39-0020AF71E433> DWORD x; }\n"
      "template Bar { <3D82AB43-62DA-11cf-AB39-0020AF71E434> array FLOAT v[4]; Foo f;\n"
      "  [Foo <3D82AB43-62DA-11cf-AB39-0020AF71E433>, Material, Mesh] }\n"
      "template Baz { <3D82AB43-62DA-11cf-AB39-0020AF71E435> DWORD n; array WORD w[n][2];\n"
      "  [ ... ] }\n"
      "// a comment\n# another\n"
      "Material Red { 1.0;0.0;0.0;1.0;; 5.0; 0;0;0;; 0;0;0;; TextureFileName { \"r.png\"; } }\n"
      "Header { 1; 0; 1; }\n"
      "Mesh Quad { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;\n"
      "  2; 4;0,1,2,3;, 3;0,2,3;;\n"
      "  MeshMaterialList { 2; 1; 1;; { Red } Material { 0;0;1;1;; 1; 0;0;0;; 0;0;0;; } }\n"
      "  VertexDuplicationIndices { 4; 4; 0,1,2,3; }\n"
      "}\n";
  XFile f;
  std::string err;
  ASSERT_TRUE(ParseXFile(text, strlen(text), &f, &err)) << err;
  EXPECT_EQ(f.ticksPerSecond, 4800u);
  ASSERT_EQ(f.frames.size(), 1u);
  EXPECT_EQ(f.frames[0]->name, "");
  const XMesh& m = f.frames[0]->meshes.at(0);
  EXPECT_EQ(m.name, "Quad");
  EXPECT_EQ(m.faces[0].size(), 4u);
  EXPECT_EQ(m.faceMaterials, (std::vector<uint32_t>{1, 1}));
  ASSERT_EQ(m.materials.size(), 2u);
  EXPECT_EQ(m.materials[0].texture, "r.png");
  EXPECT_FLOAT_EQ(m.materials[1].diffuse[2], 1.0f);
}

TEST(XFile, BinaryWithDoublesAndATemplate) {
  std::string b = "xof 0303bin 0064";
  auto tok = [&](uint16_t t) { b += char(t & 0xFF), b += char(t >> 8); };
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b += char(v >> (8 * i));
  };
  auto name = [&](const std::string& n) { tok(1), u32((uint32_t)n.size()), b += n; };
  // template Foo { <guid> DWORD x; }
  tok(31), name("Foo"), tok(10), tok(5), b.append(16, '\x11'), tok(41), name("x"), tok(20), tok(11);
  name("Frame"), name("A"), tok(10);
  name("FrameTransformMatrix"), tok(10), tok(7), u32(16);
  for (int i = 0; i < 16; ++i) {
    double v = i == 12 ? 2.5 : (i % 5 == 0 ? 1.0 : 0.0);
    b.append((const char*)&v, 8);
  }
  tok(11), tok(11);
  XFile f;
  std::string err;
  ASSERT_TRUE(ParseXFile(b.data(), b.size(), &f, &err)) << err;
  ASSERT_EQ(f.frames.size(), 1u);
  EXPECT_EQ(f.frames[0]->name, "A");
  EXPECT_EQ(f.frames[0]->transform.m[3][0], 2.5f);
  EXPECT_EQ(f.frames[0]->transform.m[1][1], 1.0f);
  // The same list cut one double short runs past the data.
  std::string cut = b.substr(0, b.size() - 12);
  EXPECT_FALSE(ParseXFile(cut.data(), cut.size(), &f, &err));
}

TEST(XFile, BadFilesFailWithoutAModel) {
  const std::string head = "xof 0303txt 0032\n";
  const std::string mesh = "Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; ";
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not a .x file", "hello world, not a model"},
      {"compressed", "xof 0303tzip0032...."},
      {"bad float size", "xof 0303txt 0016 Frame {}"},
      {"bad token", head + "Frame A { @ }"},
      {"bad number", head + "Mesh M { 1.2.3; 0;0;0;; 0;; }"},
      {"name where a count belongs", head + "Mesh M { 3x; 0;0;0;, 1;0;0;, 0;1;0;; 0;; }"},
      {"name starting with a sign", head + "Frame -Bone { }"},
      {"vertex count past the data", head + "Mesh M { 99999999; 0;0;0;; 0;; }"},
      {"face index past the vertices", head + "Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }"},
      {"normal index past the normals",
       head + mesh + "MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; } }"},
      {"skin vertex past the mesh",
       head + mesh + "SkinWeights { \"b\"; 1; 3; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }"},
      {"unknown material", head + mesh + "MeshMaterialList { 1; 1; 0;; { Nope } } }"},
      {"material index past the list", head + mesh + "MeshMaterialList { 1; 1; 1;; } }"},
      {"unterminated string", head + mesh + "SkinWeights { \"b; } }"},
      {"unclosed frame", head + "Frame A { Frame B { }"},
      {"wrong key size", head + "AnimationSet S { Animation { {A} AnimationKey { 0; 1; 0;3;1,0,0;; } } }"},
      {"binary count past the data", std::string("xof 0303bin 0032") + std::string("\x06\x00\xff\xff\xff\x7f", 6)},
  };
  for (auto& c : cases) {
    XFile f;
    std::string err;
    EXPECT_FALSE(ParseXFile(c.bytes.data(), c.bytes.size(), &f, &err)) << c.what;
    EXPECT_FALSE(err.empty()) << c.what;
    EXPECT_TRUE(f.frames.empty()) << c.what;
  }
}

TEST(XFile, DeepNestingIsRefused) {
  std::string s = "xof 0303txt 0032\n";
  for (int i = 0; i < 5000; ++i) s += "Frame {";
  for (int i = 0; i < 5000; ++i) s += "}";
  XFile f;
  std::string err;
  EXPECT_FALSE(ParseXFile(s.data(), s.size(), &f, &err));
}

TEST(XFile, SurvivesMutants) {
  XFile fig = Figure();
  XFile box = sampledata::MakeThreeMaterialBoxX("a.png", nullptr, "c.png");
  std::vector<std::string> seeds = {sampledata::WriteXText(fig), sampledata::WriteXBinary(fig),
                                    sampledata::WriteXText(box), sampledata::WriteXBinary(box)};
  int parsed = 0;
  vorn_test::RunMutations(seeds, 3000, 0x5EED1u, [&](const std::string& s) {
    XFile f;
    std::string err;
    if (ParseXFile(s.data(), s.size(), &f, &err)) ++parsed;
  });
  EXPECT_GT(parsed, 4);  // the seeds at least
}

}  // namespace
