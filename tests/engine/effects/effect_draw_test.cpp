// The effect manager and the dmf model on a real device: list order and removal, the
// shared ribbon indices, and what a few effects and a dmf scene draw.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/dmfmodel.h"
#include "engine/drawqueue.h"
#include "engine/effect.h"
#include "engine/pack.h"
#include "engine/renderstate.h"
#include "engine/mesh.h"
#include "engine/meshslots.h"
#include "engine/texture.h"
#include "engine/texture_slots.h"
#include "tests/engine/graphics/graphics_fixture.h"
#include "tools/sampledata/dmf_writer.h"
#include "tools/sampledata/efc_writer.h"
#include "tools/sampledata/pack_writer.h"
#include "tools/sampledata/png_writer.h"
#include "tools/sampledata/wav_writer.h"
#include "tools/sampledata/xfile_writer.h"
#include "platform/audio/audio.h"
#include "services/sound.h"

namespace {

// The frame timer reads this clock during these tests. It starts at 1000 and moves only through
// Pass, so frame times are exact.
uint32_t& FakeNow() {
  static uint32_t now = 1000;
  return now;
}

// Each test runs in a fresh temporary folder holding Effect/white.png, loaded into texture slot
// 10. Sound, effects and a camera are set up as well, and TearDown undoes it all and deletes the
// folder.
class EffectDraw : public graphicstest::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    char tmpl[] = "/tmp/vorn_fx_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_NE(getcwd(old_, sizeof old_), nullptr);
    // From here on, relative names such as Effect\white.png resolve inside the temporary folder.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    std::filesystem::create_directories("Effect");
    std::vector<uint32_t> white(16 * 16, 0xFFFFFFFF);
    ASSERT_TRUE(sampledata::WriteBytesToFile("Effect/white.png", sampledata::EncodePng(16, 16, white.data())));
    ResizeTextureTable(20);
    // The file was written under a slash path but is loaded by its backslash name; the tests rely
    // on both naming the same file.
    ASSERT_TRUE(LoadTextureFromFile("Effect\\white.png", 10));
    plat::UseMemorySoundOutput(true);
    // Sound slots are needed because effect cues resolve to loaded sounds.
    ASSERT_TRUE(InitSound(nullptr, false, 20));
    ASSERT_TRUE(InitEffects());
    ResizeEffectTable(369);
    plat::SetClockOverride([] { return FakeNow(); });
    g_App.StartFrameTimer(0);
    // The camera sits 10 units in front of the origin looking along +z, so the z = 0 plane lies at
    // depth 10.
    CVector3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    SetCameraLookAt(0, 1, &eye, &at, &up, 0);
    SetPerspective(60, -1, 0.1f, 1000, 0);
  }
  void TearDown() override {
    // Effects are shut down before the textures and meshes their elements refer to. The old folder
    // is entered again before the temporary one is removed.
    ShutdownEffects();
    ReleaseAllTextures();
    ReleaseAllXMeshes();
    ShutdownSound();
    plat::UseMemorySoundOutput(false);
    plat::SetClockOverride(nullptr);
    ASSERT_EQ(chdir(old_), 0);
    std::filesystem::remove_all(dir_);
    GraphicsTest::TearDown();
  }
  // Moves the fake clock so that the frame timer measures exactly ms for the next update.
  static void Pass(uint32_t ms) {
    FakeNow() += ms;
    g_App.WaitNextFrame();
  }
  // Loads with name resolution on and the prefix Effect\, so an element named white.png takes the
  // texture in slot 10.
  bool Save(const EfcSource& src, const char* name, uint16_t slot) {
    if (!sampledata::WriteBytesToFile(name, WriteEfc(src))) return false;
    return LoadEffectFromFile(name, slot, true, "Effect\\");
  }
  // The whole frame as it is now.
  static std::vector<uint8_t> Frame() {
    std::vector<uint8_t> f(size_t(kWidth) * kHeight * 4);
    EXPECT_TRUE(plat::gfx::ReadPixels(0, 0, kWidth, kHeight, f.data()));
    return f;
  }
  // Pixels of a rectangle that changed since `before`.
  static int Changed(const std::vector<uint8_t>& before, int x0, int y0, int x1, int y1) {
    std::vector<uint8_t> now = Frame();
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, int(kHeight)); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, int(kWidth)); ++x) {
        size_t i = (size_t(y) * kWidth + x) * 4;
        if (std::abs(now[i] - before[i]) + std::abs(now[i + 1] - before[i + 1]) + std::abs(now[i + 2] - before[i + 2]) > 30) ++n;
      }
    return n;
  }
  std::string dir_;
  char old_[4096];
};

