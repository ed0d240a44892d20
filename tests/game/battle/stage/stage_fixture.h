// A device, the slot tables as a battle finds them, and the sample stages written to a
// temporary program folder: their stage files loose, their resources in "Data\StageData.gdp"
// and as loose files too, the preloaded obstacle mesh in slot 12 and the preloaded effect
// texture in slot 36.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <list>
#include <string>

#include "engine/app.h"
#include "engine/camera.h"
#include "engine/effect.h"
#include "engine/meshslots.h"
#include "engine/pack.h"
#include "engine/renderstate.h"
#include "engine/shaders.h"
#include "engine/texture_slots.h"
#include "game/battle/stage.h"
#include "tests/engine/graphics/graphics_fixture.h"
#include "tools/sampledata/dds_writer.h"
#include "tools/sampledata/pack_writer.h"
#include "tools/sampledata/png_writer.h"
#include "tools/sampledata/sample_stages.h"
#include "tools/sampledata/stage_writer.h"
#include "tools/sampledata/xfile_writer.h"

namespace stagetest {

// The first run-time slots of the battle (the preload table fills the ones below).
constexpr uint16_t kFirstTexture = 141, kFirstMesh = 124, kFirstEffect = 369;

inline uint32_t& FakeNow() {
  static uint32_t now = 1000;
  return now;
}

class StageDevice : public graphicstest::WindowTest {
 protected:
  static constexpr int kW = 320, kH = 240;

  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    plat::gfx::SetFailureHooks({});
    plat::gfx::SetShaderVersionOverride(0, 0);
    plat::SetMessageBoxHook(graphicstest::BoxHook);
    ASSERT_TRUE(app_.CreateMainWindow(nullptr, "stage test", kW, kH, 101, graphicstest::RecordingProc));
    ASSERT_TRUE(InitGraphics(&app_, 0, 0, 0));
    plat::gfx::TakeGlError();
    char tmpl[] = "/tmp/vorn_stage_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_NE(getcwd(old_, sizeof old_), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    std::filesystem::create_directories("Data");
    ASSERT_TRUE(InitEffects());
    ASSERT_TRUE(CreateBuiltinShader(0));
    ResizeTextureTable(kFirstTexture);
    ResizeXMeshTable(kFirstMesh);
    ResizeEffectTable(kFirstEffect);
    texture_ = kFirstTexture, mesh_ = kFirstMesh, effect_ = kFirstEffect;
    plat::SetClockOverride([] { return FakeNow(); });
    g_App.StartFrameTimer(0);

    // What the preload table would have loaded.
    std::vector<uint32_t> grey(16 * 16, 0x80C0C0C0);
    Save(sampledata::kSampleStageEffectTexture, sampledata::EncodeDds(16, 16, sampledata::DdsFormat::kA8R8G8B8, grey.data()));
    ASSERT_TRUE(LoadTextureFromFile(sampledata::kSampleStageEffectTexture, 36));
    sampledata::BoxOptions box;
    box.half[0] = box.half[2] = 2;
    Save(sampledata::kSampleStageObstacleMesh, sampledata::WriteXText(sampledata::MakeBoxX(box)));
    ASSERT_TRUE(LoadXMeshFromFile(sampledata::kSampleStageObstacleMesh, 12));
  }

  void TearDown() override {
    for (CStage& s : stages_) s.Release();
    ShutdownEffects();
    ReleaseAllTextures();
    ReleaseAllXMeshes();
    pack_.Close();
    plat::SetClockOverride(nullptr);
    ASSERT_EQ(chdir(old_), 0);
    std::filesystem::remove_all(dir_);
    EXPECT_EQ(plat::gfx::TakeGlError(), 0u);
    WindowTest::TearDown();
  }

  // `path` is a game path with backslashes.
  static void Save(const std::string& path, const std::string& bytes) {
    std::string p = path;
    for (char& c : p) if (c == '\\') c = '/';
    std::filesystem::path fp(p);
    if (fp.has_parent_path()) std::filesystem::create_directories(fp.parent_path());
    ASSERT_TRUE(sampledata::WriteBytesToFile(p, bytes));
  }

  // Writes sample stage `index` (its files loose and in the pack) and reads its stage file
  // into a record of this fixture.
  CStage* Write(int index, sampledata::SampleStage* keep = nullptr) {
    sampledata::SampleStage s = sampledata::MakeSampleStage(index);
    return WriteStage(s, keep);
  }
  CStage* WriteStage(const sampledata::SampleStage& s, sampledata::SampleStage* keep = nullptr) {
    for (const auto& f : s.Files) Save(f.name, f.bytes);
    std::string error;
    EXPECT_TRUE(sampledata::WritePack("Data/StageData.gdp", s.Files, &error)) << error;
    EXPECT_TRUE(pack_.Open("Data\\StageData.gdp"));
    Save("Data\\" + s.Name + ".stg", sampledata::WriteStageFile(s.Desc));
    stages_.emplace_back();
    CStage* stage = &stages_.back();
    EXPECT_TRUE(stage->ReadFile(("Data\\" + s.Name + ".stg").c_str()));
    if (keep) *keep = s;
    return stage;
  }

  bool Load(CStage* stage, bool fromPack = true) {
    return stage->LoadResources(fromPack ? &pack_ : nullptr, &texture_, &mesh_, &effect_, 1);
  }

  // The title's camera: eye at the origin, looking at (0, 0, -1) turned about Y.
  static void TitleCamera(float angle) {
    CMatrix turn;
    turn.SetRotationY(angle);
    CVector3 eye(0, 0, 0), at = CVector3(0, 0, -1).Transform(turn), up(0, 1, 0);
    SetCameraLookAt(0, 1, &eye, &at, &up, 0);
    SetPerspective(60, -1, 0.1f, 20000, 0);
    SetViewport(0, 0, 0, 0);
  }

  static std::vector<uint8_t> Frame() {
    std::vector<uint8_t> f(size_t(kW) * kH * 4);
    EXPECT_TRUE(plat::gfx::ReadPixels(0, 0, kW, kH, f.data()));
    return f;
  }
  static gfxtest::Rgba At(const std::vector<uint8_t>& f, int x, int y) {
    x = std::min(std::max(x, 0), kW - 1), y = std::min(std::max(y, 0), kH - 1);
    const uint8_t* p = &f[(size_t(y) * kW + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  static void Project(const CVector3& p, float* x, float* y) { GetCurrentCamera()->WorldToScreen(&p, x, y); }
  static void Pass(uint32_t ms) {
    FakeNow() += ms;
    g_App.WaitNextFrame();
  }

  std::string dir_;
  char old_[4096];
  CPackFile pack_;
  std::list<CStage> stages_;
  uint16_t texture_, mesh_, effect_;
};

}  // namespace stagetest
