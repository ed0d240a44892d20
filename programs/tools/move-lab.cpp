// move-lab: runs one special move of a fighter against a dummy and prints what it did, frame
// time by frame time: its phases and when they began, the shots, the effects and the slots they
// went to, sounds and voices, hits, the capture link, the success counters and the state it
// left the fighters in. Its files go to a temporary folder that is removed again; the shots are
// the real shot list's.
//
//   move-lab [--move N | --slot K] [--scenario none|target|captured|cancelled] [--cancel-phase K]
//            [--hold S] [--frame-ms N] [--spike F] [--max S] [--distance D] [--list]
//
// --move N     the move id (the fighter's slot that holds it); --slot K the slot, 0-2 normal
//              and 3-4 super. Velisse holds moves 0-4.
// --scenario   none: no lock-on target; target: the dummy is locked on (the default);
//              captured: a capturing shot catches the dummy on the frame after it is fired;
//              cancelled: a heavy hit cancels the move once it reaches --cancel-phase (1).
// --hold S     a normal slot's button is held S seconds before the release (0.5).
// --frame-ms N every frame lasts N ms (17); --spike F makes frame F last 500 ms.
// --max S      the run stops after S seconds of game time (60).
// The exit status is 0 when the move ended and left both fighters clean, 1 otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/fighter/chara.h"
#include "move_runner.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: move-lab [--move N | --slot K] [--scenario none|target|captured|cancelled]\n"
               "                [--cancel-phase K] [--hold S] [--frame-ms N] [--spike F] [--max S]\n"
               "                [--distance D] [--list]\n");
}

bool ParseScenario(const char* s, movelab::Scenario* out) {
  const movelab::Scenario all[] = {movelab::Scenario::kNone, movelab::Scenario::kTarget,
                                   movelab::Scenario::kCaptured, movelab::Scenario::kCancelled};
  for (movelab::Scenario c : all)
    if (std::strcmp(s, movelab::ScenarioName(c)) == 0) {
      *out = c;
      return true;
    }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  movelab::RunOptions o;
  o.holdSeconds = 0.5f;
  int slot = -1;
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    auto number = [&](double lo, double hi, double* out) {
      if (!v) return false;
      char* end = nullptr;
      *out = std::strtod(v, &end);
      ++i;
      return end && *end == 0 && *out >= lo && *out <= hi;
    };
    double n = 0;
    if (a == "--list") {
      list = true;
    } else if (a == "--move" && number(0, 255, &n)) {
      o.moveId = uint8_t(n);
    } else if (a == "--slot" && number(0, 4, &n)) {
      slot = int(n);
    } else if (a == "--scenario" && v && ParseScenario(v, &o.scenario)) {
      ++i;
    } else if (a == "--cancel-phase" && number(0, 255, &n)) {
      o.cancelPhase = uint8_t(n);
    } else if (a == "--hold" && number(0, 60, &n)) {
      o.holdSeconds = float(n);
    } else if (a == "--frame-ms" && number(1, 1000, &n)) {
      o.frameMs = uint32_t(n);
    } else if (a == "--spike" && number(0, 1e6, &n)) {
      o.spikeFrame = int(n);
    } else if (a == "--max" && number(0.1, 3600, &n)) {
      o.maxSeconds = float(n);
    } else if (a == "--distance" && number(0, 1000, &n)) {
      o.distance = float(n);
    } else {
      Usage();
      return 2;
    }
  }

  std::string error;
  if (!movelab::StartWorld(&error, true)) {
    std::fprintf(stderr, "move-lab: %s\n", error.c_str());
    return 1;
  }
  const CCharaData* def = movelab::VelisseDefinition();
  if (list) {
    for (int i = 0; i < 5; ++i) {
      const MoveSlot& s = i < 3 ? def->NormalSlot[i] : def->SuperSlot[i - 3];
      std::printf("%s slot %d: move %d%s\n", i < 3 ? "normal" : "super", i < 3 ? i : i - 3, s.MoveId,
                  s.ChargeKind ? " (charged while held)" : "");
    }
    movelab::StopWorld();
    return 0;
  }
  if (slot >= 0) o.moveId = slot < 3 ? def->NormalSlot[slot].MoveId : def->SuperSlot[slot - 3].MoveId;
  std::printf("move %d, scenario %s, %u ms frames%s, held %.2f s\n", o.moveId, movelab::ScenarioName(o.scenario),
              o.frameMs, o.spikeFrame >= 0 ? " with one 500 ms frame" : "", double(o.holdSeconds));
  movelab::Trace t = movelab::RunMove(def, o);
  std::fputs(t.Text().c_str(), stdout);
  movelab::StopWorld();
  return t.ended && t.broken.empty() ? 0 : 1;
}
