// The stage file reader: round trips with and without objects and padding, run-time fields
// in the file ignored, damaged files refused.

#include <gtest/gtest.h>

#include "game/battle/stage.h"
#include "tests/support/core_scratch.h"
#include "tools/sampledata/le_writer.h"
#include "tools/sampledata/stage_writer.h"

namespace {

using vorn_test::ScratchFolder;

sampledata::StageDesc FullStage(int objects) {
  sampledata::StageDesc d;
  d.MainModelPath = "Model\\Stage\\Arena.x";
  d.CollisionModelPath = "Model\\Stage\\ArenaHit.x";
  d.SecondModelPath = "Model\\Stage\\Sky.x";
  d.CollisionFlag = 1;
  for (int i = 0; i < objects; ++i) {
    sampledata::StageObjectDesc o;
    o.Path = "Texture\\Stage\\Obj" + std::to_string(i) + ".png";
    o.Kind = uint8_t(i + 1);
    o.Position = {float(i), 2, 3};
    o.Rotation = {4, 5, float(i * 10)};
    o.BlendMode = uint32_t(i + 2);
    o.Colour = 0x80FF0000u + uint32_t(i);
    o.ScrollSpeed = {0.25f, -0.5f * i};
    o.Period = 1.5f + i;
    o.Visible = uint32_t(i % 2);
    d.Objects.push_back(o);
  }
  d.HalfExtents = {900, 300, 800};
  d.FogColour = 0xFF112233;
  d.FogStart = 100;
  d.FogEnd = 2000;
  d.ShaderFogStart = 50;
  d.ShaderFogEnd = 1500;
  d.LightDirection = {0.5f, -1, 0.25f};
  d.LightDiffuse = 0xFFEEDDCC;
  d.LightSpecular = 0xFF010203;
  d.LightAmbient = 0xFF404142;
  for (int i = 0; i < 32; ++i) {
    d.SpawnPositions[i] = {float(i), float(i * 2), -float(i)};
    d.SpawnRotations[i] = {0, float(i * 11), 1};
  }
  return d;
}

bool Read(CStage* s, const std::string& bytes) {
  ScratchFolder::Write("s.bin", bytes);
  return s->ReadFile("s.bin");
}

void ExpectMatches(CStage& s, const sampledata::StageDesc& d) {
  EXPECT_EQ(s.MainModelPath, d.MainModelPath);
  EXPECT_EQ(s.CollisionModelPath, d.CollisionModelPath);
  EXPECT_EQ(s.SecondModelPath, d.SecondModelPath);
  EXPECT_EQ(s.HasCollision(), d.CollisionFlag);
  ASSERT_EQ(s.ObjectCount, d.Objects.size());
  if (d.Objects.empty()) {
    EXPECT_EQ(s.Objects, nullptr);
  }
  for (size_t i = 0; i < d.Objects.size(); ++i) {
    const StageObject& o = s.Objects[i];
    const sampledata::StageObjectDesc& e = d.Objects[i];
    EXPECT_EQ(o.Path, e.Path);
    EXPECT_EQ(o.Kind, e.Kind);
    EXPECT_EQ(o.Slot, kNoStageSlot);
    EXPECT_EQ(o.Position.x, e.Position[0]);
    EXPECT_EQ(o.Position.z, e.Position[2]);
    EXPECT_EQ(o.Rotation.z, e.Rotation[2]);
    EXPECT_EQ(o.BlendMode, e.BlendMode);
    EXPECT_EQ(o.Colour, e.Colour);
    EXPECT_EQ(o.TextureOffset[0], 0.0f);
    EXPECT_EQ(o.TextureOffset[1], 0.0f);
    EXPECT_EQ(o.ScrollSpeed[1], e.ScrollSpeed[1]);
    EXPECT_EQ(o.Period, e.Period);
    EXPECT_EQ(o.Timer, e.Period);
    EXPECT_EQ(o.Visible, e.Visible);
  }
  EXPECT_EQ(s.GetHalfExtents()[0], d.HalfExtents[0]);
  EXPECT_EQ(s.GetHalfExtents()[1], d.HalfExtents[1]);
  EXPECT_EQ(s.GetHalfExtents()[2], d.HalfExtents[2]);
  EXPECT_EQ(s.FogColour, d.FogColour);
  EXPECT_EQ(s.FogStart, d.FogStart);
  EXPECT_EQ(s.FogEnd, d.FogEnd);
  EXPECT_EQ(s.ShaderFogStart, d.ShaderFogStart);
  EXPECT_EQ(s.ShaderFogEnd, d.ShaderFogEnd);
  EXPECT_EQ(s.LightDirection.x, d.LightDirection[0]);
  EXPECT_EQ(s.LightDirection.z, d.LightDirection[2]);
  EXPECT_EQ(s.LightDiffuse, d.LightDiffuse);
  EXPECT_EQ(s.LightSpecular, d.LightSpecular);
  EXPECT_EQ(s.LightAmbient, d.LightAmbient);
  for (uint8_t i = 0; i < 32; ++i) {
    EXPECT_EQ(s.GetSpawnPosition(i)->y, d.SpawnPositions[i][1]);
    EXPECT_EQ(s.GetSpawnPosition(i)->z, d.SpawnPositions[i][2]);
    EXPECT_EQ(s.GetSpawnDirection(i)->y, d.SpawnRotations[i][1]);
  }
  // Nothing of a battle is there yet.
  EXPECT_EQ(s.Loaded, 0u);
  EXPECT_EQ(s.Scene, nullptr);
  EXPECT_EQ(s.MainModelSlot, kNoStageSlot);
  EXPECT_EQ(s.CollisionSlot, kNoStageSlot);
  EXPECT_EQ(s.SecondModelSlot, kNoStageSlot);
  EXPECT_EQ(s.GetCollisionVertices()->positions, nullptr);
  EXPECT_EQ(s.GetCollisionVertices()->count, 0u);
  EXPECT_EQ(s.GetCollisionTriangles()->indices, nullptr);
  EXPECT_EQ(s.GetCollisionTriangles()->count, 0u);
}

// Bytes after the spawn rotations are padding another tool may have left: they change nothing.
TEST(StageFile, RoundTripWithoutAndWithObjectsAndTrailingBytes) {
  ScratchFolder dir;
  for (int n : {0, 3})
    for (size_t trailing : {0, 1, 4, 100}) {
      SCOPED_TRACE(testing::Message() << n << " objects, " << trailing << " trailing bytes");
      const sampledata::StageDesc d = FullStage(n);
      const std::string file = sampledata::WriteStageFile(d);
      EXPECT_EQ(file.size(), 1672u + 324u * n);
      CStage s;
      ASSERT_TRUE(Read(&s, file + std::string(trailing, char(0xEE))));
      ExpectMatches(s, d);
      s.Release();
    }
}

TEST(StageFile, RunTimeBytesInTheFileAreIgnored) {
  ScratchFolder dir;
  const sampledata::StageDesc d = FullStage(3);
  std::string file = sampledata::WriteStageFile(d);
  // Slots, the scene reference and the object table pointer of the header; each object's
  // slot, texture offsets and timer.
  for (size_t at = 812; at < 824; ++at) file[at] = char(0xA5);
  for (size_t at = 832; at < 836; ++at) file[at] = char(0x5A);
  for (int i = 0; i < 3; ++i) {
    size_t o = 836 + 324 * i;
    for (size_t at : {o + 262, o + 263}) file[at] = char(0x77);
    for (size_t at = o + 296; at < o + 304; ++at) file[at] = char(0x41);
    for (size_t at = o + 312; at < o + 316; ++at) file[at] = char(0x42);
  }
  CStage s;
  // What a previous battle left in the record goes too.
  s.Loaded = 1;
  s.ShakeAmplitude = 3;
  s.CollisionVertices.count = 12;
  s.CollisionTriangles.count = 4;
  ASSERT_TRUE(Read(&s, file));
  ExpectMatches(s, d);
  EXPECT_EQ(s.Reserved2, 0xA5A5u);  // a reserved word, kept as it stands
  s.Release();
}

TEST(StageFile, DamagedFilesAreRefused) {
  ScratchFolder dir;
  const std::string good = sampledata::WriteStageFile(FullStage(3));
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string noTerminator = good;
  noTerminator.replace(32, 260, std::string(260, 'm'));
  std::string objectPath = good;
  objectPath.replace(836 + 324, 260, std::string(260, 'o'));
  std::string moreObjects = good;
  moreObjects[828] = 4;
  const Case cases[] = {
      {"empty", ""},
      {"header only", good.substr(0, 836)},
      {"one byte short", good.substr(0, good.size() - 1)},
      {"one object short", good.substr(0, good.size() - 324)},
      {"count past the end", moreObjects},
      {"model path without terminator", noTerminator},
      {"object path without terminator", objectPath},
  };
  for (const Case& c : cases) {
    CStage s;
    ASSERT_TRUE(Read(&s, good));
    EXPECT_FALSE(Read(&s, c.bytes)) << c.what;
    EXPECT_EQ(s.ObjectCount, 0) << c.what;
    EXPECT_EQ(s.Objects, nullptr) << c.what;
    EXPECT_EQ(s.MainModelPath[0], 0) << c.what;
    s.Release();
  }
  CStage s;
  EXPECT_FALSE(s.ReadFile("absent.bin"));
}

}  // namespace