// Makes one white billboard element, alive from 0 to end seconds, with a single keyframe at 0.
EfcSource Billboard(float end) {
  EfcSource src;
  EfcElementSource e = MakeEfcElement("white.png", 0.0f, end);
  e.keyframes = {MakeEfcKeyframe(0.0f)};
  src.elements.push_back(e);
  return src;
}

// The shared index buffer holds blocks of 588 indices, each 49 quads of 12, and block k draws from
// vertex 100·k. Quad j uses vertices a to a+3 with a = 100·k + 2·j, and lists each triangle in
// both windings so it shows from either side. Example: k 3, j 17 starts at index 588·3 + 12·17 =
// 1968 with a = 334.
TEST_F(EffectDraw, RibbonIndicesShowEachQuadFromBothSides) {
  auto* idx = static_cast<uint16_t*>(plat::gfx::LockIndexBuffer(GetEffectRibbonIndices(), 0, 0, plat::gfx::kLockReadOnly));
  ASSERT_NE(idx, nullptr);
  struct Case { int k, j; } cases[] = {{0, 0}, {0, 48}, {5, 0}, {5, 48}, {3, 17}};
  for (const Case& c : cases) {
    uint16_t a = uint16_t(100 * c.k + 2 * c.j);
    const uint16_t want[12] = {a, uint16_t(a + 2), uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 3), uint16_t(a + 1),
                               a, uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 2), uint16_t(a + 1), uint16_t(a + 3)};
    EXPECT_EQ(0, memcmp(idx + 588 * c.k + 12 * c.j, want, sizeof want)) << c.k << "," << c.j;
  }
  // With six blocks, the last quad is k 5, j 48; there a = 596 and the quad's final index is 599.
  EXPECT_EQ(idx[kEffectRibbonIndices - 1], 599);  // the last quad of the last block ends at vertex 599
  plat::gfx::UnlockIndexBuffer(GetEffectRibbonIndices());
}

// The mesh and billboard elements get their slots even while the cue's sound is missing.
// ResolveAll reports the failure through its message and its failed index.
TEST_F(EffectDraw, NamesResolveWithThePrefixAndAMissingSoundFailsTheLoad) {
  sampledata::BoxOptions box;
  ASSERT_TRUE(sampledata::WriteBytesToFile("Effect/Efc_beem_01.x", sampledata::WriteXText(sampledata::MakeBoxX(box))));
  ResizeXMeshTable(20);
  ASSERT_TRUE(LoadXMeshFromFile("Effect\\Efc_beem_01.x", 12));
  EfcSource src;
  EfcElementSource mesh = MakeEfcElement("Efc_beem_01.x", 0.0f, 1.0f);
  mesh.record.kind = kEfcKindMesh;
  mesh.record.depthSorted = 1;
  src.elements.push_back(mesh);
  src.elements.push_back(MakeEfcElement("white.png", 0.0f, 1.0f));
  src.cues.push_back(MakeEfcCue("se_hit.wav", 0.0f));
  // The cue's sound was never loaded: the load fails and the path stays empty.
  EXPECT_FALSE(Save(src, "hit.efc", 5));
  EXPECT_EQ(FindEffect("hit.efc"), -1);
  CEffectDefinition* def = GetEffectDefinition(5);
  ASSERT_NE(def, nullptr);
  EXPECT_STREQ(def->path, "");
  char message[512] = {};
  uint8_t failed = 0xFF;
  // Resolving again reports index 0 as failed and names the prefixed sound path, while both
  // elements still received their slots.
  EXPECT_FALSE(def->ResolveAll(true, "Effect\\", message, &failed));
  EXPECT_EQ(failed, 0);
  EXPECT_STREQ(message, "サウンド[Effect\\se_hit.wav]が見つかりません");
  EXPECT_EQ(def->elements[0].resourceSlot, 12);
  EXPECT_EQ(def->elements[1].resourceSlot, 10);
  // The depth-sorted mesh element takes the mesh's bounding sphere (a unit box).
  EXPECT_NEAR(def->elements[0].sortRadius, 1.7320508f, 1e-3);

  ASSERT_TRUE(sampledata::WriteBytesToFile(
      "Effect/se_hit.wav", sampledata::WriteWav({}, sampledata::Pcm16Bytes(sampledata::ToneSamples(441, 2, 44100, 440, 1000)))));
  // Once the wave file is loaded into sound slot 7 under its prefixed name, the same source loads,
  // and its cue takes slot 7.
  ASSERT_TRUE(LoadSound("Effect\\se_hit.wav", 0, 7, 1));
  EXPECT_TRUE(Save(src, "hit.efc", 5));
  EXPECT_EQ(FindEffect("hit.efc"), 5);
  EXPECT_EQ(GetEffectDefinition(5)->cues[0].soundSlot, 7);

  // A name that cannot fit with its prefix fails instead of overflowing.
  def = GetEffectDefinition(5);
  // The name is filled to one byte short of the field, so it stays terminated but cannot take the
  // prefix; failed now reports 1.
  memset(def->elements[1].name, 'a', kEfcNameSize - 1);
  EXPECT_FALSE(def->ResolveAll(true, "Effect\\", message, &failed));
  EXPECT_EQ(failed, 1);
}

