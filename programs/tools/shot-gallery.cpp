// shot-gallery: one shot of every kind that draws itself, side by side in a small box arena,
// drawn by the game's own shot drawing and saved as "shot-gallery.png" in the folder it was
// started from. Left to right: a mesh shot, a glowing shot with its trail, a beam, a spinning
// mesh with its trail, a held mesh, the two skinned models, a mesh with a trail and a placed
// object. Trails point up, so each shot seems to fall. A second picture,
// "shot-gallery-split.png", shows a screen split in two with the threat arrows and radar
// marks of the lower player. Its files are written to a temporary folder that is removed again.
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
#include "engine/skinmesh.h"
#include "engine/texture_slots.h"
#include "game/battle/camera_rig.h"
#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/gfx.h"
#include "platform/os/os.h"
#include "platform/os/window.h"
#include "programs/tools/tool_scene.h"
#include "tools/sampledata/console_sheet.h"
#include "tools/sampledata/dds_writer.h"
#include "tools/sampledata/effect_file.h"
#include "tools/sampledata/pack_writer.h"
#include "tools/sampledata/xfile_writer.h"

namespace {

namespace gfx = plat::gfx;

constexpr int kWidth = 640, kHeight = 480;
constexpr uint16_t kConsoleSheet = 19, kWallMesh = 30, kFloorMesh = 31;
const CVector3 kArena(60, 12, 40);
// The camera looks along +z at the row of shots 40 units ahead: one shot every 64 pixels.
const CVector3 kEye(0, 2, -40), kLookAt(0, 0, 0), kUp(0, 1, 0);
constexpr float kColumnUnits = 6.16f;

void Save(const std::string& gamePath, const std::string& bytes) {
  std::string p = gamePath;
  for (char& c : p)
    if (c == '\\') c = '/';
  std::filesystem::path fp(p);
  if (fp.has_parent_path()) std::filesystem::create_directories(fp.parent_path());
  std::ofstream(fp, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// A box of one colour; `shiftZ` moves it along z (the beam runs from its root along local -z).
bool MakeMesh(uint16_t slot, float hx, float hy, float hz, float r, float g, float b, float shiftZ = 0.0f) {
  sampledata::BoxOptions box;
  box.half[0] = hx, box.half[1] = hy, box.half[2] = hz;
  box.materials = {sampledata::MakeXMaterial(r, g, b), sampledata::MakeXMaterial(r * 0.7f, g * 0.7f, b * 0.7f)};
  plat::XFile x = sampledata::MakeBoxX(box);
  for (auto& frame : x.frames)
    for (auto& mesh : frame->meshes)
      for (auto& p : mesh.positions) p.z += shiftZ;
  std::string path = "Mesh\\Shot" + std::to_string(slot) + ".x";
  Save(path, sampledata::WriteXText(x));
  return LoadXMeshFromFile(path.c_str(), slot);
}

// A glowing disc (heads) or a streak bright along its middle (trails), in one colour.
bool MakeTexture(uint16_t slot, uint32_t rgb, bool disc) {
  std::vector<uint32_t> px(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      float dx = (x - 15.5f) / 16.0f, dy = (y - 15.5f) / 16.0f;
      float a = disc ? 1.0f - std::sqrt(dx * dx + dy * dy) : 1.0f - std::fabs(dx) * 0.6f;
      if (a < 0) a = 0;
      px[y * 32 + x] = uint32_t(a * 255.0f) << 24 | rgb;
    }
  std::string path = "Tex\\Shot" + std::to_string(slot) + ".dds";
  Save(path, sampledata::EncodeDds(32, 32, sampledata::DdsFormat::kA8R8G8B8, px.data()));
  return LoadTextureFromFile(path.c_str(), slot);
}

bool MakeArena() {
  sampledata::BoxOptions wall;
  wall.inward = true;
  wall.half[0] = kArena.x, wall.half[1] = kArena.y, wall.half[2] = kArena.z;
  const plat::XMaterial side = sampledata::MakeXMaterial(0.25f, 0.3f, 0.45f);
  const plat::XMaterial clear = sampledata::MakeXMaterial(0, 0, 0, 0);
  wall.materials = {side, side, clear, clear, side, side};
  Save("Mesh\\Wall.x", sampledata::WriteXText(sampledata::MakeBoxX(wall)));
  sampledata::BoxOptions floor;
  floor.half[0] = kArena.x, floor.half[1] = 0.05f, floor.half[2] = kArena.z;
  floor.materials = {sampledata::MakeXMaterial(0.4f, 0.4f, 0.4f)};
  Save("Mesh\\Floor.x", sampledata::WriteXText(sampledata::MakeBoxX(floor)));
  return LoadXMeshFromFile("Mesh\\Wall.x", kWallMesh) && LoadXMeshFromFile("Mesh\\Floor.x", kFloorMesh);
}

bool MakeModels() {
  std::vector<sampledata::FigureAnimation> sets;
  for (int i = 0; i < 5; ++i) sets.push_back({"Set" + std::to_string(i), 1.0f + 0.1f * i, 10.0f});
  Save("Mesh\\Creature.x", sampledata::WriteXText(sampledata::MakeRiggedFigureX(sampledata::HumanoidFigureBones(), sets)));
  for (uint16_t slot = 0; slot < 2; ++slot) {
    if (!LoadSkinMeshFromFile("Mesh\\Creature.x", slot)) return false;
    GetSkinMesh(slot)->CreateAttachPoints(9);
  }
  return true;
}

CVector3 Column(int i, float y = 0.0f) { return CVector3((float(i) - 4.0f) * kColumnUnits, y, 0.0f); }

// A trail falling from above onto `head`: its points run up from the head one unit apart.
void LayTrail(CShot* s, const CVector3& head) {
  const CVector3 down(0, -1, 0);
  s->Position = head;
  s->Velocity = down;
  for (uint8_t k = 0; k < s->TraceCount && s->TracePoints && s->TraceAngles; ++k) {
    s->TracePoints[k] = head + CVector3(0, 1.2f * k, 0);
    s->TraceAngles[k] = ShotTraceAngles(down);
  }
}

CShot* Spawn(uint8_t id, const CVector3& at, CChara* owner = nullptr) {
  CVector3 dir(0, 0, -1);
  return SpawnShot(&at, &dir, 0.0f, id, owner, nullptr, -1);
}

void DrawArena() {
  SetBlendMode(kBlendOpaque);
  CMatrix at;
  at.SetIdentity();
  DrawXMesh(&at, kWallMesh);
  at.SetTranslationf(0, -kArena.y + 6.0f, 0);
  DrawXMesh(&at, kFloorMesh);
}

void DrawScene(const CVector3& lightDir) {
  SetCameraLookAt(0, 1, &kEye, &kLookAt, &kUp, 0);
  SetPerspective(60, -1, 0.1f, 1000.0f, 0);
  toolscene::SetSceneShaderGlobals(lightDir, 0.4f);
  Begin3D();
  DrawArena();
  SetBlendMode(kBlendAlpha);
  DrawShots();
  FlushDrawQueue();
  SetBlendMode(kBlendAlpha);
}

int Run(const std::string& outDir) {
  plat::SetMessageBoxHook([](const char* text, const char*) { std::fprintf(stderr, "%s\n", text); });
  if (!g_App.CreateMainWindow(nullptr, "shot-gallery", kWidth, kHeight, 101, plat::DefaultWindowProc)) return 1;
  if (!InitGraphics(&g_App, 0, 0, 0)) return 1;
  bool ok = toolscene::LoadEffectFile() && InitEffects() && InitShots() && MakeArena() && MakeModels();
  // The meshes and pictures the rows of the drawn shots name, each of its own colour.
  ok = ok && MakeMesh(9, 1.2f, 1.2f, 1.2f, 1.0f, 0.15f, 0.15f);          // kind 0: red
  ok = ok && MakeMesh(1, 0.5f, 0.5f, 0.5f, 0.2f, 1.0f, 0.2f, -0.5f);     // beam: green
  ok = ok && MakeMesh(2, 1.0f, 1.0f, 1.0f, 0.2f, 0.3f, 1.0f);            // spinner: blue
  ok = ok && MakeMesh(8, 1.0f, 1.6f, 1.0f, 1.0f, 0.55f, 0.1f);           // held: orange
  ok = ok && MakeMesh(14, 1.0f, 1.0f, 1.0f, 0.1f, 0.9f, 0.9f);           // kind 9: cyan
  ok = ok && MakeMesh(12, 1.5f, 1.5f, 1.5f, 0.7f, 0.2f, 0.9f);           // placed: purple
  ok = ok && MakeTexture(21, 0xFFFFA0, true) && MakeTexture(22, 0xFF40FF, false);  // glow: head, magenta trail
  ok = ok && MakeTexture(23, 0xFFD020, false) && MakeTexture(131, 0x40FF40, false);
  if (ok) Save("Tex\\Console.dds", sampledata::ConsoleSheetDds());
  sampledata::ReleaseLabelFonts();
  if (!ok || !LoadTextureFromFile("Tex\\Console.dds", kConsoleSheet)) {
    std::fprintf(stderr, "shot-gallery: the set-up failed\n");
    return 1;
  }

  // A holder for the held shot and the skinned models (which need an owner's instance).
  auto* holder = new CChara;
  holder->Status.Position = Column(4, -1.0f);
  holder->Height = 2.0f;
  std::vector<CShot*> shots;
  auto keep = [&](CShot* s) {
    if (s) shots.push_back(s);
    return s;
  };
  if (CShot* s = keep(Spawn(62, Column(0)))) s->Velocity = CVector3(1, 0, 0);
  if (CShot* s = keep(Spawn(1, Column(1)))) LayTrail(s, Column(1, -2.0f));
  if (CShot* s = keep(Spawn(4, Column(2, -4.0f)))) s->Step = CVector3(0, 9, 0);
  if (CShot* s = keep(Spawn(7, Column(3)))) {
    LayTrail(s, Column(3, -2.0f));
    s->Type.Radius = 1.0f;     // a trail wide enough to see from afar
    s->Type.Lifetime = 0.06f;  // part of a turn into its spin
  }
  keep(Spawn(61, Column(4), holder));
  if (CShot* s = keep(Spawn(60, Column(5, -3.0f), holder))) s->Position = Column(5, -3.0f);
  if (CShot* s = keep(Spawn(73, Column(6, -3.0f), holder))) {
    s->Position = Column(6, -3.0f);
    s->Velocity = CVector3(0, 0, -1);
  }
  if (CShot* s = keep(Spawn(74, Column(7)))) {
    LayTrail(s, Column(7, -2.0f));
    s->Type.Radius = 1.0f;
  }
  keep(Spawn(110, Column(8)));
  if (shots.size() != 9) {
    std::fprintf(stderr, "shot-gallery: %zu of 9 shots were made\n", shots.size());
    return 1;
  }

  const CVector3 lightDir(0.3f, -0.6f, 0.7f);
  SetDirectionalLight(1000.0f, &lightDir, 0xFFFFFFFF, 0, 0xFF666666, 0);
  int saved = 0;
  if (BeginFrame()) {
    SetViewport(0, 0, 0, 0);
    DrawScene(lightDir);
    std::string path = outDir + "/shot-gallery.png";
    if (gfx::SaveScreenshotPng(path.c_str())) ++saved;
    EndFrame();
  }

  // The split screen: player 2 below, a shot coming at it from its right-hand side of the
  // world (its left arrow) and a placed object on its radar.
  ClearShots();
  auto* player2 = new CChara;
  player2->Height = 2.0f;
  player2->Status.Position = CVector3(0, 0, 0);
  CVector3 from(100, 1, 0), toward(-1, 0, 0);
  CShot* threat = SpawnShot(&from, &toward, 0.0f, 0, holder, nullptr, -1);
  if (threat) {
    threat->Velocity = toward;
    threat->Type.Speed = 180.0f;
  }
  CVector3 placedAt(-200, 0, 300);
  keep(SpawnShot(&placedAt, &toward, 0.0f, 110, nullptr, nullptr, -1));
  CameraRig rig{};
  if (BeginFrame()) {
    for (int half = 0; half < 2; ++half) {
      SetViewport(0, uint32_t(half * kHeight / 2), kWidth, kHeight / 2);
      DrawScene(lightDir);
    }
    SetViewport(0, 0, 0, 0);
    Begin2D();
    SetBlendMode(kBlendAlpha);
    DrawThreatArrows(&rig, 0, kHeight / 2, kWidth, kHeight, player2, nullptr, 0, 0);
    DrawShotRadarMarks(player2, 560.0f, 360.0f, 1.0f);
    std::string path = outDir + "/shot-gallery-split.png";
    if (gfx::SaveScreenshotPng(path.c_str())) ++saved;
    EndFrame();
  }

  ClearShots();
  delete player2;
  delete holder;
  ReleaseShots();
  ShutdownEffects();
  ShutdownGraphics();
  plat::DestroyMainWindow();
  return saved == 2 ? 0 : 1;
}

}  // namespace

int main() {
  const std::string outDir = std::filesystem::current_path().string();
  char tmpl[] = "/tmp/shot-gallery-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::filesystem::current_path(tmpl);
  int result = Run(outDir);
  std::filesystem::current_path(outDir);
  std::error_code ec;
  std::filesystem::remove_all(tmpl, ec);
  return result;
}
