/*
 * Checks the dmf text model reader against the sample writer and against bad input. A scene that
 * fills every section is written and read back, and its bone, parent and animation links are
 * checked as resolved pointers. Further cases pin the header and list rules and show where one
 * vertex ends and the next begins. They also check that declared counts never make lists larger
 * than the text supplies, and how placement tracks sample between, at and past their keys. Last,
 * thousands of mutated texts must parse without crashing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/dmfmodel.h"
#include "tests/support/mutate.h"
#include "tools/sampledata/dmf_writer.h"

namespace {

bool Parse(const std::string& text, DmfModelData* d) { return ParseDmf(text.data(), int(text.size()), d); }

// Builds a model with every section filled. It has four vertices of a unit square, one textured
// material with two faces plus an empty one, and a root bone with a child. It also has two
// animations (only the first holds data), an object list of two identical placements, and one hit
// sector.
DmfModelData Scene() {
  DmfModelData d;
  d.name = "Arena";
  d.shader = "Stage";
  d.vertexFormat = kDmfPosition | kDmfNormal | kDmfColour | kDmfUV | 0x20 | kDmfIndices;
  for (int i = 0; i < 4; ++i) {
    DmfVertex v{};
    v.position = CVector3(float(i & 1), 0, float(i >> 1));
    v.normal = CVector3(0, 1, 0);
    v.colour[0] = v.colour[3] = 1;
    v.u = float(i & 1);
    v.v = float(i >> 1);
    v.weights[0] = 0.25f;
    v.weights[1] = 0.75f;
    v.boneIndices[1] = uint8_t(i);
    d.vertices.push_back(v);
  }
  DmfMaterial m{};
  m.name = "floor";
  m.diffuse[0] = 0.5f;
  m.diffuse[3] = 1;
  m.blendMode = 2;
  m.textureName = "Texture\\Stage\\floor.dds";
  m.faces = {{{0, 1, 2}}, {{2, 1, 3}}};
  m.extras = {7, 8};
  d.materials.push_back(m);
  DmfMaterial empty{};
  empty.name = "unused";
  d.materials.push_back(empty);

  DmfBone root{}, child{};
  root.name = "root";
  root.transform.SetTranslationf(1, 2, 3);
  root.offset.SetIdentity();
  root.index = 0;
  child.name = "arm";
  child.parentName = "root";
  child.transform.SetScalingUniform(2);
  child.offset.SetIdentity();
  child.index = 1;
  child.weights = {{0.5f, 3}};
  child.gravity = {{{1, 2}, {{3, 0.5f}}}};
  d.bones = {root, child};

  d.animationCount = 2;
  d.animationListValue = 30;
  DmfAnimation a{};
  a.name = "swing";
  DmfAnimationBone ab{};
  ab.boneName = "arm";
  ab.keysA = {{0, CVector3(1, 1, 1)}};
  ab.rotationKeys = {{10, CQuaternion(0.1f, 0.2f, 0.3f, 0.9f)}};
  d.animations = {a, DmfAnimation{}};
  d.animations[0].bones = {ab};

  d.keyRate = 10;
  DmfObjectList fx;
  fx.name = "Data\\Efc_aura.efc";
  DmfPlacement p{};
  p.scale = CVector3(1, 1, 1);
  p.billboard = 2;
  p.viewSort = 1;
  CPlacement k0{}, k1{};
  k0.time = 0;
  k1.time = 10;
  k1.position = CVector3(10, 0, 0);
  // The angles go from 350 to 10. TrackSampling expects 180 at the halfway time, so they are
  // interpolated as plain numbers.
  k0.angles = CVector3(350, 0, 0);
  k1.angles = CVector3(10, 0, 0);
  p.keys = {k0, k1};
  fx.placements = {p, p};
  d.objects = {fx};

  d.hitVertices = {CVector3(1, 2, 3)};
  DmfHitData h{};
  h.name = "ball";
  h.shapeType = 2;
  h.radius = 0.5f;
  h.b = CVector3(0, 1, 0);
  DmfHitSector s{};
  s.name = "floor";
  s.faces = {{{0, 0, 0}}};
  s.rangeMax = CVector3(5, 5, 5);
  s.hitData = {h};
  d.hitSectors = {s};
  d.hitData = {h};
  return d;
}

TEST(Dmf, WriterAndReaderRoundTrip) {
  DmfModelData d;
  ASSERT_TRUE(Parse(WriteDmf(Scene()), &d));
  EXPECT_EQ(d.name, "Arena");
  EXPECT_EQ(d.shader, "Stage");
  ASSERT_EQ(d.vertices.size(), 4u);
  EXPECT_FLOAT_EQ(d.vertices[3].position.z, 1.0f);
  EXPECT_FLOAT_EQ(d.vertices[2].weights[1], 0.75f);
  EXPECT_EQ(d.vertices[3].boneIndices[1], 3);
  ASSERT_EQ(d.materials.size(), 2u);
  EXPECT_EQ(d.materials[0].textureName, "Texture\\Stage\\floor.dds");
  EXPECT_EQ(d.materials[0].blendMode, 2);
  ASSERT_EQ(d.materials[0].faces.size(), 2u);
  EXPECT_EQ(d.materials[0].faces[1].indices[2], 3);
  EXPECT_EQ(d.materials[0].extras.size(), 2u);
  // Scene leaves the specular alpha at 0, yet it reads back as 1.
  EXPECT_FLOAT_EQ(d.materials[0].specular[3], 1.0f);
  EXPECT_TRUE(d.materials[1].faces.empty());
  ASSERT_EQ(d.bones.size(), 2u);
  // Bones come back linked by name. The first bone is the root, and the bone naming root as its
  // parent becomes its first child. The animation track named arm resolves to that same bone.
  EXPECT_EQ(d.rootBone, &d.bones[0]);
  EXPECT_EQ(d.bones[0].firstChild, &d.bones[1]);
  EXPECT_FLOAT_EQ(d.bones[0].translation.y, 2.0f);
  EXPECT_FLOAT_EQ(d.bones[1].scale.x, 2.0f);
  EXPECT_EQ(d.bones[1].gravity[0].pairs[0].first, 3);
  EXPECT_EQ(d.animationCount, 2u);
  ASSERT_EQ(d.animations[0].bones.size(), 1u);
  EXPECT_EQ(d.animations[0].bones[0].bone, &d.bones[1]);
  EXPECT_FLOAT_EQ(d.animations[0].bones[0].rotationKeys[0].value.w, 0.9f);
  EXPECT_EQ(d.keyRate, 10);
  ASSERT_EQ(d.objects.size(), 1u);
  ASSERT_EQ(d.objects[0].placements.size(), 2u);
  EXPECT_EQ(d.objects[0].placements[1].billboard, 2);
  EXPECT_EQ(d.objects[0].placements[1].viewSort, 1);
  EXPECT_EQ(d.objects[0].placements[1].keys[1].time, 10u);
  ASSERT_EQ(d.hitSectors.size(), 1u);
  EXPECT_EQ(d.hitSectors[0].hitData[0].name, "ball");
  EXPECT_FLOAT_EQ(d.hitData[0].radius, 0.5f);
  EXPECT_FLOAT_EQ(d.hitData[0].b.y, 1.0f);
}

TEST(Dmf, HeaderAndListRules) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"dmf 0000 0.1", true},          // header only: empty model
      {"dmf 0000 0.2\nName \"x\"", false},
      {"dmf 0000 abc\n", true},        // letters read as 0
      {"dmx 0000 0.1\n", false},
      {"dmf", false},
      {"dmf 0000 0.1\nMaterial { NAME \"m\" 0 }", false},  // no list declared
      {"dmf 0000 0.1\nMaterialList { 1 } Material { 0 } Material { 0 }", false},
      {"dmf 0000 0.1\nmaterialList { 1 } Name \"kept\"", true},
  };
  // The cases fix the rules: a header alone makes an empty model, and a wrong magic word or a bare
  // dmf fails. A Material needs a MaterialList before it and may not outnumber it, and a block
  // under a lower-case keyword is skipped.
  for (const Case& c : cases) {
    DmfModelData d;
    EXPECT_EQ(Parse(c.text, &d), c.ok) << c.text;
  }
  DmfModelData d;
  ASSERT_TRUE(Parse("dmf 0000 0.1\nmaterialList { 1 } Name \"kept\"", &d));
  EXPECT_EQ(d.name, "kept");  // the lower-case keyword's block was skipped
  // The first number of AnimationList sets the count and sizes the list to 3, though only one
  // Animation block follows. The second number is kept in animationListValue.
  ASSERT_TRUE(Parse("dmf 0000 0.1\nAnimationList { 3 5 } Animation { NAME \"a\" }", &d));
  EXPECT_EQ(d.animationCount, 3u);
  EXPECT_EQ(d.animations.size(), 3u);
  EXPECT_EQ(d.animationListValue, 5);
}

TEST(Dmf, VertexEndsWhenItsFormatIsReached) {
  DmfModelData d;
  // With format 9 and count 2, UV and P fill vertex 0, and the second P starts vertex 1.
  ASSERT_TRUE(Parse("dmf 0000 0.1\nVertex { 9 2 UV 0.5 0.25 P 1 2 3 P 4 5 6 }", &d));
  ASSERT_EQ(d.vertices.size(), 2u);
  EXPECT_FLOAT_EQ(d.vertices[0].u, 0.5f);
  EXPECT_FLOAT_EQ(d.vertices[0].position.z, 3.0f);
  EXPECT_FLOAT_EQ(d.vertices[1].position.x, 4.0f);  // the third item began the next vertex
}

TEST(Dmf, CountsNeverExceedTheText) {
  DmfModelData d;
  // A count of two billion with one vertex in the text yields one vertex, and negative or huge
  // list counts yield empty lists. A declared count never yields more entries than the text holds.
  ASSERT_TRUE(Parse("dmf 0000 0.1\nVertex { 1 2000000000 P 1 2 3 }", &d));
  EXPECT_EQ(d.vertices.size(), 1u);
  ASSERT_TRUE(Parse("dmf 0000 0.1\nMaterialList { -5 } BoneList { 999999999 }", &d));
  EXPECT_TRUE(d.materials.empty());
  EXPECT_TRUE(d.bones.empty());
}

TEST(Dmf, TrackSampling) {
  DmfModelData d;
  ASSERT_TRUE(Parse(WriteDmf(Scene()), &d));
  // The first placement has keys at 0 and 10, moving x from 0 to 10 and the x angle from 350 to
  // 10. At time 15 the track has looped back to 5, giving x 5 and angle 180.
  const DmfPlacement& p = d.objects[0].placements[0];
  CPlacement out{};
  struct Case {
    float t;
    float x;
    float angle;
  } cases[] = {
      {5.0f, 5.0f, 180.0f},   // halfway; angles interpolate without wrapping
      {15.0f, 5.0f, 180.0f},  // the track loops at its last key
      {10.0f, 10.0f, 10.0f},  // exactly a key
      {0.0f, 0.0f, 350.0f},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SampleDmfTrack(&p, c.t, &out));
    EXPECT_FLOAT_EQ(out.position.x, c.x) << c.t;
    EXPECT_FLOAT_EQ(out.angles.x, c.angle) << c.t;
  }
  // Without keys, the placement's own position is returned.
  DmfPlacement still{};
  still.position = CVector3(7, 8, 9);
  ASSERT_TRUE(SampleDmfTrack(&still, 3.0f, &out));
  EXPECT_FLOAT_EQ(out.position.y, 8.0f);
  EXPECT_FALSE(SampleDmfTrack(nullptr, 0, &out));
  // All keys at time 0: a later time takes the last key, never a stale sample.
  DmfPlacement flat{};
  flat.keys.resize(2);
  flat.keys[1].position = CVector3(3, 0, 0);
  out.position = CVector3(99, 99, 99);
  ASSERT_TRUE(SampleDmfTrack(&flat, 2.0f, &out));
  EXPECT_FLOAT_EQ(out.position.x, 3.0f);
}

TEST(Dmf, SurvivesMutatedText) {
  // The parse result is ignored; each mutated text only has to parse without crashing.
  vorn_test::RunMutations({WriteDmf(Scene())}, 3000, 0xD3F, [](const std::string& text) {
    DmfModelData d;
    ParseDmf(text.data(), int(text.size()), &d);
  });
}

}  // namespace
