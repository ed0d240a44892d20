// scene-bench: how long a battle frame takes on this machine's GL.
//
//   scene-bench [FRAMES [SHOT]]  (default 300 frames; run under an X display, e.g. a virtual
//                                 one: xvfb-run -a -s "-screen 0 1280x1024x24" scene-bench)
//
// SHOT, when given, names a PNG path prefix: the last frame of each size is saved as
// SHOT-WIDTHxHEIGHT.png, to see what was measured.
//
// Builds a battle scene from the sample-data writers in a scratch folder (a stage of about
// 4,600 triangles, four skinned fighters of 4,500 triangles each, 200 additive billboards,
// a HUD of 30 sprites and 10 texts), draws it through the engine at 640x480 and then at
// 1024x768, and prints per size the median, 95th and 99th percentile and the worst of the
// whole frame and of each phase: the 3D submission (clear, stage and fighters), the
// billboards through the draw queue, the 2D pass, and the present, where the main thread
// waits for the rasteriser. A stall in a few frames shows in the tail of its phase, which
// the frame's median hides.
// Run by hand; the figures depend on the machine and on what else runs on it.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/camera.h"
#include "engine/drawqueue.h"
#include "engine/graphics.h"
#include "engine/meshslots.h"
#include "engine/percentile.h"
#include "engine/renderstate.h"
#include "engine/skinmesh.h"
#include "engine/sprite.h"
#include "engine/textcache.h"
#include "engine/texture_slots.h"
#include "platform/os/window.h"
#include "tools/sampledata/png_writer.h"
#include "tools/sampledata/xfile_writer.h"

namespace fs = std::filesystem;
namespace xm = plat::xm;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFighters = 4;
constexpr int kBillboards = 200;
constexpr int kHudSprites = 30;
constexpr int kHudTexts = 10;

// Texture slots.
constexpr uint16_t kTexParticle = 0, kTexIcon = 1, kTexBar = 2, kTexFrame = 3;

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A picture with some detail so that texturing is not a flat fill.
std::string Picture(uint32_t w, uint32_t h, uint32_t a, uint32_t b, bool roundAlpha) {
  std::vector<uint32_t> px(size_t(w) * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t c = ((x / 8 + y / 8) & 1) ? a : b;
      if (roundAlpha) {
        float dx = (x + 0.5f) / w * 2 - 1, dy = (y + 0.5f) / h * 2 - 1;
        float k = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
        c = (c & 0xFFFFFF) | uint32_t(k * 255) << 24;
      }
      px[size_t(y) * w + x] = c;
    }
  return sampledata::EncodePng(w, h, px.data());
}

// The stage: an inward box for the walls and sky, and a floor of 48 x 48 squares in four
// textured materials (one per quarter).
plat::XFile Stage() {
  sampledata::BoxOptions box;
  box.half[0] = 30, box.half[1] = 15, box.half[2] = 30;
  box.inward = true;
  box.materials = {sampledata::MakeXMaterial(1, 1, 1, 1, "wall.png")};
  plat::XFile f = sampledata::MakeBoxX(box);
  plat::XMesh m;
  m.name = "Floor";
  const int n = 48;
  const float size = 56, y = -0.01f;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      m.positions.push_back({-size / 2 + size * i / n, y + 0.05f * std::sin(i * 0.7f + j * 0.3f),
                             -size / 2 + size * j / n});
      m.texcoords.push_back(float(i) / 4);
      m.texcoords.push_back(float(j) / 4);
    }
  m.normals.push_back({0, 1, 0});
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      uint32_t a = uint32_t(j * (n + 1) + i), b = a + 1, c = a + uint32_t(n + 1), d = c + 1;
      // Clockwise seen from above.
      m.faces.push_back({a, c, d});
      m.faces.push_back({a, d, b});
      m.normalFaces.push_back({0, 0, 0});
      m.normalFaces.push_back({0, 0, 0});
      uint32_t mat = uint32_t((i * 2 / n) + 2 * (j * 2 / n));
      m.faceMaterials.push_back(mat);
      m.faceMaterials.push_back(mat);
    }
  const char* names[4] = {"floor0.png", "floor1.png", "floor2.png", "floor3.png"};
  for (const char* t : names) m.materials.push_back(sampledata::MakeXMaterial(0.9f, 0.9f, 0.9f, 1, t));
  f.frames[0]->meshes.push_back(std::move(m));
  return f;
}

