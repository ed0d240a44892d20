// fighter-sandbox: the sample fighter alone in a small box arena with a floor made in memory.
// It plays through a few of its motions and a three-hit combo with its weapon trail, casts
// its shadow on the floor and brings up the arena wall it stands near. Three frames are saved
// as "fighter-sandbox-1.png" to "-3.png" in the folder it was started from (the second and
// third in the middle of combo hits). Its files are written to a temporary folder that is
// removed again.
//
// A key pressed while the motions play hands the fighter to the keyboard once they are over:
// the fighter then faces a dummy opponent across the arena, with the chase camera and the
// battle HUD. The input module's keys drive it (arrows to move; Z shot, X guard, C dash,
// A attack, S special, D lock-on, Q and W descend and rise); Tab switches between one
// viewport and four, Esc or closing the window ends.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/camera.h"
#include "engine/drawqueue.h"
#include "engine/effect.h"
#include "engine/graphics.h"
#include "engine/meshslots.h"
#include "engine/pack.h"
#include "engine/renderstate.h"
#include "engine/shaders.h"
#include "engine/texture_slots.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "platform/audio/audio.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/gfx.h"
#include "platform/os/os.h"
#include "platform/os/window.h"
#include "programs/tools/tool_scene.h"
#include "services/input.h"
#include "services/sound.h"
#include "tools/sampledata/console_sheet.h"
#include "tools/sampledata/dds_writer.h"
#include "tools/sampledata/effect_file.h"
#include "tools/sampledata/pack_writer.h"
#include "tools/sampledata/sample_fighter.h"
#include "tools/sampledata/xfile_writer.h"


namespace {

namespace gfx = plat::gfx;

constexpr int kWidth = 640, kHeight = 480;
// The sandbox steps its own clock by one 60 Hz frame per pass, so the frames it saves show
// the same moments however busy the machine is.
constexpr uint32_t kFrameMs = 17;
uint32_t g_Clock = 1000;
uint32_t SandboxClock() { return g_Clock; }
constexpr uint16_t kShadowTexture = 20, kTrailTexture = 26, kWallMesh = 0, kFloorMesh = 1;
// The battle HUD's sheet sits in slot 19, where the HUD draws from.
constexpr uint16_t kHudTexture = 19;
// Lengths are written for a figure two units tall; kU makes them the sample world's.
constexpr float kU = sampledata::kSampleWorldScale;
const CVector3 kArena(40 * kU, 6 * kU, 40 * kU);

void Save(const std::string& gamePath, const std::string& bytes) {
  std::string p = gamePath;
  for (char& c : p)
    if (c == '\\') c = '/';
  std::filesystem::path fp(p);
  if (fp.has_parent_path()) std::filesystem::create_directories(fp.parent_path());
  std::ofstream(fp, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// A soft dark disc for the shadow, an orange streak for the trail.
bool MakeTextures() {
  std::vector<uint32_t> shadow(64 * 64), trail(16 * 16);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      float dx = (x - 31.5f) / 32.0f, dy = (y - 31.5f) / 32.0f;
      float a = 1.0f - std::sqrt(dx * dx + dy * dy);
      shadow[y * 64 + x] = uint32_t(a > 0 ? a * 200.0f : 0.0f) << 24;
    }
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) trail[y * 16 + x] = 0xFFFF9020u;
  Save("Tex\\Shadow.dds", sampledata::EncodeDds(64, 64, sampledata::DdsFormat::kA8R8G8B8, shadow.data()));
  Save("Tex\\Trail.dds", sampledata::EncodeDds(16, 16, sampledata::DdsFormat::kA8R8G8B8, trail.data()));
  return LoadTextureFromFile("Tex\\Shadow.dds", kShadowTexture) && LoadTextureFromFile("Tex\\Trail.dds", kTrailTexture);
}

bool MakeMeshes() {
  sampledata::BoxOptions wall;
  wall.inward = true;
  // Sides +x, -x, +y, -y, +z, -z: the top and bottom stay clear, the floor is the stage's.
  const plat::XMaterial side = sampledata::MakeXMaterial(0.3f, 0.8f, 1.0f);
  const plat::XMaterial clear = sampledata::MakeXMaterial(0, 0, 0, 0);
  wall.materials = {side, side, clear, clear, side, side};
  Save("Mesh\\Wall.x", sampledata::WriteXText(sampledata::MakeBoxX(wall)));
  sampledata::BoxOptions floor;
  floor.half[0] = kArena.x, floor.half[1] = 0.05f, floor.half[2] = kArena.z;
  floor.materials = {sampledata::MakeXMaterial(0.45f, 0.42f, 0.38f)};
  Save("Mesh\\Floor.x", sampledata::WriteXText(sampledata::MakeBoxX(floor)));
  return LoadXMeshFromFile("Mesh\\Wall.x", kWallMesh) && LoadXMeshFromFile("Mesh\\Floor.x", kFloorMesh);
}

// The floor as the collision code sees it: two triangles facing up at the arena's bottom.
void MakeFloor(CStage* stage) {
  const float x = kArena.x, y = -kArena.y, z = kArena.z;
  MeshPositions* v = stage->GetCollisionVertices();
  v->positions = new CVector3[4]{{-x, y, -z}, {-x, y, z}, {x, y, z}, {x, y, -z}};
  v->count = 4;
  v->stride = 12;
  MeshIndices* t = stage->GetCollisionTriangles();
  t->indices = new uint16_t[6]{0, 1, 2, 0, 2, 3};
  t->count = 2;
  stage->CollisionFlag = 1;
  stage->HalfExtents = kArena;
}

void FreeFloor(CStage* stage) {
  delete[] stage->GetCollisionVertices()->positions;
  delete[] stage->GetCollisionTriangles()->indices;
  *stage->GetCollisionVertices() = MeshPositions{};
  *stage->GetCollisionTriangles() = MeshIndices{};
}

struct Phase {
  uint8_t entry;  // motion entry
  bool attack;    // a combo hit, with the weapon trail
};
const Phase kPhases[] = {{0, false}, {51, true}, {52, true}, {53, true}, {12, false}, {0, false}};
constexpr int kPhaseFrames = 30;
// (phase, frame within it) of the three saved frames.
const int kShots[3][2] = {{0, 20}, {1, 18}, {3, 18}};

// Window messages: a close request ends the sandbox.
bool g_CloseRequested = false;
intptr_t SandboxWindowProc(plat::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == plat::WM_CLOSE || message == plat::WM_DESTROY) {
    g_CloseRequested = true;
    return 0;
  }
  return plat::DefaultWindowProc(window, message, wParam, lParam);
}

