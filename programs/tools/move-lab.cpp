// move-lab: runs one special move of a fighter against a dummy and prints what it did, frame
// time by frame time: its phases and when they began, the shots, the effects and the slots they
// went to, sounds and voices, hits, the capture link, the success counters and the state it
// left the fighters in. Its files go to a temporary folder that is removed again; the shots are
// the real shot list's.
//
//   move-lab [--chara N] [--move N | --slot K] [--scenario none|target|captured|cancelled]
//            [--cancel-phase K] [--hold S] [--frame-ms N] [--spike F] [--max S] [--distance D]
//            [--computer L] [--steer L] [--random V,...] [--draw DIR [--png P[+S],...]] [--list]
//
// --chara N    the fighter is chara-table entry N of the sample data set, which the lab writes
//              into its folder; without it, the test fighter Velisse (moves 0-4, charged at 1
//              a second).
// --move N     the move id (the fighter's slot that holds it); --slot K the slot, 0-2 normal
//              and 3-4 super. Velisse holds moves 0-4.
// --scenario   none: no lock-on target; target: the dummy is locked on (the default);
//              captured: a capturing shot catches the dummy on the frame after it is fired;
//              cancelled: a heavy hit cancels the move once it reaches --cancel-phase (1).
// --hold S     a normal slot's button is held S seconds before the release (0.5).
// --frame-ms N every frame lasts N ms (17); --spike F makes frame F last 500 ms.
// --max S      the run stops after S seconds of game time (60).
// --distance D the opponent stands D ahead (30).
// --computer L the opponent is a computer fighter of level L (0-4) that plays against the
//              mover, instead of a dummy that only stands.
// --steer L    the mover is a computer fighter of level L (0-4) whose control code steers its
//              running move, as in a battle (move 54 fires its beams so).
// --random V,...  the values the game's random draws give first (--random 0 makes a cast of
//              moves 40-42 fail).
// --list       prints the fighter's five slots and the moves they hold.
// --draw DIR   draws the run (the mover's event camera while it is on, else a view over its
//              shoulder) and saves "move-lab-<move>-<phase>.png" in DIR at the first frame of
//              every phase, or of the phases --png lists (for example --png 1,3,9); P+S takes
//              the picture S seconds into phase P instead (--png 3+0.5).
// The exit status is 0 when the move ended and left both fighters clean, 1 otherwise.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "engine/camera.h"
#include "engine/drawqueue.h"
#include "engine/effect.h"
#include "engine/graphics.h"
#include "engine/renderstate.h"
#include "game/battle/computer_chara.h"
#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "move_runner.h"
#include "platform/gfx/gfx.h"
#include "programs/tools/tool_scene.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: move-lab [--chara N] [--move N | --slot K] [--scenario none|target|captured|cancelled]\n"
               "                [--cancel-phase K] [--hold S] [--frame-ms N] [--spike F] [--max S]\n"
               "                [--distance D] [--computer L] [--steer L] [--random V,...]\n"
               "                [--draw DIR [--png P[+S],...]] [--list]\n");
}

constexpr int kWidth = 640, kHeight = 480;

