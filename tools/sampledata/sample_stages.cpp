#include "tools/sampledata/sample_stages.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/dmfmodel.h"
#include "tools/sampledata/dmf_writer.h"
#include "tools/sampledata/efc_writer.h"
#include "tools/sampledata/png_writer.h"
#include "tools/sampledata/sample_fighter.h"
#include "tools/sampledata/xfile_writer.h"

namespace sampledata {

const char* const kSampleStageObstacleMesh = "Model\\Stage\\Stage_Obstacle_01.x";
const char* const kSampleStageEffectTexture = "Effect\\Efc_smoke_01.dds";

namespace {

using plat::xm::Vec3;

// The battle draws the arena's box (its walls at the half-extents) translucently over the
// stage; a stage wall in the same plane would fight it for the depth buffer, so the stages'
// own walls, and their floors with them, reach this far beyond the half-extents (half a
// figure unit: far arenas need the room in the depth buffer).
constexpr float kWallClearance = 0.5f * kSampleWorldScale;

// Lengths below are written for a figure two units tall; kU makes them the world's.
constexpr float kU = kSampleWorldScale;
// A battle scatters up to 30 placed shots, each 65 inside the walls and 65 from every other
// one and from the four fighters; an arena whose narrower side would not hold them comfortably
// grows further, keeping its proportions.
constexpr float kScatterHalfExtent = 300.0f;

// ---- pictures ----------------------------------------------------------------------------

// Stages draw with lighting off, so their colours come from textures.
std::string Checker(uint32_t a, uint32_t b, int cells) {
  const int n = 64;
  std::vector<uint32_t> px(n * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) px[y * n + x] = ((x * cells / n + y * cells / n) & 1) ? a : b;
  return EncodePng(n, n, px.data());
}

std::string Stripes(uint32_t a, uint32_t b) {
  const int n = 64;
  std::vector<uint32_t> px(n * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) px[y * n + x] = ((x + y) / 8 & 1) ? a : b;
  return EncodePng(n, n, px.data());
}

uint32_t Argb(int a, int r, int g, int b) {
  auto c = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
  return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// 256 x 256: the core (0, 128)-(64, 192), the flares (64..255, 128)-(.., 192) and the glow
// (0, 192)-(64, 254), each a soft disc; the rest is transparent.
std::string SunTexture() {
  const int n = 256;
  std::vector<uint32_t> px(n * n, 0);
  auto disc = [&](int l, int t, int r, int b, int cr, int cg, int cb, float edge, bool ring) {
    float cx = (l + r) / 2.0f, cy = (t + b) / 2.0f, rad = (r - l) / 2.0f;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) {
        float d = std::sqrt((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy)) / rad;
        float a = d >= 1 ? 0 : ring ? std::exp(-std::pow((d - 0.75f) / 0.15f, 2.0f)) : std::pow(1 - d, edge);
        px[y * n + x] = Argb(int(a * 255), cr, cg, cb);
      }
  };
  disc(0, 128, 64, 192, 255, 255, 230, 0.35f, false);   // core
  disc(64, 128, 128, 192, 255, 170, 60, 1.0f, false);   // flare: orange
  disc(128, 128, 192, 192, 110, 255, 140, 1.0f, true);  // flare: green ring
  disc(192, 128, 255, 192, 120, 150, 255, 1.5f, false); // flare: blue
  disc(0, 192, 64, 254, 255, 240, 200, 2.0f, false);    // glow
  return EncodePng(n, n, px.data());
}

// ---- .x models ---------------------------------------------------------------------------

// Quads added with their front towards `normal` (the engine's clockwise front faces).
struct MeshBuilder {
  plat::XMesh mesh;

  void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, uint32_t material, float repeat = 1) {
    if (plat::xm::Dot(plat::xm::Cross(b - a, c - b), normal) < 0) std::swap(b, d);
    uint32_t base = uint32_t(mesh.positions.size());
    const float uv[4][2] = {{0, 0}, {repeat, 0}, {repeat, repeat}, {0, repeat}};
    for (int k = 0; k < 4; ++k) {
      mesh.texcoords.push_back(uv[k][0]);
      mesh.texcoords.push_back(uv[k][1]);
    }
    mesh.positions.insert(mesh.positions.end(), {a, b, c, d});
    uint32_t nIndex = uint32_t(mesh.normals.size());
    mesh.normals.push_back(plat::xm::Normalize(normal));
    mesh.faces.push_back({base, base + 1, base + 2});
    mesh.faces.push_back({base, base + 2, base + 3});
    mesh.normalFaces.push_back({nIndex, nIndex, nIndex});
    mesh.normalFaces.push_back({nIndex, nIndex, nIndex});
    mesh.faceMaterials.push_back(material);
    mesh.faceMaterials.push_back(material);
  }