void PumpMessages() {
  plat::Message msg;
  while (plat::PeekWindowMessage(&msg)) {
    if (msg.message == plat::WM_QUIT) g_CloseRequested = true;
    else plat::DispatchWindowMessage(msg);
  }
}

constexpr uint8_t kKeyEscape = 0x01, kKeyTab = 0x0F;
constexpr float kBattleTime = 999.0f;  // no time limit on the clock
// Far apart in opposite corners, facing each other: a lock-on shows the reticle and there is
// room to boost, and the camera behind the player stays clear of the walls.
const CVector3 kPlayerStart(26 * kU, -kArena.y, 26 * kU), kDummyStart(-30 * kU, -kArena.y, -30 * kU);
constexpr float kPlayerYaw = 45.0f, kDummyYaw = 225.0f;

CChara* NewFighter(CChara* c, const CCharaData& def, uint8_t index, const CVector3& at, float yaw) {
  static_cast<CCharaData&>(*c) = def;
  c->ResetForBattle(1u << index, index, 0);
  c->SetOnField(1);
  c->CreateAnimInstances();
  c->ChangeAnimation(c->Motion[0], 1, 1);
  CVector3 p = at;
  c->SetPosition(&p);
  c->Status.Rotation.y = yaw;
  return c;
}

// One battle pass of the two fighters, in the battle's order: shots, the player's control
// from its keyboard record, the dummy's own action and animation, the moves, shot and body
// contacts, then the chase cameras.
void BattlePass(CPlayerChara* player, CChara* dummy, CStage* stage, CameraRig* rigs) {
  UpdateEffects();
  UpdateShots();
  CChara* opponentsOfPlayer[1] = {dummy};
  player->ControlFromPad(nullptr, &rigs[0], opponentsOfPlayer, 1);
  // The dummy stands where it is and only lives through what is done to it.
  if (dummy->IsBusy()) {
    dummy->Status.NextAction = 0;
    if (dummy->RunAction(nullptr, opponentsOfPlayer, 0) && dummy->Status.ActionState != 16)
      dummy->ChangeAnimation(dummy->Motion[0], 0, 0);
  }
  dummy->UpdateAnimation();
  dummy->UpdateTimers();
  // A defeated dummy gets up again with its life back, so there is always something to hit.
  if (dummy->Status.Life <= 0.0f && dummy->Status.StateTimer <= 0.0f) {
    dummy->Status.ActionState = 0;
    dummy->Status.Life = dummy->Status.RedLife = float(dummy->MaxLife);
    dummy->ChangeAnimation(dummy->Motion[0], 1, 1);
  }
  CChara* both[2] = {player, dummy};
  player->MoveAndClampToStage(&both[1], 1, stage);
  dummy->MoveAndClampToStage(&both[0], 1, stage);
  TestShotsAgainstShots(true);
  for (CChara* c : both) TestShotsAgainstChara(c);
  player->ResolveContact(dummy);
  for (CChara* c : both) c->ResolveStageContact(stage);
  player->UpdateChaseCamera(&rigs[0], stage);
  dummy->UpdateChaseCamera(&rigs[1], stage);
  TestShotsAgainstStage(stage);
}

