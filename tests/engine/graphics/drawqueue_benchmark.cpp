// Cost of a frame's 1000 queued sprite-sized draws: queuing, sorting and dispatch, with
// and without the device's own work for each sprite.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/app.h"
#include "engine/camera.h"
#include "engine/drawqueue.h"
#include "engine/graphics.h"
#include "engine/renderstate.h"
#include "engine/meshslots.h"
#include "engine/texture_slots.h"
#include "platform/gfx/gfx.h"
#include "platform/os/window.h"

namespace {

void NoDraw(void*) {}

struct SpriteVertex {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};

// A 32x32 sprite drawn as the sprite code does: a four-vertex fan from user memory.
void DrawSprite(void* user) {
  float x = float(reinterpret_cast<intptr_t>(user) % 600), y = float(reinterpret_cast<intptr_t>(user) % 440);
  SpriteVertex v[4] = {{x, y, 0, 1, 0xFFFFFFFF, 0, 0}, {x + 32, y, 0, 1, 0xFFFFFFFF, 1, 0},
                       {x + 32, y + 32, 0, 1, 0xFFFFFFFF, 1, 1}, {x, y + 32, 0, 1, 0xFFFFFFFF, 0, 1}};
  plat::gfx::SetFvf(plat::gfx::kFvfXyzRhw | plat::gfx::kFvfDiffuse | plat::gfx::kFvfTex1);
  plat::gfx::DrawPrimitiveUP(plat::gfx::kPtTriangleFan, 2, v, sizeof v[0]);
}

void QueueFrame(void (*draw)(void*)) {
  for (int i = 0; i < 1000; ++i) {
    CVector3 p(float(i % 37), float(i % 11), 5.0f + float((i * 7919) % 1000) * 0.1f);
    QueueCallback(&p, 0, draw, reinterpret_cast<void*>(intptr_t(i * 13)));
  }
}

void SetUpCamera() {
  CVector3 eye(0, 0, -1), at(0, 0, 1), up(0, 1, 0);
  SetCameraLookAt(0, 1, &eye, &at, &up, 0);
  g_ViewInfo.nearPlane = 0.1f;
}

void BM_QueueAndFlush1000(benchmark::State& state) {
  SetUpCamera();
  for (auto _ : state) {
    QueueFrame(NoDraw);
    FlushDrawQueue();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_QueueAndFlush1000);

void BM_QueueFlushAndSubmit1000Sprites(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  CApplication app;
  if (!app.CreateMainWindow(nullptr, "benchmark", 640, 480, 101, nullptr) || !InitGraphics(&app, 0, 0, 0)) {
    state.SkipWithError("no device");
    return;
  }
  SetUpCamera();
  for (auto _ : state) {
    BeginFrame();
    Begin2D();
    QueueFrame(DrawSprite);
    FlushDrawQueue();
    plat::gfx::EndScene();  // no present: the figure is the submission, not the swap
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  ShutdownGraphics();
  plat::DestroyMainWindow();
}
BENCHMARK(BM_QueueFlushAndSubmit1000Sprites)->Unit(benchmark::kMillisecond);

}  // namespace