  // An axis-aligned box seen from outside.
  void Box(Vec3 lo, Vec3 hi, uint32_t material) {
    Vec3 c[8];
    for (int i = 0; i < 8; ++i) c[i] = {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
    Quad(c[1], c[3], c[7], c[5], {1, 0, 0}, material);
    Quad(c[0], c[2], c[6], c[4], {-1, 0, 0}, material);
    Quad(c[2], c[3], c[7], c[6], {0, 1, 0}, material);
    Quad(c[0], c[1], c[5], c[4], {0, -1, 0}, material);
    Quad(c[4], c[5], c[7], c[6], {0, 0, 1}, material);
    Quad(c[0], c[1], c[3], c[2], {0, 0, -1}, material);
  }

  // The floor at -hy facing up and four walls of the given height facing inwards.
  void Room(float hx, float hy, float hz, float wallHeight, uint32_t floorMaterial, uint32_t wallMaterial,
            float repeat) {
    float y0 = -hy, y1 = -hy + wallHeight;
    Quad({-hx, y0, -hz}, {-hx, y0, hz}, {hx, y0, hz}, {hx, y0, -hz}, {0, 1, 0}, floorMaterial, repeat);
    Quad({-hx, y0, -hz}, {-hx, y1, -hz}, {-hx, y1, hz}, {-hx, y0, hz}, {1, 0, 0}, wallMaterial, repeat);
    Quad({hx, y0, -hz}, {hx, y1, -hz}, {hx, y1, hz}, {hx, y0, hz}, {-1, 0, 0}, wallMaterial, repeat);
    Quad({-hx, y0, -hz}, {-hx, y1, -hz}, {hx, y1, -hz}, {hx, y0, -hz}, {0, 0, 1}, wallMaterial, repeat);
    Quad({-hx, y0, hz}, {-hx, y1, hz}, {hx, y1, hz}, {hx, y0, hz}, {0, 0, -1}, wallMaterial, repeat);
  }

  std::string Write(const std::vector<plat::XMaterial>& materials) {
    plat::XFile file;
    auto frame = std::make_unique<plat::XFrame>();
    frame->name = "Stage";
    mesh.name = "StageMesh";
    mesh.materials = materials;
    frame->meshes.push_back(mesh);
    file.frames.push_back(std::move(frame));
    return WriteXText(file);
  }
};

plat::XMaterial Textured(const std::string& texture) { return MakeXMaterial(1, 1, 1, 1, texture.c_str()); }

// ---- effects and dmf scenes --------------------------------------------------------------

const char* const kEmberEffect = "Effect\\Stage_Ember.efc";
const char* const kSunTexture = "Texture\\Stage\\Stage_Sun.png";

// A spark that rises and fades over a second, on the preloaded smoke texture.
std::string EmberEffect() {
  EfcSource src;
  EfcElementSource e = MakeEfcElement(kSampleStageEffectTexture + 7, 0.0f, 1.0f);  // name without "Effect\"
  e.record.blendMode = 2;
  EffectKeyframe k0 = MakeEfcKeyframe(0), k1 = MakeEfcKeyframe(1);
  k0.red = 255, k0.green = 180, k0.blue = 80;
  k1.red = 255, k1.green = 80, k1.blue = 20, k1.alpha = 0;
  k1.position = CVector3(0, 4 * kU, 0);
  k1.scale = CVector3(2 * kU, 2 * kU, 2 * kU);
  e.keyframes = {k0, k1};
  src.elements.push_back(e);
  return WriteEfc(src);
}

DmfVertex ColourVertex(float x, float y, float z, float r, float g, float b) {
  DmfVertex v{};
  v.position = CVector3(x, y, z);
  v.normal = CVector3(0, 1, 0);
  v.colour[0] = r, v.colour[1] = g, v.colour[2] = b, v.colour[3] = 1;
  return v;
}

// A dmf arena: a floor in two tones and low walls as vertex colours, with a lamp (a
// texture on a keyframed track), a crystal mesh and an ember emitter in its object list.
std::string DmfArena(float hx, float hy, float hz, const float floorA[3], const float floorB[3],
                     const std::string& lamp, const std::string& crystal) {
  DmfModelData d;
  d.vertexFormat = kDmfPosition | kDmfNormal | kDmfColour;
  DmfMaterial m{};
  m.diffuse[0] = m.diffuse[1] = m.diffuse[2] = m.diffuse[3] = 1;
  // Floor tiles: a 6 x 6 checkerboard, clockwise seen from above.
  const int n = 6;
  const float wx = hx + kWallClearance, wz = hz + kWallClearance;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      float x0 = -wx + 2 * wx * i / n, x1 = -wx + 2 * wx * (i + 1) / n;
      float z0 = -wz + 2 * wz * j / n, z1 = -wz + 2 * wz * (j + 1) / n;
      const float* c = (i + j) & 1 ? floorA : floorB;
      int32_t base = int32_t(d.vertices.size());
      d.vertices.push_back(ColourVertex(x0, -hy, z0, c[0], c[1], c[2]));
      d.vertices.push_back(ColourVertex(x0, -hy, z1, c[0], c[1], c[2]));
      d.vertices.push_back(ColourVertex(x1, -hy, z1, c[0], c[1], c[2]));
      d.vertices.push_back(ColourVertex(x1, -hy, z0, c[0], c[1], c[2]));
      m.faces.push_back({{base, base + 1, base + 2}});
      m.faces.push_back({{base, base + 2, base + 3}});
    }
  // Walls 4 figure units high, darker at the foot; each quad clockwise seen from inside.
  const float wall[4][2][3] = {{{-wx, 0, -wz}, {-wx, 0, wz}},
                               {{-wx, 0, wz}, {wx, 0, wz}},
                               {{wx, 0, wz}, {wx, 0, -wz}},
                               {{wx, 0, -wz}, {-wx, 0, -wz}}};
  for (auto& w : wall) {
    int32_t base = int32_t(d.vertices.size());
    d.vertices.push_back(ColourVertex(w[0][0], -hy, w[0][2], 0.3f, 0.3f, 0.35f));
    d.vertices.push_back(ColourVertex(w[0][0], -hy + 4 * kU, w[0][2], 0.7f, 0.7f, 0.8f));
    d.vertices.push_back(ColourVertex(w[1][0], -hy + 4 * kU, w[1][2], 0.7f, 0.7f, 0.8f));
    d.vertices.push_back(ColourVertex(w[1][0], -hy, w[1][2], 0.3f, 0.3f, 0.35f));
    m.faces.push_back({{base, base + 1, base + 2}});
    m.faces.push_back({{base, base + 2, base + 3}});
  }
  d.materials = {m};
  d.keyRate = 10;

