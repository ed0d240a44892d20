// Loading and releasing a stage's resources on a device: the slots it fills and the ones it
// only borrows, a load that fails half way, the dmf route, the camera clamp on the loaded
// collision model, and the objects' frame.
#include <gtest/gtest.h>

#include "engine/dmfmodel.h"
#include "engine/effect.h"
#include "engine/mesh.h"
#include "game/battle/camera_rig.h"
#include "tests/game/battle/stage/stage_fixture.h"

namespace {

using stagetest::kFirstEffect;
using stagetest::kFirstMesh;
using stagetest::kFirstTexture;

class StageResources : public stagetest::StageDevice {};

int EffectCount() {
  int n = 0;
  for (CEffectInstance* i = g_EffectHead->GetNext(); i && i != g_EffectTail; i = i->GetNext()) ++n;
  return n;
}

TEST_F(StageResources, PackLoadFillsNewSlotsOnceAndReleasesOnlyThose) {
  sampledata::SampleStage desc;
  CStage* stage = Write(0, &desc);
  ASSERT_TRUE(Load(stage));
  EXPECT_EQ(stage->Loaded, 1u);
  // Meshes: main, collision, second, pillar, spinner (the second pillar and the obstacle
  // reuse slots); textures: banner and sun; effects: the emitter.
  EXPECT_EQ(mesh_, kFirstMesh + 5);
  EXPECT_EQ(texture_, kFirstTexture + 2);
  EXPECT_EQ(effect_, kFirstEffect + 1);
  EXPECT_EQ(stage->MainModelSlot, kFirstMesh);
  EXPECT_EQ(stage->CollisionSlot, kFirstMesh + 1);
  EXPECT_EQ(stage->SecondModelSlot, kFirstMesh + 2);
  ASSERT_EQ(stage->ObjectCount, 7);
  EXPECT_EQ(stage->Objects[1].Slot, kFirstMesh + 3);
  EXPECT_EQ(stage->Objects[2].Slot, kFirstMesh + 3) << "the second pillar shares the first one's slot";
  EXPECT_EQ(stage->Objects[4].Slot, kFirstEffect);
  EXPECT_EQ(stage->Objects[5].Slot, 12) << "the preloaded obstacle is reused";
  EXPECT_EQ(stage->Objects[4].Timer, stage->Objects[4].Period);
  EXPECT_EQ(stage->CollisionTriangles.count, 10u) << "floor and four walls";
  EXPECT_EQ(stage->CollisionVertices.count, 20u);
  EXPECT_EQ(GetFog()->start, desc.Desc.FogStart);
  EXPECT_EQ(GetFog()->color, desc.Desc.FogColour);
  ASSERT_NE(GetLight(0), nullptr);
  EXPECT_EQ(GetLight(0)->diffuse, desc.Desc.LightDiffuse);

  ASSERT_TRUE(Load(stage)) << "a second load in the same battle";
  EXPECT_EQ(mesh_, kFirstMesh + 5) << "loads nothing";
  EXPECT_EQ(texture_, kFirstTexture + 2);

  stage->ReleaseResources();
  EXPECT_EQ(stage->Loaded, 0u);
  for (uint16_t m = kFirstMesh; m < kFirstMesh + 5; ++m) EXPECT_EQ(GetXMesh(m), nullptr) << m;
  for (uint16_t t = kFirstTexture; t < kFirstTexture + 2; ++t) EXPECT_EQ(GetTexture(t), nullptr) << t;
  EXPECT_EQ(GetEffectDefinition(kFirstEffect), nullptr);
  EXPECT_NE(GetXMesh(12), nullptr) << "a preloaded slot stays loaded";
  EXPECT_NE(GetTexture(36), nullptr);
  EXPECT_EQ(stage->CollisionVertices.positions, nullptr);
  EXPECT_EQ(stage->CollisionTriangles.count, 0u);
  EXPECT_EQ(mesh_, kFirstMesh + 5) << "the counters are the caller's to reset";

  // Loaded again after a reset of the counters: the same slots.
  mesh_ = kFirstMesh, texture_ = kFirstTexture, effect_ = kFirstEffect;
  ASSERT_TRUE(Load(stage));
  EXPECT_EQ(stage->Objects[2].Slot, kFirstMesh + 3);
  EXPECT_NE(GetXMesh(kFirstMesh + 3), nullptr);
}

TEST_F(StageResources, LooseFilesLoadEveryObjectIntoItsOwnSlot) {
  CStage* stage = Write(0);
  ASSERT_TRUE(Load(stage, false));
  EXPECT_EQ(mesh_, kFirstMesh + 7) << "both pillars and the obstacle get slots of their own";
  EXPECT_EQ(stage->Objects[2].Slot, kFirstMesh + 4);
  EXPECT_EQ(stage->Objects[5].Slot, kFirstMesh + 6);
  stage->ReleaseResources();
  for (uint16_t m = kFirstMesh; m < kFirstMesh + 7; ++m) EXPECT_EQ(GetXMesh(m), nullptr) << m;
  EXPECT_NE(GetXMesh(12), nullptr);
}

// Each case breaks one file late in the load; afterwards nothing the call made is left (the
// copied collision arrays and the scene would show under LeakSanitizer), and a retry with
// the file back succeeds.
TEST_F(StageResources, LoadFailingHalfWayLeavesNothingBehind) {
  struct Case {
    int stage;
    const char* missing;  // the file's name without the stage prefix
  } cases[] = {{0, "Spinner.x"}, {0, "Banner.png"}, {2, "Far.x"}, {1, "Crystal.x"}};
  for (const Case& c : cases) {
    sampledata::SampleStage s = sampledata::MakeSampleStage(c.stage);
    std::vector<sampledata::PackSource> kept;
    std::string removed;
    for (const auto& f : s.Files) {
      if (f.name.size() >= strlen(c.missing) && f.name.compare(f.name.size() - strlen(c.missing), std::string::npos, c.missing) == 0)
        removed = f.name;
      else
        kept.push_back(f);
    }
    ASSERT_FALSE(removed.empty()) << c.missing;
    sampledata::SampleStage broken = s;
    broken.Files = kept;
    std::filesystem::remove_all("Model");
    std::filesystem::remove_all("Texture");
    CStage* stage = WriteStage(broken);
    uint16_t mesh0 = mesh_, tex0 = texture_, fx0 = effect_;
    EXPECT_FALSE(Load(stage)) << c.missing;
    EXPECT_EQ(stage->Loaded, 0u);
    EXPECT_EQ(stage->Scene, nullptr) << c.missing;
    EXPECT_EQ(stage->CollisionVertices.positions, nullptr) << c.missing;
    EXPECT_EQ(stage->CollisionTriangles.indices, nullptr) << c.missing;
    EXPECT_GT(mesh_ + texture_ + effect_, mesh0 + tex0 + fx0) << "slots were taken";
    for (uint16_t m = mesh0; m < mesh_; ++m) EXPECT_EQ(GetXMesh(m), nullptr) << c.missing << " mesh " << m;
    for (uint16_t t = tex0; t < texture_; ++t) EXPECT_EQ(GetTexture(t), nullptr) << c.missing << " texture " << t;
    for (uint16_t e = fx0; e < effect_; ++e) EXPECT_EQ(GetEffectDefinition(e), nullptr) << c.missing;
    EXPECT_NE(GetXMesh(12), nullptr);

    pack_.Close();
    WriteStage(s);
    EXPECT_TRUE(Load(stage)) << c.missing << ": a retry with the file back";
    stage->ReleaseResources();
  }
}

TEST_F(StageResources, DmfStageLoadsItsObjectListAndReleasesIt) {
  CStage* stage = Write(1);
  // A texture the scene names is already loaded elsewhere: the scene finds it there and
  // must not free it.
  std::string lamp = "Texture\\Stage\\Stage01_Lamp.png";
  ASSERT_TRUE(LoadTextureFromFile(lamp.c_str(), 100));
  ASSERT_TRUE(Load(stage));
  ASSERT_NE(stage->Scene, nullptr);
  EXPECT_EQ(texture_, kFirstTexture) << "the lamp was found loaded";
  EXPECT_EQ(mesh_, kFirstMesh + 1);
  EXPECT_EQ(effect_, kFirstEffect + 1);
  EXPECT_EQ(stage->CollisionVertices.positions, nullptr) << "a dmf stage has no collision arrays";
  const auto& attached = stage->Scene->GetAttachedObjects();
  ASSERT_EQ(attached.size(), 3u);
  EXPECT_EQ(attached[0].slot, 100);
  EXPECT_EQ(attached[1].slot, kFirstMesh);
  EXPECT_EQ(attached[2].slot, kFirstEffect);

  stage->ReleaseResources();
  EXPECT_EQ(stage->Scene, nullptr);
  EXPECT_EQ(GetXMesh(kFirstMesh), nullptr);
  EXPECT_EQ(GetEffectDefinition(kFirstEffect), nullptr);
  EXPECT_NE(GetTexture(100), nullptr) << "the borrowed texture stays";
}

TEST_F(StageResources, ObjectsScrollSpinAndEmit) {
  CStage* stage = Write(0);
  ASSERT_TRUE(Load(stage));
  ASSERT_EQ(stage->Objects[4].Kind, kStageObjectEmitter);
  float spin0 = stage->Objects[3].Rotation.y;
  Pass(0);
  Pass(250);
  stage->Update();
  EXPECT_EQ(EffectCount(), 1) << "the emitter starts at its period";
  Pass(250);
  stage->Update();
  EXPECT_EQ(EffectCount(), 1);
  Pass(250);
  stage->Update();
  EXPECT_EQ(EffectCount(), 2);
  EXPECT_NEAR(stage->Objects[1].TextureOffset[1], -0.375f, 1e-5);
  EXPECT_EQ(stage->Objects[2].TextureOffset[1], 0.0f) << "no scroll speed";
  EXPECT_NEAR(stage->Objects[3].Rotation.y - spin0, 1.125f, 1e-5);
  EXPECT_NEAR(stage->Clock, 0.75f, 1e-5);
  DestroyAllEffects();
}

TEST_F(StageResources, CameraStopsAtACollisionWallWithinTwelveUnits) {
  CStage* stage = Write(0);
  ASSERT_TRUE(Load(stage));
  const float hz = stage->HalfExtents.z, hx = stage->HalfExtents.x, hy = stage->HalfExtents.y;
  // The eye 10 above the floor, on the height of the walls.
  const float y = -hy + 10;
  struct Case {
    const char* name;
    CVector3 goal, direction, out;
    bool result;
  } cases[] = {
      {"wall 5 ahead", {0, y, hz - 5}, {0, 0, 3}, {0, y, hz}, true},
      {"wall exactly 12 ahead", {0, y, hz - 12}, {0, 0, 1}, {0, y, hz}, true},
      {"wall 20 ahead", {0, y, hz - 20}, {0, 0, 1}, {0, y, hz - 20}, false},
      {"floor 8 below", {3, -hy + 8, 0}, {0, -1, 0}, {3, -hy, 0}, true},
      {"outside the box: x clamped, then nothing above", {hx + 7, y, 0}, {0, 1, 0}, {hx, y, 0}, false},
  };
  for (const Case& c : cases) {
    CameraRig rig{};
    rig.GoalEye = c.goal;
    rig.Direction = c.direction;
    EXPECT_EQ(stage->ClampCamera(&rig), c.result) << c.name;
    EXPECT_NEAR(rig.GoalEye.x, c.out.x, 1e-3) << c.name;
    EXPECT_NEAR(rig.GoalEye.y, c.out.y, 1e-3) << c.name;
    EXPECT_NEAR(rig.GoalEye.z, c.out.z, 1e-3) << c.name;
  }
  // Without a collision model only the box counts.
  stage->CollisionFlag = 0;
  CameraRig rig{};
  rig.GoalEye = CVector3(0, -10, hz + 3);
  EXPECT_TRUE(stage->ClampCamera(&rig));
  EXPECT_EQ(rig.GoalEye.z, hz);
  stage->CollisionFlag = 1;
}

}  // namespace

namespace {

// Every stage of the sample data set loads from its pack, draws and gives back its slots.
TEST_F(StageResources, EverySampleStageLoadsAndReleases) {
  for (int i = 0; i < sampledata::kSampleStageCount; ++i) {
    pack_.Close();
    CStage* stage = Write(i);
    uint16_t mesh0 = mesh_, tex0 = texture_;
    ASSERT_TRUE(Load(stage)) << "stage " << i;
    EXPECT_GT(mesh_, mesh0) << "stage " << i;
    ASSERT_TRUE(BeginFrame());
    Begin3D();
    TitleCamera(float(30 * i));
    stage->Draw(0, 0);
    EndFrame();
    stage->ReleaseResources();
    for (uint16_t m = mesh0; m < mesh_; ++m) EXPECT_EQ(GetXMesh(m), nullptr) << "stage " << i;
    for (uint16_t t = tex0; t < texture_; ++t) EXPECT_EQ(GetTexture(t), nullptr) << "stage " << i;
  }
  EXPECT_NE(GetXMesh(12), nullptr);
}

}  // namespace