// One frame of the battle view: the mover's event camera while it is on, else a view from
// behind and above the mover toward the dummy.
void DrawFrame(CChara* mover, CChara* dummy) {
  if (!BeginFrame()) return;
  CVector3 eye, at, up(0, 1, 0);
  const EventCamera& cam = mover->Status.EventCamera;
  if (cam.Active) {
    eye = cam.Eye, at = cam.Target, up = cam.Up;
  } else {
    // Framed for the mover's size: the data set's fighters stand several times the test
    // figure's two units.
    const float size = std::max(1.0f, mover->Height / 2);
    CMatrix yaw;
    yaw.SetRotationY(mover->Status.Rotation.y);
    eye = mover->Status.Position + (CVector3(4, 5, 12) * size).Transform(yaw);
    at = (mover->Status.Position + dummy->Status.Position) * 0.5f + CVector3(0, size, 0);
  }
  SetViewport(0, 0, kWidth, kHeight);
  SetPerspective(60, float(kWidth) / float(kHeight), 0.1f, 1000.0f, 0);
  Begin3D();
  SetCameraLookAt(0, 1, &eye, &at, &up, 0);
  const CVector3 light(0.3f, -0.8f, -0.5f);
  toolscene::SetSceneShaderGlobals(light, 0.35f);
  SetEffectShaderGlobals();
  SetBlendMode(kBlendAlpha);
  DrawShots();
  for (CChara* c : {mover, dummy}) c->Draw(&eye, 1, 0);
  DrawEffects();
  FlushDrawQueue();
  SetBlendMode(kBlendOpaque);
  EndFrame();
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
  int slot = -1, chara = -1;
  bool list = false;
  std::string drawDir;
  std::map<int, float> pngPhases;  // phase -> seconds into it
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
    } else if (a == "--draw" && v) {
      drawDir = v;
      ++i;
    } else if (a == "--png" && v) {
      for (const char* p = v; *p;) {
        char* end = nullptr;
        long k = std::strtol(p, &end, 10);
        if (end == p || k < 0 || k > 255) {
          Usage();
          return 2;
        }
        float after = 0.0f;
        if (*end == '+') {
          const char* s = end + 1;
          after = std::strtof(s, &end);
          if (end == s || !(after >= 0.0f && after <= 3600.0f)) {
            Usage();
            return 2;
          }
        }
        if (*end != ',' && *end != 0) {
          Usage();
          return 2;
        }
        pngPhases[int(k)] = after;
        p = *end == ',' ? end + 1 : end;
      }
      ++i;
    } else if (a == "--chara" && number(0, 255, &n)) {
      chara = int(n);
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
    } else if (a == "--computer" && number(0, 4, &n)) {
      o.computerLevel = int(n);
    } else if (a == "--steer" && number(0, 4, &n)) {
      o.moverComputerLevel = int(n);
      o.control = [](int, CChara* m, CChara* d) {
        CChara* opponents[1] = {d};
        static_cast<CComputerChara*>(m)->SteerDuringMove(opponents, 1, nullptr);
      };
    } else if (a == "--random" && v) {
      for (const char* p = v; *p;) {
        char* end = nullptr;
        const long k = std::strtol(p, &end, 10);
        if (end == p || k < 0 || k > 32767 || (*end != ',' && *end != 0)) {
          Usage();
          return 2;
        }
        movelab::ScriptedRandom().push_back(int(k));
        p = *end == ',' ? end + 1 : end;
      }
      ++i;
    } else {
      Usage();
      return 2;
    }
  }

  std::string error;
  if (!drawDir.empty()) {
    drawDir = std::filesystem::absolute(drawDir).string();
    movelab::SetWindowSize(kWidth, kHeight);
  }
  if (!movelab::StartWorld(&error, true, {}, chara >= 0)) {
    std::fprintf(stderr, "move-lab: %s\n", error.c_str());
    return 1;
  }
  const CCharaData* def = chara >= 0 ? movelab::DataSetTableChara(chara, &error) : movelab::VelisseDefinition();
  if (!def) {
    std::fprintf(stderr, "move-lab: %s\n", error.c_str());
    movelab::StopWorld();
    return 1;
  }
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
  std::printf("move %d, scenario %s, %u ms frames%s, held %.2f s, against %s\n", o.moveId,
              movelab::ScenarioName(o.scenario), o.frameMs, o.spikeFrame >= 0 ? " with one 500 ms frame" : "",
              double(o.holdSeconds), o.computerLevel >= 0 ? "a computer fighter" : "a dummy");
  int saved = 0;
  if (!drawDir.empty()) {
    if (!toolscene::LoadEffectFile()) std::fprintf(stderr, "move-lab: no skinned shader; fighters are not drawn\n");
    const CVector3 light(0.3f, -0.8f, -0.5f);
    SetDirectionalLight(1000.0f, &light, 0xFFFFFFFF, 0, 0xFF595959, 0);
  }
  movelab::Fighters f = movelab::Setup(def, o);
  int lastPhase = -1, shotPhase = -1;
  float phaseStart = 0.0f;
  if (!drawDir.empty())
    o.eachFrame = [&](int) {
      DrawFrame(f.mover, f.dummy);
      const int phase = f.mover->Status.MovePhase;
      if (phase != lastPhase) phaseStart = movelab::Now();
      lastPhase = phase;
      const auto wanted = pngPhases.find(phase);
      const float after = wanted == pngPhases.end() ? 0.0f : wanted->second;
      if (phase != shotPhase && (pngPhases.empty() || wanted != pngPhases.end()) &&
          movelab::Now() - phaseStart >= after) {
        shotPhase = phase;
        char name[64];
        std::snprintf(name, sizeof name, "/move-lab-%d-%d.png", o.moveId, phase);
        const std::string path = drawDir + name;
        if (plat::gfx::SaveScreenshotPng(path.c_str()))
          ++saved;
        else
          std::fprintf(stderr, "move-lab: %s not saved\n", path.c_str());
      }
      return true;
    };
  movelab::Trace t = movelab::Run(o);
  movelab::Teardown();
  if (!drawDir.empty()) std::printf("%d pictures saved in %s\n", saved, drawDir.c_str());
  std::fputs(t.Text().c_str(), stdout);
  movelab::StopWorld();
  return t.ended && t.broken.empty() ? 0 : 1;
}
