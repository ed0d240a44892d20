#include "game/shell/frame_times.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/percentile.h"
#include "game/shell/scene.h"
#include "game/versus/versus_scene.h"

namespace {

struct SceneFrames {
  std::vector<double> draw, between;
};
// By scene, with the versus battle state apart from the versus scene's menus and loading: a
// battle's figures are what a hitch hunt needs, and the menus would flatter them.
constexpr int kKindVersusBattle = kSceneCount;
constexpr int kKinds = kSceneCount + 1;
SceneFrames g_Frames[kKinds];

const char* const kKindNames[kKinds] = {"title",          "versus",   "team versus", "story",
                                        "network versus", "survival", "mission",     "versus battle"};

void PrintRow(std::FILE* out, const char* what, const std::vector<double>& ms) {
  if (ms.empty()) return;
  std::fprintf(out, "  %-22s %8.2f %8.2f %8.2f %8.2f\n", what, Percentile(ms, 0.5), Percentile(ms, 0.95),
               Percentile(ms, 0.99), *std::max_element(ms.begin(), ms.end()));
}

}  // namespace

bool FrameTimesOn() {
  static const bool on = std::getenv("VORN_FRAME_TIMES") != nullptr;
  return on;
}

void NoteFrameTime(int scene, double drawMs, double sinceLastMs) {
  if (scene < 0 || scene >= kSceneCount) return;
  int kind = scene;
  if ((scene == kSceneVersus0 || scene == kSceneVersus1) && g_VersusState == kVersusBattle) kind = kKindVersusBattle;
  g_Frames[kind].draw.push_back(drawMs);
  if (sinceLastMs >= 0) g_Frames[kind].between.push_back(sinceLastMs);
}

void PrintFrameTimes(std::FILE* out) {
  for (int k = 0; k < kKinds; ++k) {
    const SceneFrames& f = g_Frames[k];
    if (f.draw.empty()) continue;
    std::fprintf(out, "frame times, %s: %zu frames (ms)  median      p95      p99    worst\n", kKindNames[k],
                 f.draw.size());
    PrintRow(out, "drawing", f.draw);
    PrintRow(out, "between drawn frames", f.between);
  }
}
