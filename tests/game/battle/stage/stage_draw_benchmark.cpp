// Cost of drawing the largest sample stage at 1024 x 768 from the title camera facing the
// sun and facing away from it, against an empty frame (clear and the one-pixel read that waits for the device).
// Run by hand: build/test/tests/game/battle/stage/vorn_stage_draw_benchmark
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/app.h"
#include "engine/camera.h"
#include "engine/effect.h"
#include "engine/graphics.h"
#include "engine/meshslots.h"
#include "engine/pack.h"
#include "engine/renderstate.h"
#include "engine/shaders.h"
#include "engine/texture_slots.h"
#include "game/battle/stage.h"
#include "platform/os/window.h"
#include "tests/support/effect_file_fixture.h"
#include "tools/sampledata/dds_writer.h"
#include "tools/sampledata/pack_writer.h"
#include "tools/sampledata/png_writer.h"
#include "tools/sampledata/sample_stages.h"
#include "tools/sampledata/xfile_writer.h"

namespace {

void Save(const std::string& path, const std::string& bytes) {
  std::string p = path;
  for (char& c : p) if (c == '\\') c = '/';
  std::filesystem::path fp(p);
  if (fp.has_parent_path()) std::filesystem::create_directories(fp.parent_path());
  sampledata::WriteBytesToFile(p, bytes);
}

struct Scene {
  CApplication app;
  CPackFile pack;
  CStage stage;
  bool ok = false;

  // The largest sample stage by its arena.
  static int Largest() {
    int best = 0;
    float area = 0;
    for (int i = 0; i < sampledata::kSampleStageCount; ++i) {
      sampledata::SampleStage s = sampledata::MakeSampleStage(i);
      float a = s.Desc.HalfExtents[0] * s.Desc.HalfExtents[2];
      if (a > area) area = a, best = i;
    }
    return best;
  }

  Scene() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    char tmpl[] = "/tmp/vorn_stage_bench_XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return;
    if (!app.CreateMainWindow(nullptr, "benchmark", 1024, 768, 101, nullptr) || !InitGraphics(&app, 0, 0, 0)) return;
    InitEffects();
    CreateBuiltinShader(0);
    if (!vorn_test::LoadSampleEffectFile(0)) return;
    ResizeTextureTable(141);
    ResizeXMeshTable(124);
    ResizeEffectTable(369);
    std::vector<uint32_t> grey(16 * 16, 0x80C0C0C0);
    Save(sampledata::kSampleStageEffectTexture, sampledata::EncodeDds(16, 16, sampledata::DdsFormat::kA8R8G8B8, grey.data()));
    LoadTextureFromFile(sampledata::kSampleStageEffectTexture, 36);
    Save(sampledata::kSampleStageObstacleMesh, sampledata::WriteXText(sampledata::MakeBoxX({})));
    LoadXMeshFromFile(sampledata::kSampleStageObstacleMesh, 12);
    sampledata::SampleStage s = sampledata::MakeSampleStage(Largest());
    std::string error;
    std::filesystem::create_directories("Data");
    sampledata::WritePack("Data/StageData.gdp", s.Files, &error);
    Save("Data\\Stage.stg", sampledata::WriteStageFile(s.Desc));
    uint16_t t = 141, m = 124, e = 369;
    ok = pack.Open("Data\\StageData.gdp") && stage.ReadFile("Data\\Stage.stg") && stage.LoadResources(&pack, &t, &m, &e, 1);
  }

  void Frame(bool drawStage, float angle = 180) {
    BeginFrame();
    Begin3D();
    CMatrix turn;
    turn.SetRotationY(angle);
    CVector3 eye(0, 0, 0), at = CVector3(0, 0, -1).Transform(turn), up(0, 1, 0);
    SetCameraLookAt(0, 1, &eye, &at, &up, 0);
    SetPerspective(60, -1, 0.1f, 20000, 0);
    SetEffectShaderGlobals();
    if (drawStage) stage.Draw(0, 0);
    uint8_t px[4];
    plat::gfx::ReadPixels(0, 0, 1, 1, px);  // waits for the device to finish the frame
    plat::gfx::EndScene();
  }
};

Scene& TheScene() {
  static Scene* scene = new Scene;
  return *scene;
}

void BM_EmptyFrame1024x768(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("no device or stage");
  for (auto _ : state) s.Frame(false);
}
BENCHMARK(BM_EmptyFrame1024x768)->Unit(benchmark::kMillisecond);

void BM_LargestStageDraw1024x768(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("no device or stage");
  for (auto _ : state) s.Frame(true);
}
BENCHMARK(BM_LargestStageDraw1024x768)->Unit(benchmark::kMillisecond);

// Facing away from the sun: the models and objects without the glow and flares.
void BM_LargestStageDrawSunBehind1024x768(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("no device or stage");
  for (auto _ : state) s.Frame(true, 0);
}
BENCHMARK(BM_LargestStageDrawSunBehind1024x768)->Unit(benchmark::kMillisecond);

}  // namespace
