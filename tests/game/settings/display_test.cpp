// With a device: the display mode the settings ask for, and the loading picture drawn.
#include <filesystem>
#include <vector>

#include "engine/app.h"
#include "engine/pack.h"
#include "engine/texture_slots.h"
#include "game/shell/progress.h"
#include "game/shell/settings_apply.h"
#include "game/shell/startup.h"
#include "platform/os/os.h"
#include "platform/os/window.h"
#include "settings_fixture.h"
#include "support/gfx_test_device.h"
#include "tools/sampledata/dds_writer.h"
#include "tools/sampledata/effect_file.h"
#include "tools/sampledata/pack_writer.h"

namespace {

using vorn_test::ScratchFolder;

class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    plat::SetMessageBoxHook([](const char*, const char*) {});
    ASSERT_TRUE(app_.CreateMainWindow(nullptr, "settings test", 640, 480, 101,
                                      plat::DefaultWindowProc));
    ASSERT_TRUE(InitGraphics(&app_, 0, 0, 0));
    settings_test::ResetRecords();
    SetDefaultSettings();
    std::filesystem::create_directories("Data");
  }
  void TearDown() override {
    ShutdownGraphics();
    plat::DestroyMainWindow();
    for (int i = 0; i < 10; ++i) GetPackFiles()[i].Close();
    plat::SetMessageBoxHook(nullptr);
    settings_test::ResetRecords();
  }
  ScratchFolder scratch_;
  CApplication app_;
};

TEST_F(Display, StartUpAndAcceptedSettingsSetTheWindowSize) {
  // A mode change rebuilds the shaders, which read the effect file from GameData.
  std::string error;
  ASSERT_TRUE(sampledata::WritePack("Data/GameData.gdp", {{sampledata::kEffectFileName, sampledata::EffectFileText()}},
                                    &error)) << error;
  ASSERT_TRUE(GetPackFiles()[kPackGameData].Open("Data\\GameData.gdp"));
  g_Settings.Resolution = 1;
  ASSERT_TRUE(ApplySettings(0));
  EXPECT_EQ(app_.GetWidth(), 800);
  EXPECT_EQ(app_.GetHeight(), 600);
  EXPECT_EQ(app_.IsWindowed(), 1);

  CopySettingsToEdit();
  g_EditSettings.Resolution = 2;
  ASSERT_TRUE(ApplySettings(1));
  EXPECT_EQ(app_.GetWidth(), 1024);
  EXPECT_EQ(g_Settings.Resolution, 2);
  EXPECT_EQ(ScratchFolder::Read("Data/GameConfig.dat")[2], 2);
}

// The illustration sheet: picture red, the loading label green, the rest blue.
std::string Sheet() {
  std::vector<uint32_t> argb(1024 * 1024, 0xFF0000FF);
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x) argb[y * 1024 + x] = 0xFFFF0000;
  for (int y = 769; y < 833; ++y)
    for (int x = 0; x < 264; ++x) argb[y * 1024 + x] = 0xFF00C000;  // pure green is the colour key
  return sampledata::EncodeDds(1024, 1024, sampledata::DdsFormat::kX8R8G8B8, argb.data());
}

TEST_F(Display, TheLoadingPictureFillsTheScreenWithItsLabelScaled) {
  // Illustrations only, one unlocked: the draw is always illustration 1 in the Loading pack.
  std::string error;
  ASSERT_TRUE(sampledata::WritePack("Data/Loading.gdp", {{"Illust\\Loading_Illust_01.dds", Sheet()}},
                                    &error)) << error;
  ASSERT_TRUE(GetPackFiles()[kPackLoading].Open("Data\\Loading.gdp"));
  g_Settings.LoadingPictures = 2;
  g_GameState.MissionProgressCount = 1;
  ASSERT_TRUE(DrawLoadingPicture());
  EXPECT_EQ(FindTexture("Illust\\Loading_Illust_01.dds"), 0);
  // The presented frame is still in the back buffer on this driver: read it.
  auto px = [](int x, int y) {
    gfxtest::Rgba p{};
    EXPECT_TRUE(plat::gfx::ReadPixels(x, y, 1, 1, &p.r));
    return p;
  };
  gfxtest::Rgba picture = px(600, 100);
  EXPECT_TRUE(picture.r > 200 && picture.g < 50 && picture.b < 50);
  // The label: (16, 696) scaled by 0.625 on a 640-pixel screen, 264 x 64 scaled too.
  gfxtest::Rgba label = px(10 + 80, 435 + 20);
  EXPECT_TRUE(label.g > 150 && label.r < 50) << int(label.r) << " " << int(label.g);
  gfxtest::Rgba beyond = px(10 + 170, 435 + 20);
  EXPECT_TRUE(beyond.r > 200 && beyond.g < 50);
}

}  // namespace