// Instances are linked after g_EffectHead in spawn order. An instance spawned with true leaves the
// list in the update where it finishes. One spawned with false stays, marked finished, until its
// owner deletes it.
TEST_F(EffectDraw, SpawnOrderAndRemoval) {
  EXPECT_EQ(SpawnEffect(nullptr, nullptr, true, 400), nullptr);  // past the table
  EXPECT_EQ(SpawnEffect(nullptr, nullptr, true, 7), nullptr);    // empty slot
  ASSERT_TRUE(Save(Billboard(0.1f), "short.efc", 7));
  ASSERT_TRUE(Save(Billboard(1.0f), "long.efc", 8));
  EXPECT_EQ(FindEffect("short.efc"), 7);
  // A load that fails keeps an empty path and is not found.
  EfcSource bad = Billboard(1.0f);
  strcpy(bad.elements[0].record.name, "missing.png");
  EXPECT_FALSE(Save(bad, "bad.efc", 9));
  EXPECT_EQ(FindEffect("bad.efc"), -1);

  CEffectInstance* a = SpawnEffect(nullptr, nullptr, true, 7);
  CEffectInstance* b = SpawnEffect(nullptr, nullptr, false, 7);
  CEffectInstance* c = SpawnEffect(nullptr, nullptr, true, 8);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(g_EffectHead->GetNext(), a);
  EXPECT_EQ(a->GetNext(), b);
  EXPECT_EQ(b->GetNext(), c);
  // After 50 ms the 0.1 s effects still run; 100 ms more brings them to 0.15 s, past their end.
  Pass(50);
  UpdateEffects();
  EXPECT_EQ(g_EffectHead->GetNext(), a);
  Pass(100);
  UpdateEffects();  // a finishes now and goes in this very call; b stays, finished
  EXPECT_EQ(g_EffectHead->GetNext(), b);
  EXPECT_TRUE(b->IsFinished());
  EXPECT_EQ(b->GetNext(), c);
  delete b;  // its owner deletes it, which unlinks it
  EXPECT_EQ(g_EffectHead->GetNext(), c);
  DestroyAllEffects();
  EXPECT_EQ(g_EffectHead->GetNext(), g_EffectTail);
}