struct View {
  CChara* viewer;
  CameraRig* rig;
  plat::gfx::Rect rect;
};

void DrawView(const View& v, CChara** all, CStage* stage, const CVector3& lightDir) {
  const plat::gfx::Rect& r = v.rect;
  const uint32_t w = uint32_t(r.right - r.left), h = uint32_t(r.bottom - r.top);
  SetViewport(uint32_t(r.left), uint32_t(r.top), w, h);
  SetPerspective(60, float(w) / float(h), 0.1f, 1000.0f, 0);
  Begin3D();
  SetCameraLookAt(0, 1, &v.rig->Eye, &v.rig->LookAt, &v.rig->Up, 0);
  toolscene::SetSceneShaderGlobals(lightDir, 0.35f);
  SetEffectShaderGlobals();
  CMatrix floorAt;
  floorAt.SetTranslationf(0, -kArena.y - 0.05f, 0);
  SetBlendMode(kBlendOpaque);
  DrawXMesh(&floorAt, kFloorMesh);
  DrawShots();
  CChara* others[1] = {all[0] == v.viewer ? all[1] : all[0]};
  DrawAllFloatingInfo(others, 1);
  Begin3D();
  for (int i = 0; i < 2; ++i) {
    CChara* c = all[i];
    SetBlendMode(kBlendAlpha);
    c->Draw(&v.rig->Eye, 1, 0);
    c->DrawWeaponTrail();
    c->DrawShadow(stage);
  }
  DrawEffects();
  FlushDrawQueue();
  SetBlendMode(kBlendAlpha);
  for (int i = 0; i < 2; ++i) all[i]->DrawStageBoundary(stage);
  SetBlendMode(kBlendOpaque);
  Begin2D();
  v.viewer->DrawHud(stage, v.rig, &r, others, 1, kBattleTime, 0);
}

