// What texture loads and new glyph-cache texts cost: loads happen in loading phases, but
// every distinct HUD text (a changing timer, a score) is a new entry inside a frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/textcache.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/image.h"
#include "platform/os/window.h"
#include "tools/sampledata/dds_writer.h"
#include "tools/sampledata/png_writer.h"

namespace gfx = plat::gfx;

// Brings up the window and device once, on first use, through a static initialiser. The offscreen
// video driver lets this run without a display. A failure is cached and not retried.
static bool DeviceUp() {
  static bool up = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!plat::InitVideo() || !plat::CreateMainWindow("bench", 640, 480, true) || !gfx::CreateObject()) return false;
    gfx::PresentParams pp;
    return gfx::CreateDevice(gfx::kDeviceHardware, gfx::kVpHardware, pp);
  }();
  return up;
}

// Each pixel is scrambled from its index with alpha forced to opaque, so the encoders get a
// non-uniform image.
static std::vector<uint32_t> Picture(uint32_t w, uint32_t h) {
  std::vector<uint32_t> px(size_t(w) * h);
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
  return px;
}

// The file is encoded once outside the timed loop, so each iteration measures only LoadImageLevels
// on the in-memory bytes. DoNotOptimize keeps the result from being discarded.
static void BM_DecodeAndMip(benchmark::State& state, bool png, uint32_t w, uint32_t h) {
  std::vector<uint32_t> px = Picture(w, h);
  std::string file = png ? sampledata::EncodePng(w, h, px.data())
                         : sampledata::EncodeDds(w, h, sampledata::DdsFormat::kDxt1, px.data());
  plat::ImageLoadParams params;
  params.colorKey = 0xFF00FF00u;
  for (auto _ : state) {
    plat::ImageInfo info;
    std::vector<plat::ImageLevel> levels;
    plat::LoadImageLevels(file.data(), file.size(), params, &info, &levels);
    benchmark::DoNotOptimize(levels.data());
  }
}
BENCHMARK_CAPTURE(BM_DecodeAndMip, png_256, true, 256, 256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeAndMip, png_100x60_stretched, true, 100, 60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeAndMip, dxt1_1024, false, 1024, 1024)->Unit(benchmark::kMillisecond);

// Each iteration formats a new number, "TIME 00000", "TIME 00001" and so on, so every draw adds a
// cache entry. Past 300 entries the cache is cleared with timing paused, so the cost of clearing
// is not counted.
static void BM_NewHudText(benchmark::State& state) {
  if (!DeviceUp()) {
    state.SkipWithError("no device");
    return;
  }
  CTextCache cache;
  cache.Create(1024, 1024, "黑体", 22);
  int n = 0;
  for (auto _ : state) {
    if (cache.GetEntryCount() > 300) {
      state.PauseTiming();
      cache.Clear();
      state.ResumeTiming();
    }
    cache.DrawText(10, 10, 0xFFFFFFFFu, 1.0f, 0, "TIME %05d", n++);
  }
}
BENCHMARK(BM_NewHudText)->Unit(benchmark::kMicrosecond);

static void BM_CachedText(benchmark::State& state) {
  if (!DeviceUp()) {
    state.SkipWithError("no device");
    return;
  }
  CTextCache cache;
  cache.Create(1024, 1024, "黑体", 22);
  for (int i = 0; i < 100; ++i) cache.CacheText("Line %d", i);
  for (auto _ : state) cache.DrawTextOutlined(10, 10, 0xFFFFFFFFu, 0xFF000000u, 1.0f, 1.0f, 0, "Line %d", 99);
}
BENCHMARK(BM_CachedText)->Unit(benchmark::kMicrosecond);
