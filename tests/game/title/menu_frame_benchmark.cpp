// Cost of one title menu frame at 1024 x 768 (the title task's update and draw: camera,
// stage, logo, version text, the ring of six items, the fade) in front of the largest sample
// stage, with the pass waiting for the device to finish.
// Run by hand: build/test/tests/game/title/vorn_menu_frame_benchmark
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/graphics.h"
#include "engine/meshslots.h"
#include "engine/pack.h"
#include "engine/renderstate.h"
#include "engine/shaders.h"
#include "engine/task.h"
#include "engine/texture_slots.h"
#include "game/battle/stage.h"
#include "game/settings/settings.h"
#include "game/shell/title.h"
#include "services/input.h"
#include "tests/support/effect_file_fixture.h"
#include "tools/sampledata/dataset/dataset.h"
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

struct Menu {
  CPackFile pack;
  CStage stage;
  TaskNode node{};
  bool ok = false;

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

  Menu() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    char tmpl[] = "/tmp/vorn_menu_bench_XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return;
    if (!g_App.CreateMainWindow(nullptr, "benchmark", 1024, 768, 101, nullptr) || !InitGraphics(&g_App, 0, 0, 0))
      return;
    if (chdir(tmpl) != 0) return;
    InitEffects();
    InitInput(nullptr);
    CreateBuiltinShader(0);
    if (!vorn_test::LoadSampleEffectFile(0)) return;
    ResizeTextureTable(141);
    ResizeXMeshTable(124);
    ResizeEffectTable(369);
    CreateTextCache(1024, 1024, "黑体", 22);
    CreateRenderTarget(1024, 1024, GetBackBufferFormat(), 0);
    Save("Texture\\Title\\Title_01.dds", sampledata::PictureForEntry("Texture\\Title\\Title_01.dds"));
    LoadTextureFromFile("Texture\\Title\\Title_01.dds", kTitleTexture);
    std::vector<uint32_t> grey(16 * 16, 0x80C0C0C0);
    Save(sampledata::kSampleStageEffectTexture,
         sampledata::EncodeDds(16, 16, sampledata::DdsFormat::kA8R8G8B8, grey.data()));
    LoadTextureFromFile(sampledata::kSampleStageEffectTexture, 36);
    Save(sampledata::kSampleStageObstacleMesh, sampledata::WriteXText(sampledata::MakeBoxX({})));
    LoadXMeshFromFile(sampledata::kSampleStageObstacleMesh, 12);
    sampledata::SampleStage s = sampledata::MakeSampleStage(Largest());
    std::string error;
    std::filesystem::create_directories("Data");
    sampledata::WritePack("Data/StageData.gdp", s.Files, &error);
    Save("Data\\Stage.stg", sampledata::WriteStageFile(s.Desc));
    uint16_t t = 141, m = 124, e = 369;
    ok = pack.Open("Data\\StageData.gdp") && stage.ReadFile("Data\\Stage.stg") &&
         stage.LoadResources(&pack, &t, &m, &e, 1);
    GetSettings()->Resolution = 2;
    GetGameState()->TitleMenuSize = 6;
    g_Title = TitleGlobals{};
    g_Title.subScene = kTitleMenu;
    g_Title.state = 2;
    g_Title.screenAlpha = g_Title.menuAlpha = 255;
    g_Title.splashShown = 1;
    g_Title.stage = &stage;
    g_App.StartFrameTimer(0);
  }

  void Frame() {
    g_App.WaitNextFrame();
    TitleUpdate(&node);
    BeginFrame();
    TitleDraw(&node);
    uint8_t px[4];
    plat::gfx::ReadPixels(0, 0, 1, 1, px);  // waits for the device to finish the frame
    plat::gfx::EndScene();
  }
};

Menu& TheMenu() {
  static Menu* menu = new Menu;
  return *menu;
}

void BM_TitleMenuFrame1024x768(benchmark::State& state) {
  Menu& m = TheMenu();
  if (!m.ok) return state.SkipWithError("no device or stage");
  for (auto _ : state) m.Frame();
}
BENCHMARK(BM_TitleMenuFrame1024x768)->Unit(benchmark::kMillisecond);

}  // namespace