// The rigged figure of the sample data with every triangle cut into 25 (about 4,500
// triangles), skin weights and texture coordinates interpolated, one flat normal per
// original face, and a texture.
plat::XFile Fighter() {
  std::vector<sampledata::FigureAnimation> anims = {{"idle", 1.5f, 30}, {"swing", 0.8f, 70}};
  plat::XFile f = sampledata::MakeRiggedFigureX(sampledata::HumanoidFigureBones(), anims, 0.25f);
  plat::XMesh& src = f.frames[0]->meshes[0];
  const size_t bones = src.skin.size();
  // Weight of every bone per source vertex.
  std::vector<std::vector<float>> w(src.positions.size(), std::vector<float>(bones, 0));
  for (size_t b = 0; b < bones; ++b)
    for (size_t k = 0; k < src.skin[b].vertices.size(); ++k)
      w[src.skin[b].vertices[k]][b] = src.skin[b].weights[k];
  plat::XMesh out;
  out.name = src.name;
  out.hasSkinHeader = true;
  out.maxVertexInfluences = src.maxVertexInfluences;
  out.maxFaceInfluences = src.maxFaceInfluences;
  out.boneCount = src.boneCount;
  out.skin.resize(bones);
  for (size_t b = 0; b < bones; ++b) {
    out.skin[b].bone = src.skin[b].bone;
    out.skin[b].offset = src.skin[b].offset;
  }
  const int n = 5;
  for (const auto& face : src.faces) {
    uint32_t c[3] = {face[0], face[1], face[2]};
    xm::Vec3 p[3] = {src.positions[c[0]], src.positions[c[1]], src.positions[c[2]]};
    xm::Vec3 e1 = p[1] - p[0], e2 = p[2] - p[0];
    xm::Vec3 nrm{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    float len = std::sqrt(nrm.x * nrm.x + nrm.y * nrm.y + nrm.z * nrm.z);
    if (len > 0) nrm = nrm * (1.0f / len);
    uint32_t normalIndex = uint32_t(out.normals.size());
    out.normals.push_back(nrm);
    std::vector<uint32_t> grid;  // (n + 1)(n + 2) / 2 vertices, row r has n + 1 - r
    uint32_t base = uint32_t(out.positions.size());
    for (int r = 0; r <= n; ++r)
      for (int s = 0; s <= n - r; ++s) {
        float b1 = float(s) / n, b2 = float(r) / n, b0 = 1 - b1 - b2;
        out.positions.push_back(p[0] * b0 + p[1] * b1 + p[2] * b2);
        for (int t = 0; t < 2; ++t)
          out.texcoords.push_back(src.texcoords[c[0] * 2 + t] * b0 + src.texcoords[c[1] * 2 + t] * b1 +
                                  src.texcoords[c[2] * 2 + t] * b2);
        uint32_t v = uint32_t(out.positions.size() - 1);
        for (size_t b = 0; b < bones; ++b) {
          float wb = w[c[0]][b] * b0 + w[c[1]][b] * b1 + w[c[2]][b] * b2;
          if (wb > 0) {
            out.skin[b].vertices.push_back(v);
            out.skin[b].weights.push_back(wb);
          }
        }
      }
    auto at = [&](int r, int s) {
      // Index of (r, s) in the rows above.
      int before = 0;
      for (int k = 0; k < r; ++k) before += n + 1 - k;
      return base + uint32_t(before + s);
    };
    for (int r = 0; r < n; ++r)
      for (int s = 0; s < n - r; ++s) {
        out.faces.push_back({at(r, s), at(r, s + 1), at(r + 1, s)});
        out.normalFaces.push_back({normalIndex, normalIndex, normalIndex});
        if (s < n - r - 1) {
          out.faces.push_back({at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)});
          out.normalFaces.push_back({normalIndex, normalIndex, normalIndex});
        }
      }
  }
  out.materials = {sampledata::MakeXMaterial(0.8f, 0.8f, 0.8f, 1, "fighter.png")};
  out.materials[0].power = 16;
  out.materials[0].specular[0] = out.materials[0].specular[1] = out.materials[0].specular[2] = 0.3f;
  out.faceMaterials.assign(out.faces.size(), 0);
  src = std::move(out);
  return f;
}