// The keyboard's fighter against the dummy until Esc or the window closes.
void Play(const CCharaData& def, CStage* stage, const CVector3& lightDir) {
  const std::string sheet = sampledata::ConsoleSheetDds();
  sampledata::ReleaseLabelFonts();
  Save("Tex\\Console.dds", sheet);
  if (!LoadTextureFromFile("Tex\\Console.dds", kHudTexture)) {
    std::fprintf(stderr, "fighter-sandbox: the HUD sheet did not load\n");
    return;
  }
  auto* player = new CPlayerChara;
  player->SetPadIndex(0);
  auto* dummy = new CChara;
  NewFighter(player, def, 0, kPlayerStart, kPlayerYaw);
  NewFighter(dummy, def, 1, kDummyStart, kDummyYaw);
  CChara* all[2] = {player, dummy};
  CameraRig rigs[4] = {};
  rigs[0].Angles.y = player->Status.Rotation.y;
  rigs[1].Angles.y = dummy->Status.Rotation.y;
  player->SnapChaseCamera(&rigs[0], stage);
  dummy->SnapChaseCamera(&rigs[1], stage);

  plat::SetClockOverride(nullptr);
  g_App.StartFrameTimer(60);
  bool four = false, tabWasDown = true, quit = false;
  std::printf("fighter-sandbox: the keyboard has the fighter\n");
  std::fflush(stdout);
  while (!quit) {
    g_App.WaitNextFrame();
    PumpMessages();
    UpdateInput();
    const bool tabDown = IsKeyDown(kKeyTab) != 0;
    if (tabDown && !tabWasDown) four = !four;
    tabWasDown = tabDown;
    quit = g_CloseRequested || IsKeyDown(kKeyEscape);

    BattlePass(player, dummy, stage, rigs);
    // The lower two quarters watch each fighter from the side, placed around it.
    const CVector3 lookOffset(0, kU, 0);
    player->PlaceCameraAround(&rigs[2], 12.0f * kU, 10.0f, 90.0f, &lookOffset, 0, player);
    dummy->PlaceCameraAround(&rigs[3], 12.0f * kU, 10.0f, 270.0f, &lookOffset, 0, dummy);

    if (!BeginFrame()) continue;
    if (four) {
      const int hw = kWidth / 2, hh = kHeight / 2;
      const View views[4] = {{player, &rigs[0], {0, 0, hw, hh}},
                             {dummy, &rigs[1], {hw, 0, kWidth, hh}},
                             {player, &rigs[2], {0, hh, hw, kHeight}},
                             {dummy, &rigs[3], {hw, hh, kWidth, kHeight}}};
      for (const View& v : views) DrawView(v, all, stage, lightDir);
    } else {
      DrawView({player, &rigs[0], {0, 0, kWidth, kHeight}}, all, stage, lightDir);
    }
    SetViewport(0, 0, 0, 0);
    SetPerspective(60, -1, 0.1f, 1000.0f, 0);
    EndFrame();
  }
  ClearShots();
  for (CChara* c : all) {
    c->Destroy();
    delete c;
  }
  ReleaseTexture(kHudTexture);
}