// Three effects at x -3.5, 0 and 3.5, one per third of the frame, are drawn at 0.55 s. The grid is
// captured before they draw, so Changed counts only what the effects drew.
TEST_F(EffectDraw, BillboardParticlesAndRibbonDrawWhereTheyShould) {
  EfcSource board = Billboard(2.0f);
  // The depth-sorted billboard goes through the draw queue, so the queue is checked and flushed
  // before pixels are read.
  board.elements[0].record.depthSorted = 1;
  board.elements[0].keyframes[0].scale = CVector3(2, 2, 2);
  ASSERT_TRUE(Save(board, "board.efc", 1));

  EfcSource burst;
  EfcElementSource p = MakeEfcElement("white.png", 0.0f, 2.0f);
  p.record.particles = 1;
  p.record.particleCount = 40;
  p.record.minParticleSpeed = 0.5f;
  p.record.maxParticleSpeed = 1.5f;
  p.record.speedScale = 1.0f;
  p.record.particleMotion = kEfcExpandX | kEfcExpandY | kEfcExpandZ;
  p.keyframes = {MakeEfcKeyframe(0.0f)};
  p.keyframes[0].scale = CVector3(0.3f, 0.3f, 0.3f);
  burst.elements.push_back(p);
  ASSERT_TRUE(Save(burst, "burst.efc", 2));

  EfcSource ribbon;
  EfcElementSource r = MakeEfcElement("white.png", 0.0f, 1.0f);
  r.record.flags = kEfcRibbonPath;
  r.record.billboard = 0;
  r.record.segmentCount = 10;
  r.record.ribbonCount = 2;
  r.record.pathShape = 1;
  r.record.pathEnd = CVector3(0, 4, 0);
  r.record.trailAlpha = 0.9f;
  r.keyframes = {MakeEfcKeyframe(0.0f)};
  r.keyframes[0].scale = CVector3(0.4f, 1, 1);
  ribbon.elements.push_back(r);
  ASSERT_TRUE(Save(ribbon, "ribbon.efc", 3));

  CVector3 left(-3.5f, 0, 0), centre(0, 0, 0), right(3.5f, -2, 0);
  CEffectInstance* fx[3] = {SpawnEffect(&left, nullptr, false, 1), SpawnEffect(&centre, nullptr, false, 2),
                            SpawnEffect(&right, nullptr, false, 3)};
  for (CEffectInstance* i : fx) {
    ASSERT_NE(i, nullptr);
    i->SetTime(0.55f);
    i->UpdateElements();
  }
  ASSERT_TRUE(BeginFrame());
  plat::gfx::ClearTarget(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer, 0xFF141E3C, 1.0f, 0);
  // A grid behind the effects.
  for (int i = 0; i < kWidth; i += 16) gfxtest::FillQuad(float(i), 0, float(i + 1), kHeight, 0xFF606060);
  for (int i = 0; i < kHeight; i += 16) gfxtest::FillQuad(0, float(i), kWidth, float(i + 1), 0xFF606060);
  const std::vector<uint8_t> grid = Frame();
  plat::gfx::SetRenderState(plat::gfx::kRsLighting, 0);
  DrawEffects();
  EXPECT_GT(GetDrawQueueLength(), 0u);  // the billboard went through the queue
  FlushDrawQueue();
  // The screenshot goes to the folder the tests started in, so it survives the removal of the
  // temporary folder.
  std::string png = std::string(old_) + "/effects_screenshot.png";
  plat::gfx::SaveScreenshotPng(png.c_str());
  int third = kWidth / 3;
  EXPECT_GT(Changed(grid, 0, 0, third, kHeight), 20) << "billboard";
  EXPECT_GT(Changed(grid, third, 0, 2 * third, kHeight), 20) << "particles";
  EXPECT_GT(Changed(grid, 2 * third, 0, kWidth, kHeight), 20) << "ribbon";
  // The ribbon at 0.55 s of 1 s with 10 segments shows six full segments and a head 5% on:
  // it reaches no higher than the seventh of eleven steps up its 4-unit path.
  float top = 0, y0 = 0, x = 0;
  // Seven of eleven steps up the 4-unit path from y -2 puts the tip near y 0.55. Screen y grows
  // downwards, so top lies above y0. Nothing may change from 3 pixels above the tip upwards, and
  // something must change between tip and base.
  CVector3 tip(3.5f, -2 + 4.0f * 7 / 11, 0), base(3.5f, -2, 0);
  GetCurrentCamera()->WorldToScreen(&tip, &x, &top);
  GetCurrentCamera()->WorldToScreen(&base, &x, &y0);
  EXPECT_EQ(Changed(grid, int(x) - 3, 0, int(x) + 3, int(top) - 3), 0) << "the ribbon grew past its head";
  EXPECT_GT(Changed(grid, int(x) - 3, int(top) + 3, int(x) + 3, int(y0)), 0);
  EndFrame();
  for (CEffectInstance* i : fx) delete i;
}

// Six ribbons match the six index blocks, and at time 1 the full path uses every segment. The
// checks are that no GL error is raised and that something is drawn.
TEST_F(EffectDraw, RibbonsAtTheSegmentLimitStayInsideTheSharedBuffers) {
  EfcSource src;
  EfcElementSource r = MakeEfcElement("white.png", 0.0f, 1.0f);
  r.record.flags = kEfcRibbonPath;
  r.record.segmentCount = 49;  // one more than the buffers hold: read as 48
  r.record.ribbonCount = 6;
  r.record.pathShape = 2;
  r.record.pathEnd = CVector3(0, 3, 0);
  r.record.curveControl = CVector3(2, 1, 0);
  r.record.curveAngle = 30;
  r.record.frameRecords = 1;
  r.frames = {{0, 0, 8, 16}, {8, 0, 16, 16}};
  r.keyframes = {MakeEfcKeyframe(0.0f)};
  src.elements.push_back(r);
  ASSERT_TRUE(Save(src, "limit.efc", 4));
  EXPECT_EQ(GetEffectDefinition(4)->elements[0].segmentCount, kEfcMaxRibbonSegments);
  CEffectInstance* fx = SpawnEffect(nullptr, nullptr, false, 4);
  ASSERT_TRUE(BeginFrame());
  plat::gfx::ClearTarget(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer, 0xFF000000, 1.0f, 0);
  const std::vector<uint8_t> empty = Frame();
  fx->SetTime(1.0f);  // the whole path: v reaches the segment count
  fx->UpdateElements();
  DrawEffects();
  EXPECT_EQ(plat::gfx::TakeGlError(), 0u);
  EXPECT_GT(Changed(empty, 0, 0, kWidth, kHeight), 50);
  EndFrame();
  delete fx;
}