  auto placement = [](CVector3 p) {
    DmfPlacement pl{};
    pl.position = p;
    pl.scale = CVector3(1, 1, 1);
    pl.colour[0] = pl.colour[1] = pl.colour[2] = pl.colour[3] = 1;
    return pl;
  };
  DmfObjectList lampList;
  lampList.name = lamp;
  DmfPlacement lampTrack = placement(CVector3(0, -hy + 6 * kU, 0));
  lampTrack.billboard = 2;
  lampTrack.blendMode = 2;
  for (int k = 0; k <= 4; ++k) {  // a slow circle of 4 s (40 key units)
    CPlacement key{};
    key.time = uint32_t(k * 10);
    float a = float(k) * 1.5707964f;
    key.position = CVector3(std::cos(a) * hx * 0.5f, -hy + 6 * kU, std::sin(a) * hz * 0.5f);
    key.scale = CVector3(2 * kU, 2 * kU, 2 * kU);
    key.colour[0] = key.colour[1] = key.colour[3] = 1, key.colour[2] = 0.6f;
    lampTrack.keys.push_back(key);
  }
  lampList.placements = {lampTrack};
  DmfObjectList crystalList;
  crystalList.name = crystal;
  DmfPlacement c1 = placement(CVector3(-hx * 0.6f, -hy + 2 * kU, hz * 0.6f));
  c1.scale = CVector3(2 * kU, 2 * kU, 2 * kU);
  DmfPlacement c2 = placement(CVector3(hx * 0.6f, -hy + 2 * kU, -hz * 0.6f));
  c2.scale = CVector3(2 * kU, 2 * kU, 2 * kU);
  crystalList.placements = {c1, c2};
  DmfObjectList emberList;
  emberList.name = kEmberEffect;
  emberList.placements = {placement(CVector3(0, -hy + kU, 0))};
  d.objects = {lampList, crystalList, emberList};
  return WriteDmf(d);
}

// ---- stages ------------------------------------------------------------------------------

struct Theme {
  float hx, hy, hz;
  uint32_t floorA, floorB, wallA, wallB, fog;
  float fogStart, fogEnd;
  bool dmf, collision, second, shaderFog, objects;
};

// In figure units: half-extents and fog distances grow with the world (Scaled).
const Theme kThemes[kSampleStageCount] = {
    // hx  hy  hz   floor colours            wall colours             fog
    {60, 20, 60, 0xFF6A7F5A, 0xFF55684A, 0xFF9A8A70, 0xFF7A6A55, 0xFF8CA0B4, 60, 400, false, true, true, true, true},
    {45, 20, 45, 0, 0, 0, 0, 0xFF302838, 40, 300, true, false, false, false, false},
    {50, 18, 70, 0xFFB09A70, 0xFF9A8560, 0xFFC8B088, 0xFFA89068, 0xFFD8C8A0, 50, 350, false, true, true, true, true},
    {40, 15, 40, 0xFF4A5A7A, 0xFF3A4868, 0xFF8090B0, 0xFF6878A0, 0xFF203048, 30, 250, false, false, false, false, true},
    {70, 25, 50, 0xFF7A4A3A, 0xFF683A2A, 0xFFB07050, 0xFF905840, 0xFF582818, 40, 300, false, true, false, false, true},
    {55, 20, 55, 0, 0, 0, 0, 0xFF102030, 40, 320, true, false, false, false, false},
    {35, 12, 60, 0xFFD0D0D8, 0xFFB8B8C4, 0xFFE8E8F0, 0xFFC8C8D8, 0xFFE0E8F0, 20, 200, false, true, true, true, true},
    {60, 20, 40, 0xFF3A6A3A, 0xFF2A582A, 0xFF6A8A5A, 0xFF507048, 0xFF90B090, 50, 380, false, true, false, false, true},
    {50, 20, 50, 0, 0, 0, 0, 0xFF402018, 30, 280, true, false, false, false, false},
    {45, 16, 45, 0xFF5A5A5A, 0xFF484848, 0xFF909090, 0xFF707070, 0xFF606060, 30, 260, false, true, true, false, true},
    {120, 30, 120, 0xFF8A7A9A, 0xFF76668A, 0xFFB0A0C0, 0xFF9888A8, 0xFF9080A8, 90, 600, false, true, true, true, true},
};

Theme Scaled(const Theme& t) {
  Theme w = t;
  float narrow = kU * std::fmin(t.hx, t.hz);
  float grow = narrow < kScatterHalfExtent ? kScatterHalfExtent / narrow : 1.0f;
  w.hx = t.hx * kU * grow;
  w.hz = t.hz * kU * grow;
  w.hy = t.hy * kU;
  w.fogStart = t.fogStart * kU * grow;
  w.fogEnd = t.fogEnd * kU * grow;
  return w;
}

void Add(SampleStage* s, const std::string& name, const std::string& bytes) { s->Files.push_back({name, bytes}); }

std::string Name(const char* prefix, int index, const char* what) {
  char buf[160];
  snprintf(buf, sizeof buf, "%s\\Stage%02d_%s", prefix, index, what);
  return buf;
}

void SpawnRing(StageDesc* d, const Theme& t) {
  for (int i = 0; i < 32; ++i) {
    // Pairs face each other across the middle: 0 and 1 on the z axis, then around.
    float a = float(i) * 0.19634954f + (i & 1 ? 3.1415927f : 0.0f);
    // Opponents start 80 apart: within the computer player's preferred distances (10-160),
    // twice its near range.
    float r = 40.0f;
    float x = std::sin(a) * r, z = -std::cos(a) * r;
    d->SpawnPositions[i] = {x, -t.hy, z};
    // Facing the middle: ahead is (0, 0, -1) turned by the yaw.
    d->SpawnRotations[i] = {0, float(std::atan2(x, z) * 180.0 / 3.14159265), 0};
  }
}

StageObjectDesc Object(const std::string& path, uint8_t kind, std::array<float, 3> pos, uint32_t blend) {
  StageObjectDesc o;
  o.Path = path;
  o.Kind = kind;
  o.Position = pos;
  o.BlendMode = blend;
  return o;
}

}  // namespace