int Run(const std::string& outDir) {
  plat::SetMessageBoxHook([](const char* text, const char*) { std::fprintf(stderr, "%s\n", text); });
  if (!g_App.CreateMainWindow(nullptr, "fighter-sandbox", kWidth, kHeight, 101, SandboxWindowProc)) return 1;
  if (!InitGraphics(&g_App, 0, 0, 0)) return 1;
  plat::UseMemorySoundOutput(false);
  InitSound(nullptr, false, 136);
  const bool keyboard = InitInput(g_App);
  if (!toolscene::LoadEffectFile() || !MakeTextures() || !MakeMeshes() || !InitShots()) {
    std::fprintf(stderr, "fighter-sandbox: the set-up failed\n");
    return 1;
  }

  sampledata::SampleFighter sample = sampledata::MakeSampleFighter(sampledata::SampleFighterOptions());
  for (auto& [path, bytes] : sampledata::SampleFighterFiles(sample, "Data\\Chara\\Sample.chr")) Save(path, bytes);
  CCharaData def;
  uint16_t skinSlot = 2, meshSlot = 124, soundSlot = 136;
  if (!def.LoadFromFile("Data\\Chara\\Sample.chr", 0) || !def.LoadResources(nullptr, &skinSlot, &meshSlot, &soundSlot, 0)) {
    std::fprintf(stderr, "fighter-sandbox: the sample fighter did not load\n");
    return 1;
  }
  def.TrailTexture = kTrailTexture;

  CStage stage;
  MakeFloor(&stage);
  SetCurrentStage(&stage);
  auto* fighter = new CChara;
  static_cast<CCharaData&>(*fighter) = def;
  fighter->ResetForBattle(1u << 1, 0, 0);
  fighter->SetOnField(1);
  fighter->CreateAnimInstances();
  // Near the +x wall (the boundary shows within a fixed reach of it), watched from behind
  // and above on its left.
  CVector3 start(kArena.x - 9, -kArena.y, 0);
  fighter->SetPosition(&start);

  const CVector3 eye = start + CVector3(-5, 2.8f, 3.5f) * kU, at = start + CVector3(0.5f, 1, 0) * kU, up(0, 1, 0);
  const CVector3 lightDir(0.3f, -0.8f, -0.5f);
  SetDirectionalLight(1000.0f, &lightDir, 0xFFFFFFFF, 0, 0xFF595959, 0);
  plat::SetClockOverride(SandboxClock);
  g_App.StartFrameTimer(0);
  if (keyboard) std::printf("fighter-sandbox: press a key during the motions to take the fighter\n");

  int saved = 0;
  bool takeOver = false;
  const int phases = int(sizeof kPhases / sizeof kPhases[0]);
  for (int phase = 0; phase < phases; ++phase) {
    const Phase& p = kPhases[phase];
    CharaStatus* s = fighter->GetStatus();
    s->ActionState = p.attack ? 6 : 0;
    s->AttackTrail = p.attack ? 1 : 0;
    fighter->ChangeAnimation(fighter->Motion[p.entry], 0, 1);
    if (p.attack)  // an attack start refills the trail with the weapon where it is
      for (int i = 0; i < fighter->TrailLength; ++i) {
        s->TrailBase[i] = s->TrailBasePoint;
        s->TrailTip[i] = s->TrailTipPoint;
      }
    for (int f = 0; f < kPhaseFrames; ++f) {
      plat::SleepMs(kFrameMs);  // about real speed for whoever watches the window
      g_Clock += kFrameMs;
      g_App.WaitNextFrame();
      PumpMessages();
      if (keyboard) {
        UpdateInput();
        takeOver = takeOver || IsAnyKeyDown();
      }
      // A slow turn on the spot, so every motion is seen from several sides.
      s->Rotation.y = std::fmod(s->Rotation.y + 40.0f * GetFrameSeconds(), 360.0f);
      s->FrameMotion = CVector3(0, -0.2f, 0);  // gravity keeps it on the floor
      fighter->UpdateAnimation();
      CChara* all[1] = {fighter};
      fighter->MoveAndClampToStage(all, 1, &stage);

      if (!BeginFrame()) continue;
      SetCameraLookAt(0, 1, &eye, &at, &up, 0);
      SetPerspective(60, -1, 0.1f, 1000.0f, 0);
      SetViewport(0, 0, 0, 0);
      toolscene::SetSceneShaderGlobals(lightDir, 0.35f);
      CMatrix floorAt;
      floorAt.SetTranslationf(0, -kArena.y - 0.05f, 0);
      SetBlendMode(kBlendOpaque);
      DrawXMesh(&floorAt, kFloorMesh);
      SetBlendMode(kBlendAlpha);
      fighter->Draw(&eye, 1, 0);
      if (fighter->IsTrailActive()) fighter->DrawWeaponTrailRibbon();
      SetBlendMode(kBlendAlpha);
      fighter->DrawShadow(&stage);
      fighter->DrawStageBoundary(&stage);
      SetBlendMode(kBlendOpaque);
      for (const auto& shot : kShots)
        if (shot[0] == phase && shot[1] == f) {
          std::string path = outDir + "/fighter-sandbox-" + std::to_string(++saved) + ".png";
          if (!gfx::SaveScreenshotPng(path.c_str())) std::fprintf(stderr, "fighter-sandbox: %s not saved\n", path.c_str());
        }
      EndFrame();
    }
  }
  fighter->Destroy();
  delete fighter;

  if (takeOver && !g_CloseRequested) Play(def, &stage, lightDir);

  SetCurrentStage(nullptr);
  FreeFloor(&stage);
  def.Unload();
  ReleaseShots();
  ShutdownInput();
  ShutdownSound();
  ShutdownGraphics();
  plat::DestroyMainWindow();
  plat::SetClockOverride(nullptr);
  return saved == 3 ? 0 : 1;
}

}  // namespace

int main() {
  const std::string outDir = std::filesystem::current_path().string();
  char tmpl[] = "/tmp/fighter-sandbox-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::filesystem::current_path(tmpl);
  int result = Run(outDir);
  std::filesystem::current_path(outDir);
  std::error_code ec;
  std::filesystem::remove_all(tmpl, ec);
  return result;
}