// A red quad at the origin carries two attached objects. One is the white texture, already in slot
// 10, on a green track rising from (3, 0, 0) to (3, 2, 0). The other is the effect in slot 369,
// placed at x -3.
TEST_F(EffectDraw, DmfSceneDrawsAndReleasesItsSlots) {
  ASSERT_TRUE(Save(Billboard(1.0f), "Data_fx.efc", 369));
  DmfModelData d;
  d.vertexFormat = kDmfPosition | kDmfColour;
  const float quad[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (auto& q : quad) {
    DmfVertex v{};
    v.position = CVector3(q[0], q[1], 0);
    v.colour[0] = v.colour[3] = 1.0f;
    d.vertices.push_back(v);
  }
  DmfMaterial m{};
  m.diffuse[0] = m.diffuse[3] = 1;
  m.faces = {{{0, 2, 1}}, {{0, 3, 2}}};
  d.materials = {m};
  d.keyRate = 10;
  DmfObjectList tex;
  tex.name = "Effect\\white.png";
  DmfPlacement p{};
  p.scale = CVector3(1, 1, 1);
  p.colour[1] = p.colour[3] = 1.0f;  // green
  p.billboard = 2;
  CPlacement k0{}, k1{};
  k0.time = 0;
  k0.position = CVector3(3, 0, 0);
  k1.time = 10;
  k1.position = CVector3(3, 2, 0);
  k0.scale = k1.scale = CVector3(1, 1, 1);
  k0.colour[1] = k0.colour[3] = k1.colour[1] = k1.colour[3] = 1.0f;
  p.keys = {k0, k1};
  tex.placements = {p};
  DmfObjectList fx;
  fx.name = "Data_fx.efc";
  DmfPlacement fp{};
  fp.scale = CVector3(1, 1, 1);
  fp.position = CVector3(-3, 0, 0);
  fx.placements = {fp};
  d.objects = {tex, fx};
  ASSERT_TRUE(sampledata::WriteBytesToFile("scene.dmf", WriteDmf(d)));

  CDmfModel model;
  ASSERT_TRUE(model.LoadFromFile("scene.dmf"));
  ASSERT_TRUE(model.CreateBuffers());
  ASSERT_EQ(model.GetAttachedObjects().size(), 2u);
  EXPECT_EQ(model.GetAttachedObjects()[0].slot, 10);
  EXPECT_EQ(model.GetAttachedObjects()[1].slot, 369);
  EXPECT_NE(model.GetAttachedObjects()[1].object, nullptr);

  ASSERT_TRUE(BeginFrame());
  plat::gfx::ClearTarget(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer, 0xFF000000, 1.0f, 0);
  plat::gfx::SetRenderState(plat::gfx::kRsLighting, 0);
  CMatrix world;
  world.SetIdentity();
  // At key time 5 the texture sits at (3, 1, 0), where the pixel must be green, while the centre
  // shows the red quad.
  ASSERT_TRUE(model.Draw(world, 0.5f));  // key time 5: halfway up the texture's track
  FlushDrawQueue();
  gfxtest::Rgba centre = Pixel(kWidth / 2, kHeight / 2);
  EXPECT_GT(centre.r, 200) << centre;
  EXPECT_LT(centre.g, 50) << centre;
  float sx, sy;
  CVector3 mid(3, 1, 0);
  GetCurrentCamera()->WorldToScreen(&mid, &sx, &sy);
  gfxtest::Rgba obj = Pixel(int(sx), int(sy));
  EXPECT_GT(obj.g, 200) << obj;
  EXPECT_LT(obj.r, 50) << obj;
  EndFrame();

  // Releasing the objects empties both slots, including texture slot 10, which was loaded before
  // the model.
  model.ReleaseObjects();
  EXPECT_EQ(GetTexture(10), nullptr);
  EXPECT_EQ(GetEffectDefinition(369), nullptr);
  model.Release();
}

// The game loads every effect from its pack, resolving names with the prefix "Effect\".
TEST_F(EffectDraw, EffectsLoadFromAPackWithTheirNamesResolved) {
  EfcSource src = Billboard(1.0f);
  src.elements.push_back(MakeEfcElement("", 0.5f, 1.0f));  // no resource: nothing to resolve
  EfcSource missing = Billboard(1.0f);
  missing.elements[0].record.name[0] = 'x';  // "xhite.png" was never loaded
  EfcSource old = Billboard(1.0f);
  old.version = 1.01f;
  std::string pack, error;
  ASSERT_TRUE(sampledata::BuildPack({{"Data\\Efc_hit.efc", WriteEfc(src)},
                                     {"Data\\Efc_bad.efc", WriteEfc(missing)},
                                     {"Data\\Efc_old.efc", WriteEfc(old)}},
                                    &pack, &error))
      << error;
  ASSERT_TRUE(sampledata::WriteBytesToFile("Effect.gdp", pack));
  CPackFile p;
  ASSERT_TRUE(p.Open("Effect.gdp"));

  ASSERT_TRUE(LoadEffectFromPack("Data\\Efc_hit.efc", 7, true, "Effect\\", &p));
  EXPECT_EQ(FindEffect("Data\\Efc_hit.efc"), 7);
  CEffectDefinition* def = GetEffectDefinition(7);
  ASSERT_NE(def, nullptr);
  ASSERT_EQ(def->elementCount, 2);
  EXPECT_EQ(def->elements[0].resourceSlot, 10) << "resolved as Effect\\white.png";
  EXPECT_EQ(def->elements[0].keyframeCount, 1u);
  EXPECT_EQ(def->elements[1].keyframeCount, 0u) << "no default keyframe: 0 is outside its span";

  // A name that does not resolve, a version outside the format, a missing entry and no
  // pack all fail; a failed load leaves no findable path.
  EXPECT_FALSE(LoadEffectFromPack("Data\\Efc_bad.efc", 8, true, "Effect\\", &p));
  EXPECT_EQ(FindEffect("Data\\Efc_bad.efc"), -1);
  EXPECT_FALSE(LoadEffectFromPack("Data\\Efc_old.efc", 8, true, "Effect\\", &p));
  EXPECT_FALSE(LoadEffectFromPack("Data\\Efc_none.efc", 8, true, "Effect\\", &p));
  EXPECT_FALSE(LoadEffectFromPack("Data\\Efc_hit.efc", 8, true, "Effect\\", nullptr));
  // Slot 0xFFFF lies past the effect table and fails too.
  EXPECT_FALSE(LoadEffectFromPack("Data\\Efc_hit.efc", 0xFFFF, true, "Effect\\", &p));
  // The same entry unresolved keeps its slot numbers as stored.
  CEffectDefinition raw;
  // With resolution off, ReadMemory takes the entry as stored, so the misspelt name loads without
  // failing and keeps resource slot 0.
  ASSERT_TRUE(raw.ReadMemory("Data\\Efc_bad.efc", false, "Effect\\", &p));
  EXPECT_STREQ(raw.path, "Data\\Efc_bad.efc");
  EXPECT_STREQ(raw.elements[0].name, "xhite.png");
  EXPECT_EQ(raw.elements[0].resourceSlot, 0);
  // The definition in slot 7 spawns and updates.
  SpawnEffect(nullptr, nullptr, true, 7);  // and it plays
  UpdateEffects();
}

// Shaded meshes of a dmf scene fog by their depth from the fog start to the fog end. Two
// fogs that differ in start and end but meet the plane at the same point of their range
// must shade it alike; the fog fades the plane halfway at that point.
TEST_F(EffectDraw, ShadedMeshesFogFromTheFogStartToTheFogEnd) {
  sampledata::BoxOptions plane;
  plane.half[2] = 0;  // flat, at depth 10 from the camera
  plane.texcoords = false;
  plane.materials = {sampledata::MakeXMaterial(1, 1, 1)};
  ASSERT_TRUE(sampledata::WriteBytesToFile("Effect/Plane.x", sampledata::WriteXText(sampledata::MakeBoxX(plane))));
  ResizeXMeshTable(20);
  ASSERT_TRUE(LoadXMeshFromFile("Effect\\Plane.x", 12));
  DmfModelData d;
  d.vertexFormat = kDmfPosition;
  for (int i = 0; i < 3; ++i) {
    DmfVertex v{};
    v.position = CVector3(100.0f + float(i), 100.0f + float(i % 2), 0);  // far out of sight
    d.vertices.push_back(v);
  }
  DmfMaterial m{};
  m.diffuse[0] = m.diffuse[1] = m.diffuse[2] = m.diffuse[3] = 1;
  m.faces = {{{0, 1, 2}}};
  d.materials = {m};
  d.keyRate = 10;
  DmfObjectList mesh;
  mesh.name = "Effect\\Plane.x";
  DmfPlacement at{};
  at.scale = CVector3(1, 1, 1);
  at.colour[0] = at.colour[1] = at.colour[2] = at.colour[3] = 1.0f;
  CPlacement k0{}, k1{};
  k1.time = 10;
  for (CPlacement* k : {&k0, &k1}) {
    k->scale = CVector3(1, 1, 1);
    k->colour[0] = k->colour[1] = k->colour[2] = k->colour[3] = 1.0f;
  }
  at.keys = {k0, k1};
  mesh.placements = {at};
  d.objects = {mesh};
  ASSERT_TRUE(sampledata::WriteBytesToFile("plane.dmf", WriteDmf(d)));
  CDmfModel model;
  ASSERT_TRUE(model.LoadFromFile("plane.dmf"));
  ASSERT_TRUE(model.CreateBuffers());
  ASSERT_NE(model.GetAttachedObjects().at(0).object, nullptr);

  // Fog start and end; start < 0: no fog.
  auto shade = [&](float start, float end) {
    EXPECT_TRUE(BeginFrame());
    plat::gfx::ClearTarget(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer, 0xFF000000, 1.0f, 0);
    plat::gfx::SetRenderState(plat::gfx::kRsLighting, 0);
    ClearFog();
    plat::gfx::SetRenderState(plat::gfx::kRsFogEnable, 0);
    if (start >= 0) SetFog(0xFF000000, start, end);
    EXPECT_TRUE(SetEffectShaderGlobals());
    CMatrix world;
    world.SetIdentity();
    EXPECT_TRUE(model.Draw(world, 0.0f));
    FlushDrawQueue();
    gfxtest::Rgba c = Pixel(kWidth / 2, kHeight / 2);
    EndFrame();
    ClearFog();
    plat::gfx::SetRenderState(plat::gfx::kRsFogEnable, 0);
    return c;
  };
  gfxtest::Rgba clear = shade(-1, 0);
  gfxtest::Rgba from0 = shade(0, 20);  // depth 10 is halfway from 0 to 20
  gfxtest::Rgba from4 = shade(4, 20);  // the fog's range ends 16 past its start: halfway too
  ASSERT_GT(int(clear.r), 80) << clear;
  // The fog colour is black, so half fog halves the red channel; the tolerances allow a few levels
  // of rounding.
  EXPECT_NEAR(from0.r, clear.r / 2.0, 4) << from0 << " against " << clear;
  EXPECT_NEAR(from4.r, from0.r, 3) << from4 << " against " << from0;
  model.Release();
}

// The material's face names a vertex beyond the three declared. Parsing still succeeds; only
// building the buffers refuses it.
TEST_F(EffectDraw, DmfFacesNamingMissingVerticesAreRefused) {
  const char* text = "dmf 0000 0.1\nVertex { 1 3 P 0 0 0 P 1 0 0 P 0 1 0 }\nMaterialList { 1 }\n"
                     "Material { D 1 1 1 1 1 3 0 1 7 0 }";
  CDmfModel model;
  ASSERT_TRUE(model.Parse(text, int(strlen(text))));
  EXPECT_FALSE(model.CreateBuffers());
  model.Release();
}

}  // namespace