void WriteScene(const fs::path& dir, size_t* stageTriangles, size_t* fighterTriangles) {
  WriteFile(dir / "wall.png", Picture(256, 256, 0xFF6080A0, 0xFF506890, false));
  WriteFile(dir / "floor0.png", Picture(256, 256, 0xFF808070, 0xFF707060, false));
  WriteFile(dir / "floor1.png", Picture(256, 256, 0xFF708070, 0xFF607060, false));
  WriteFile(dir / "floor2.png", Picture(256, 256, 0xFF807080, 0xFF706070, false));
  WriteFile(dir / "floor3.png", Picture(256, 256, 0xFF707080, 0xFF606070, false));
  WriteFile(dir / "fighter.png", Picture(128, 128, 0xFFC08060, 0xFF904030, false));
  WriteFile(dir / "particle.png", Picture(32, 32, 0xFFFFC060, 0xFFFF8020, true));
  WriteFile(dir / "icon.png", Picture(64, 64, 0xFFE0E0E0, 0xFF404040, true));
  WriteFile(dir / "bar.png", Picture(256, 32, 0xFFE04020, 0xFFF0C020, false));
  WriteFile(dir / "frame.png", Picture(128, 64, 0xC0202020, 0xC0303030, false));
  plat::XFile stage = Stage();
  plat::XFile fighter = Fighter();
  *stageTriangles = 0;
  for (auto& m : stage.frames[0]->meshes)
    for (auto& f : m.faces) *stageTriangles += f.size() - 2;
  *fighterTriangles = fighter.frames[0]->meshes[0].faces.size();
  WriteFile(dir / "stage.x", sampledata::WriteXBinary(stage));
  WriteFile(dir / "fighter.x", sampledata::WriteXBinary(fighter));
}

// The phases of a frame, timed apart so that a stall shows where it happens.
enum Phase { kPhase3D, kPhaseQueued, kPhase2D, kPhasePresent, kPhaseFrame, kPhases };
const char* const kPhaseNames[kPhases] = {"3D submission", "billboards and effects", "2D", "present", "frame"};

struct Figures {
  std::vector<double> ms[kPhases];
};