SampleStage MakeSampleStage(int index) {
  SampleStage s;
  char name[16];
  snprintf(name, sizeof name, "Stage%02d", index);
  s.Name = name;
  const Theme t = Scaled(kThemes[index % kSampleStageCount]);
  StageDesc& d = s.Desc;
  d.HalfExtents = {t.hx, t.hy, t.hz};
  d.FogColour = t.fog;
  d.FogStart = t.fogStart;
  d.FogEnd = t.fogEnd;
  float turn = float(index) * 0.7f;
  d.LightDirection = {std::sin(turn), -1.0f, std::cos(turn)};
  d.LightDiffuse = 0xFFFFFFFF;
  d.LightSpecular = 0xFF202020;
  d.LightAmbient = 0xFF505050;
  SpawnRing(&d, t);

  if (t.dmf) {
    const float a[3] = {0.25f + 0.05f * index, 0.3f, 0.45f}, b[3] = {0.15f, 0.2f + 0.04f * index, 0.3f};
    std::string lamp = Name("Texture\\Stage", index, "Lamp.png");
    std::string crystal = Name("Model\\Stage", index, "Crystal.x");
    d.MainModelPath = Name("Model\\Stage", index, "Scene.dmf");
    Add(&s, d.MainModelPath, DmfArena(t.hx, t.hy, t.hz, a, b, lamp, crystal));
    Add(&s, lamp, Checker(0xFFFFF0C0, 0xFFFFD080, 2));
    MeshBuilder c;
    c.Box({-0.5f, 0, -0.5f}, {0.5f, 2, 0.5f}, 0);
    std::string crystalTexture = Name("Texture\\Stage", index, "Crystal.png");
    Add(&s, crystal, c.Write({Textured(crystalTexture)}));
    Add(&s, crystalTexture, Stripes(0xFF80E0FF, 0xFF4090D0));
    Add(&s, kEmberEffect, EmberEffect());
    return s;
  }

  std::string floorTex = Name("Texture\\Stage", index, "Floor.png");
  std::string wallTex = Name("Texture\\Stage", index, "Wall.png");
  Add(&s, floorTex, Checker(t.floorA, t.floorB, 4));
  Add(&s, wallTex, Stripes(t.wallA, t.wallB));
  MeshBuilder main;
  main.Room(t.hx + kWallClearance, t.hy, t.hz + kWallClearance, 5 * kU, 0, 1, std::fmax(t.hx, t.hz) / (10 * kU));
  d.MainModelPath = Name("Model\\Stage", index, "Main.x");
  Add(&s, d.MainModelPath, main.Write({Textured(floorTex), Textured(wallTex)}));

  if (t.collision) {
    // The fighters' floor and walls: the arena's full height, no ceiling.
    MeshBuilder col;
    col.Room(t.hx, t.hy, t.hz, 2 * t.hy, 0, 0, 1);
    d.CollisionFlag = 1;
    d.CollisionModelPath = Name("Model\\Stage", index, "Hit.x");
    Add(&s, d.CollisionModelPath, col.Write({MakeXMaterial(1, 1, 1)}));
  }
  if (t.second) {
    // A ring of towers well outside the walls, at 2.2, 2.7 and 3.2 times the arena's
    // half-extent: the skyline the shader fog fades.
    MeshBuilder sky;
    for (int i = 0; i < 16; ++i) {
      float a = float(i) * 0.3926991f;
      float r = std::fmax(t.hx, t.hz) * (2.2f + 0.5f * float(i % 3));
      float cx = std::sin(a) * r, cz = std::cos(a) * r, h = (20 + 12 * float((i * 7) % 5)) * kU;
      sky.Box({cx - 8 * kU, -t.hy, cz - 8 * kU}, {cx + 8 * kU, -t.hy + h, cz + 8 * kU}, uint32_t(i & 1));
    }
    std::string skyA = Name("Texture\\Stage", index, "TowerA.png"), skyB = Name("Texture\\Stage", index, "TowerB.png");
    Add(&s, skyA, Stripes(0xFF584838, 0xFF403428));
    Add(&s, skyB, Checker(0xFF604030, 0xFF483020, 8));
    d.SecondModelPath = Name("Model\\Stage", index, "Far.x");
    Add(&s, d.SecondModelPath, sky.Write({Textured(skyA), Textured(skyB)}));
    if (t.shaderFog) {
      // The near towers stand clear, the far ones (3 x the arena) melt into the fog.
      d.ShaderFogStart = 2.0f * std::fmax(t.hx, t.hz);
      d.ShaderFogEnd = 3.0f * std::fmax(t.hx, t.hz);
    }
  }
  if (t.objects) {
    float y0 = -t.hy;
    // A banner quad on the +z wall, facing in.
    std::string banner = Name("Texture\\Stage", index, "Banner.png");
    Add(&s, banner, Checker(0xFFE04040, 0xFFF0F0F0, 2));
    StageObjectDesc quad = Object(banner, 0, {0, y0 + 3 * kU, t.hz - 0.5f}, 1);
    d.Objects.push_back(quad);
    // A pillar whose texture scrolls upwards.
    MeshBuilder pillar;
    pillar.Box({-kU, 0, -kU}, {kU, 6 * kU, kU}, 0);
    std::string pillarMesh = Name("Model\\Stage", index, "Pillar.x"), pillarTex = Name("Texture\\Stage", index, "Flow.png");
    Add(&s, pillarTex, Stripes(0xFF40C0FF, 0xFF2060A0));
    Add(&s, pillarMesh, pillar.Write({Textured(pillarTex)}));
    StageObjectDesc flow = Object(pillarMesh, 1, {-t.hx * 0.3f, y0, t.hz * 0.6f}, 0);
    flow.ScrollSpeed = {0, -0.5f};
    d.Objects.push_back(flow);
    // The same pillar again: a second object sharing its file (and, from a pack, its slot).
    d.Objects.push_back(Object(pillarMesh, 1, {t.hx * 0.3f, y0, t.hz * 0.6f}, 0));
    // A spinning block.
    MeshBuilder block;
    block.Box({-2 * kU, 0, -0.5f * kU}, {2 * kU, kU, 0.5f * kU}, 0);
    std::string blockMesh = Name("Model\\Stage", index, "Spinner.x"), blockTex = Name("Texture\\Stage", index, "Spinner.png");
    Add(&s, blockTex, Checker(0xFFFFD040, 0xFF806010, 4));
    Add(&s, blockMesh, block.Write({Textured(blockTex)}));
    d.Objects.push_back(Object(blockMesh, 4, {0, y0 + kU, -t.hz * 0.4f}, 0));
    // Embers every half second from the middle of the floor.
    StageObjectDesc ember = Object(kEmberEffect, 2, {0, y0 + 0.5f * kU, 0}, 2);
    ember.Rotation = {-90, 0, 0};
    ember.Period = 0.5f;
    d.Objects.push_back(ember);
    Add(&s, kEmberEffect, EmberEffect());
    // The preloaded obstacle, reused from its slot.
    d.Objects.push_back(Object(kSampleStageObstacleMesh, 1, {t.hx * 0.3f, y0, -t.hz * 0.3f}, 0));
    // The sun, drawn last over everything.
    d.Objects.push_back(Object(kSunTexture, 3, {0, 0, 0}, 2));
    Add(&s, kSunTexture, SunTexture());
  }
  return s;
}

std::vector<SampleStage> SampleStages() {
  std::vector<SampleStage> stages;
  for (int i = 0; i < kSampleStageCount; ++i) stages.push_back(MakeSampleStage(i));
  return stages;
}

void AddSampleStageFiles(const SampleStage& stage, std::vector<PackSource>* entries) {
  for (const PackSource& f : stage.Files) {
    bool present = false;
    for (const PackSource& e : *entries) present = present || e.name == f.name;
    if (!present) entries->push_back(f);
  }
}

}  // namespace sampledata