namespace {

// The share of the frame's pixels that changed since `before` (the billboards are white on a
// dark ground).
double ChangedShare(const std::vector<uint8_t>& before, const std::vector<uint8_t>& now, int x0, int y0, int x1,
                    int y1) {
  // A pixel counts when its red and green differences sum to more than 60; rows are indexed as 160
  // pixels wide.
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      size_t i = (size_t(y) * 160 + x) * 4;
      n += std::abs(now[i] - before[i]) + std::abs(now[i + 1] - before[i + 1]) > 60;
    }
  return double(n) / double((x1 - x0) * (y1 - y0));
}

}  // namespace

// The drawing code's own measure of how much of the view the billboards hide agrees with what
// was drawn: one quad, two overlapping quads counted once where they overlap, a burst of
// particles, and a view of the window's right half measured against that half only. Off, it marks
// nothing.
TEST_F(EffectDraw, CoverageMeasuresTheViewUnderTheBillboards) {
  EfcSource one = Billboard(2.0f);
  one.elements[0].keyframes[0].scale = CVector3(2, 2, 2);
  ASSERT_TRUE(Save(one, "one.efc", 1));
  EfcSource burst;
  EfcElementSource p = MakeEfcElement("white.png", 0.0f, 2.0f);
  p.record.particles = 1;
  p.record.particleCount = 30;
  p.record.minParticleSpeed = 1.0f;
  p.record.maxParticleSpeed = 3.0f;
  p.record.speedScale = 1.0f;
  p.record.particleMotion = kEfcExpandX | kEfcExpandY | kEfcExpandZ;
  p.keyframes = {MakeEfcKeyframe(0.0f)};
  p.keyframes[0].scale = CVector3(0.4f, 0.4f, 0.4f);
  burst.elements.push_back(p);
  ASSERT_TRUE(Save(burst, "burst.efc", 2));

  struct Row {
    const char* name;
    std::vector<std::pair<uint16_t, CVector3>> effects;
    bool halfView;
    bool measure;
  } rows[] = {
      {"one quad", {{1, CVector3(1, 0.5f, 0)}}, false, true},
      {"two overlapping quads", {{1, CVector3(-1, 0, 0)}, {1, CVector3(0.5f, 1, 0)}}, false, true},
      {"a burst", {{2, CVector3(0, 0, 0)}}, false, true},
      {"half the window", {{1, CVector3(-2, 0, 0)}, {1, CVector3(2.5f, -1, 0)}}, true, true},
      {"not measuring", {{1, CVector3(0, 0, 0)}}, false, false},
  };
  // Each row spawns its effects at 0.5 s and draws them with the coverage measure on or off as the
  // row says. It then compares the measured share with the share of pixels that changed.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<CEffectInstance*> fx;
    for (const auto& e : r.effects) {
      CEffectInstance* i = SpawnEffect(&e.second, nullptr, false, e.first);
      ASSERT_NE(i, nullptr);
      i->SetTime(0.5f);
      i->UpdateElements();
      fx.push_back(i);
    }
    ASSERT_TRUE(BeginFrame());
    plat::gfx::Viewport whole = plat::gfx::GetViewport();
    plat::gfx::ClearTarget(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer, 0xFF141E3C, 1.0f, 0);
    const std::vector<uint8_t> ground = Frame();
    // For the half view, the viewport and aspect cover the right half only. Both are restored
    // after drawing, so later rows see the whole window.
    if (r.halfView) {
      plat::gfx::Viewport half = whole;
      half.width = whole.width / 2;
      half.x = whole.x + half.width;
      ASSERT_TRUE(plat::gfx::SetViewport(half));
      SetPerspective(60, float(half.width) / float(half.height), 0.1f, 1000, 0);
    }
    plat::gfx::SetRenderState(plat::gfx::kRsLighting, 0);
    SetEffectCoverageMeasure(r.measure);
    DrawEffects();
    FlushDrawQueue();
    const float measured = TakeEffectCoverage();
    SetEffectCoverageMeasure(false);
    const std::vector<uint8_t> drawn = Frame();
    const int left = r.halfView ? kWidth / 2 : 0;
    const double seen = ChangedShare(ground, drawn, left, 0, kWidth, kHeight);
    if (r.halfView) {
      // The left half must stay untouched when only the right half is the view.
      EXPECT_EQ(ChangedShare(ground, drawn, 0, 0, left, kHeight), 0.0);
      ASSERT_TRUE(plat::gfx::SetViewport(whole));
      SetPerspective(60, -1, 0.1f, 1000, 0);
    }
    if (r.measure) {
      EXPECT_GT(seen, 0.05);
      // The measure may differ from the drawn share by at most 0.03; the overlap of two quads
      // counts once in both.
      EXPECT_NEAR(measured, seen, 0.03) << "drawn " << seen;
    } else {
      EXPECT_GT(seen, 0.05);
      // Not measuring yields -1, as does a second take after a measured one.
      EXPECT_EQ(measured, -1.0f) << "no view was marked";
    }
    EXPECT_EQ(TakeEffectCoverage(), -1.0f) << "taking it clears it";
    EndFrame();
    for (CEffectInstance* i : fx) delete i;
  }
}