bool Run(const fs::path& dir, int width, int height, int frames, const char* shot, Figures* out) {
  CApplication app;
  if (!app.CreateMainWindow(nullptr, "scene-bench", width, height, 0, plat::DefaultWindowProc)) {
    std::fprintf(stderr, "scene-bench: no window\n");
    return false;
  }
  // The window made the program folder current.
  fs::current_path(dir);
  if (!InitGraphics(&app, 8, 2, 2)) {
    std::fprintf(stderr, "scene-bench: no device\n");
    plat::DestroyMainWindow();
    return false;
  }
  bool ok = LoadXMeshFromFile("stage.x", 0) && LoadSkinMeshFromFile("fighter.x", 0) &&
            LoadTextureFromFile("particle.png", kTexParticle) && LoadTextureFromFile("icon.png", kTexIcon) &&
            LoadTextureFromFile("bar.png", kTexBar) && LoadTextureFromFile("frame.png", kTexFrame) &&
            CreateTextCache(512, 512, "黑体", 22);
  int instances[kFighters];
  for (int i = 0; ok && i < kFighters; ++i) {
    instances[i] = CreateSkinInstance(0);
    ok = instances[i] >= 0;
    if (ok) GetSkinMesh(0)->ChangeAnimation(uint32_t(instances[i]), uint32_t(i & 1));
  }
  if (!ok) {
    std::fprintf(stderr, "scene-bench: the scene did not load\n");
    ShutdownGraphics();
    plat::DestroyMainWindow();
    return false;
  }
  SetPerspective(45, -1, 0.5f, 200, 0);
  SetDirectionalLight(0, nullptr, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF202020, 0);
  SetFog(0xFF8090A0, 30, 80);
  std::vector<double>* ms = out->ms;
  const double dt = 1.0 / 60;
  plat::Message msg;
  for (int f = 0; f < frames + 10; ++f) {
    while (plat::PeekWindowMessage(&msg)) plat::DispatchWindowMessage(msg);
    Clock::time_point t0 = Clock::now();
    Clock::time_point t3d, tQueued, t2d;
    float time = float(f) * float(dt);
    CVector3 eye(14 * std::sin(time * 0.2f), 5, -14 * std::cos(time * 0.2f)), at(0, 1.2f, 0), up(0, 1, 0);
    SetCameraLookAt(0, 1, &eye, &at, &up, 0);
    BeginFrame();
    Begin3D();
    SetBlendMode(kBlendOpaque);
    CMatrix id;
    id.SetIdentity();
    DrawXMesh(&id, 0);
    for (int i = 0; i < kFighters; ++i) {
      CMatrix place, turn;
      turn.SetRotationY(float(i) * 90.0f + 45.0f);
      place.SetTranslationf(i % 2 ? 1.5f : -1.5f, 0, i / 2 ? 1.5f : -1.5f);
      CMatrix world = turn * place;
      DrawSkinMesh(&world, uint32_t(instances[i]), dt, 0);
    }
    t3d = Clock::now();
    // Sparks around the fighters, turned to the camera.
    const CMatrix* facing = GetCurrentCamera()->GetBillboardMatrix();
    for (int b = 0; b < kBillboards; ++b) {
      float a = float(b) * 0.61f + time, r = 1.0f + float(b % 17) * 0.15f;
      CMatrix scale, world;
      scale.SetScalingUniform(0.1f + 0.03f * float(b % 7));
      world = scale * *facing;
      world.m[3][0] = r * std::cos(a);
      world.m[3][1] = 0.5f + float(b % 23) * 0.1f;
      world.m[3][2] = r * std::sin(a);
      QueueBillboard(&world, 0, nullptr, 0xFFFFFFFF, kBlendAdd, kTexParticle);
    }
    FlushDrawQueue();
    tQueued = Clock::now();
    Begin2D();
    SetBlendMode(kBlendAlpha);
    for (int s = 0; s < kHudSprites; ++s) {
      float x = float(16 + (s % 10) * 40 * width / 640), y = float(s < 10 ? 16 : s < 20 ? 60 : height - 80);
      uint16_t slot = s < 10 ? kTexIcon : s < 20 ? kTexBar : kTexFrame;
      RECT part{0, 0, slot == kTexBar ? 36 : 32, 32};
      DrawSprite(x, y, &part, 0xFFFFFFFF, 0, slot);
    }
    CTextCache* text = GetTextCache();
    for (int t = 0; t < kHudTexts; ++t)
      text->DrawTextOutlined(float(20 + (t % 5) * 110), float(height / 2 + (t / 5) * 40), 0xFFFFFFFF, 0xFF000000,
                             1.0f, 1.0f, 0, "P%d %05d", t + 1, (t * 1234 + f / 30) % 100000);
    t2d = Clock::now();
    if (shot && f == frames + 9) {
      std::string path = std::string(shot) + "-" + std::to_string(width) + "x" + std::to_string(height) + ".png";
      plat::gfx::SaveScreenshotPng(path.c_str());
    }
    EndFrame();
    Clock::time_point t2 = Clock::now();
    if (f < 10) continue;  // the first frames build programs and warm caches
    auto between = [](Clock::time_point a, Clock::time_point b) {
      return std::chrono::duration<double, std::milli>(b - a).count();
    };
    ms[kPhase3D].push_back(between(t0, t3d));
    ms[kPhaseQueued].push_back(between(t3d, tQueued));
    ms[kPhase2D].push_back(between(tQueued, t2d));
    ms[kPhasePresent].push_back(between(t2d, t2));
    ms[kPhaseFrame].push_back(between(t0, t2));
  }
  ShutdownGraphics();
  plat::DestroyMainWindow();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::atoi(argv[1]) : 300;
  const char* shot = nullptr;
  if (argc > 2) shot = argv[2];
  if (frames < 1 || frames > 100000 || argc > 3) {
    std::fprintf(stderr, "usage: scene-bench [FRAMES [SHOT]]\n");
    return 2;
  }
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "scene-bench: needs an X display (xvfb-run -a -s \"-screen 0 1280x1024x24\" ...)\n");
    return 2;
  }
  std::error_code ec;
  fs::path dir = fs::temp_directory_path() / ("scene-bench-" + std::to_string(getpid()));
  fs::create_directories(dir, ec);
  size_t stageTriangles = 0, fighterTriangles = 0;
  WriteScene(dir, &stageTriangles, &fighterTriangles);
  std::printf("scene: stage %zu triangles, %d fighters of %zu, %d billboards, %d sprites, %d texts; %d frames\n",
              stageTriangles, kFighters, fighterTriangles, kBillboards, kHudSprites, kHudTexts, frames);
  // The shot path as given, before the runs change the current folder.
  std::string abs = shot ? fs::absolute(shot).string() : std::string();
  const int sizes[2][2] = {{640, 480}, {1024, 768}};
  int status = 0;
  for (const auto& s : sizes) {
    Figures fig{};
    if (!Run(dir, s[0], s[1], frames, shot ? abs.c_str() : nullptr, &fig)) {
      status = 1;
      break;
    }
    std::printf("%dx%d (ms)                median      p95      p99    worst\n", s[0], s[1]);
    for (int p = 0; p < kPhases; ++p)
      std::printf("  %-24s %8.2f %8.2f %8.2f %8.2f\n", kPhaseNames[p], Percentile(fig.ms[p], 0.5),
                  Percentile(fig.ms[p], 0.95), Percentile(fig.ms[p], 0.99), Percentile(fig.ms[p], 1.0));
    std::fflush(stdout);
  }
  fs::remove_all(dir, ec);
  return status;
}
