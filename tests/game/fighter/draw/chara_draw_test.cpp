// Fighter drawing on the offscreen device, read back: the far cull and its exceptions, the
// near fade, the grey technique, the trail ribbon's buffer, the shadow and the arena wall.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/meshslots.h"
#include "engine/renderstate.h"
#include "engine/shaders.h"
#include "engine/texture.h"
#include "engine/texture_slots.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara_util.h"
#include "game/fighter/support/fighter_fixture.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/gfx.h"
#include "support/effect_file_fixture.h"
#include "tools/sampledata/dds_writer.h"
#include "tools/sampledata/xfile_writer.h"


namespace {

namespace gfx = plat::gfx;
using fightertest::FighterTest;

constexpr int kW = 160, kH = 120;  // the fixture's window
constexpr uint16_t kRedTexture = 21, kShadowTexture = 20, kTrailTexture = 26;

struct Pixel {
  int r, g, b;
};

void SaveFile(const std::string& gamePath, const std::string& bytes) {
  std::string p = gamePath;
  for (char& ch : p)
    if (ch == '\\') ch = '/';
  std::filesystem::path fp(p);
  if (fp.has_parent_path()) std::filesystem::create_directories(fp.parent_path());
  std::ofstream(fp, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

void SolidTexture(const char* path, uint32_t argb, uint16_t slot) {
  std::vector<uint32_t> texels(8 * 8, argb);
  SaveFile(path, sampledata::EncodeDds(8, 8, sampledata::DdsFormat::kA8R8G8B8, texels.data()));
  ASSERT_TRUE(LoadTextureFromFile(path, slot));
}

class CharaDraw : public FighterTest {
 protected:
  static void SetUpTestSuite() {
    FighterTest::SetUpTestSuite();
    // The game's skinning: indexed meshes drawn through the effect file in user shader 0.
    fx_ = vorn_test::LoadSampleEffectFile(0);
    ASSERT_NE(fx_, nullptr);
    SelectSkinShader(0);
    SetSkinningMethod(4);
    sampledata::SampleFighterOptions o;
    o.scale = 1.0f;  // the camera and pixels below are placed for a figure two units tall
    o.bodyMeshFile = "Chara\\Drawn\\Body.x";
    o.partPrefix = "Chara\\Drawn\\Weapon";
    def_ = LoadDefinition(o, "Data\\Chara\\Drawn.chr");
    ASSERT_NE(def_, nullptr);
    ASSERT_TRUE(InitShots());
    SolidTexture("Tex\\Red.dds", 0xFFFF0000, kRedTexture);
    SolidTexture("Tex\\Shadow.dds", 0xFFFFFFFF, kShadowTexture);
    SolidTexture("Tex\\Trail.dds", 0xFFFFFFFF, kTrailTexture);
    sampledata::BoxOptions box;
    box.inward = true;
    box.materials = {sampledata::MakeXMaterial(0.2f, 0.9f, 0.9f)};
    SaveFile("Mesh\\Wall.x", sampledata::WriteXText(sampledata::MakeBoxX(box)));
    ASSERT_TRUE(LoadXMeshFromFile("Mesh\\Wall.x", 0));
    red_.Texture = GetTexture(kRedTexture)->GetD3DTexture();
  }
  static void TearDownTestSuite() {
    ReleaseShots();
    if (def_) {
      def_->Unload();
      delete def_;
      def_ = nullptr;
    }
    ReleaseXMesh(0);
    SetSkinningMethod(2);
    FighterTest::TearDownTestSuite();
  }

  // A fighter at the origin facing the camera, in its idle pose, its body material showing
  // the red texture.
  CChara* Fighter(uint8_t index = 1, const CCharaData* def = nullptr) {
    CChara* c = NewFighter(index, 0, def ? def : def_);
    c->VariantCount[0] = 1;
    c->VariantTable[0] = &red_;
    c->CreateAnimInstances();
    c->ChangeAnimation(c->Motion[0], 1, 1);
    c->Status.Rotation = CVector3(0, 180, 0);
    c->UpdateBoneFrames();
    return c;
  }

  // Eye on +z looking back at the fighter's middle, lit from the eye's side.
  static void Camera(const CVector3& eye = CVector3(0, 1, 6), const CVector3& at = CVector3(0, 1, 0),
                     const CVector3& up = CVector3(0, 1, 0)) {
    SetCameraLookAt(0, 1, &eye, &at, &up, 0);
    SetPerspective(60, -1, 0.1f, 2000, 0);
    SetViewport(0, 0, 0, 0);
    const float dir[3] = {0, -0.6f, -0.8f}, white[4] = {1, 1, 1, 1}, ambient[4] = {0.3f, 0.3f, 0.3f, 1};
    vorn_test::SetEffectSceneGlobals(fx_, dir, white, ambient);
  }

  static void Begin(uint32_t background = 0xFF000000) {
    ASSERT_TRUE(BeginFrame());
    gfx::ClearTarget(0, nullptr, gfx::kClearTarget, background, 1.0f, 0);
  }
  static std::vector<uint8_t> End() {
    std::vector<uint8_t> f(size_t(kW) * kH * 4);
    EXPECT_TRUE(gfx::ReadPixels(0, 0, kW, kH, f.data()));
    EndFrame();
    return f;
  }
  static Pixel At(const std::vector<uint8_t>& f, int x, int y) {
    const uint8_t* p = &f[(size_t(y) * kW + x) * 4];
    return {p[0], p[1], p[2]};
  }
  // Pixels where red stands out: the textured body.
  static int RedPixels(const std::vector<uint8_t>& f) {
    int n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        Pixel p = At(f, x, y);
        n += p.r > 60 && p.r > 2 * p.g + 20;
      }
    return n;
  }
  // The body's pixels around the screen centre (the chest).
  static Pixel Chest(const std::vector<uint8_t>& f) { return At(f, kW / 2, kH / 2); }

  static CCharaData* def_;
  static gfx::Effect* fx_;
  static VariantEntry red_;
};

CCharaData* CharaDraw::def_ = nullptr;
gfx::Effect* CharaDraw::fx_ = nullptr;
VariantEntry CharaDraw::red_ = {};

TEST_F(CharaDraw, FarFightersAreCulledAt550UnlessSomethingOfTheirsMustBePosed) {
  CChara* c = Fighter();
  CChara* partner = Fighter(2);
  std::vector<PartDef> parts(c->Parts, c->Parts + c->PartCount);
  struct Row {
    const char* name;
    float distance;
    int exception;  // 0 none, 1 unit frames on the body, 2 kind 12, 3 grab partner, 4 part with unit frames
    bool drawn;
  } rows[] = {
      {"549.9", 549.9f, 0, true},  {"550", 550.0f, 0, false}, {"600", 600.0f, 0, false},
      {"body unit frames", 550.0f, 1, true}, {"kind 12", 550.0f, 2, true}, {"grab partner", 550.0f, 3, true},
      {"part with unit frames", 550.0f, 4, true},
  };
  Camera();
  for (const Row& r : rows) {
    c->UnitFramesOnBody = r.exception == 1;
    c->CharaKind = r.exception == 2 ? 12 : 0;
    c->Status.GrabPartner = r.exception == 3 ? partner : nullptr;
    parts[0].HasUnitFrames = r.exception == 4;
    c->Parts = parts.data();
    // The view position only decides the cull; the camera stays close enough to see.
    CVector3 view = GetCharaCentre(c) + CVector3(0, 0, r.distance);
    Begin();
    c->Draw(&view, 0, 0);
    std::vector<uint8_t> f = End();
    EXPECT_EQ(RedPixels(f) > 50, r.drawn) << r.name << ": " << RedPixels(f);
  }
  c->Parts = def_->Parts;
  c->Status.GrabPartner = nullptr;
}

TEST_F(CharaDraw, WithinSixTheFighterShowsUntexturedAndHalfTransparent) {
  CChara* c = Fighter();
  Camera();
  CVector3 view = GetCharaCentre(c) + CVector3(0, 0, 5);
  SetBlendMode(kBlendAlpha);
  Begin(0xFF0000FF);
  c->Draw(&view, 0, 0);  // this draw does not allow the fade
  Pixel solid = Chest(End());
  Begin(0xFF0000FF);
  c->Draw(&view, 1, 0);
  Pixel faded = Chest(End());
  EXPECT_STREQ(gfx::GetTechnique(fx_), "NonTexture_Version_20");
  SetBlendMode(kBlendOpaque);

  EXPECT_GT(solid.r, 100);
  EXPECT_LT(solid.b, 20) << "the opaque body hides the blue behind it";
  // A grey body with the blue behind showing through it: no red texture.
  EXPECT_NEAR(faded.r, faded.g, 4);
  EXPECT_GT(faded.b, faded.r + 20);
  EXPECT_GT(faded.b, 60);

  // Beyond 6 the fade does not apply.
  view = GetCharaCentre(c) + CVector3(0, 0, 6.5f);
  Begin(0xFF0000FF);
  c->Draw(&view, 1, 0);
  EXPECT_GT(Chest(End()).r, 100);
}

TEST_F(CharaDraw, TechniqueFollowsTheShaderLevelAndTheGreyReaction) {
  CChara* c = Fighter();
  Camera();
  CVector3 view = GetCharaCentre(c) + CVector3(0, 0, 50);
  struct Row {
    uint8_t level, state, reaction;
    int nearFade;
    const char* technique;
  } rows[] = {
      {0, 0, 0, 0, "Version_20"},        {1, 0, 0, 0, "Version_11"},
      {0, 11, 14, 0, "VersionGray_20"},  {1, 11, 14, 0, "VersionGray_11"},
      {0, 11, 12, 0, "Version_20"},      {1, 0, 0, 1, "NonTexture_Version_11"},
  };
  for (const Row& r : rows) {
    c->Status.ActionState = r.state;
    c->Status.ReactionKind = r.reaction;
    CVector3 v = r.nearFade ? GetCharaCentre(c) + CVector3(0, 0, 3) : view;
    gfx::SetTechnique(fx_, "Stage");
    c->Draw(&v, r.nearFade, r.level);
    EXPECT_STREQ(gfx::GetTechnique(fx_), r.technique) << int(r.level) << "/" << int(r.state) << "/" << int(r.reaction);
  }
  // Without user shaders no technique is chosen.
  gfx::SetTechnique(fx_, "Stage");
  c->Draw(&view, 0, 2);
  EXPECT_STREQ(gfx::GetTechnique(fx_), "Stage");

  // The grey reaction shows the red body in grey.
  view = GetCharaCentre(c) + CVector3(0, 0, 6);
  c->Status.ActionState = 11;
  c->Status.ReactionKind = 14;
  Begin();
  c->Draw(&view, 0, 0);
  Pixel grey = Chest(End());
  EXPECT_GT(grey.r, 20);
  EXPECT_NEAR(grey.r, grey.g, 4);
  EXPECT_NEAR(grey.g, grey.b, 4);
  c->Status.ActionState = 0;
  Begin();
  c->Draw(&view, 0, 0);
  Pixel red = Chest(End());
  EXPECT_GT(red.r, 2 * red.g + 20);
}

// A story scene that poses the face writes the three face cells and sets the flag: drawing
// then leaves them as written, and samples the voice's tracks again once the flag is cleared.
TEST_F(CharaDraw, FrozenFaceKeepsTheCellsTheSceneWrote) {
  CChara* c = Fighter();
  Camera();
  CVector3 view = GetCharaCentre(c) + CVector3(0, 0, 50);
  TrackKey keys[3][2] = {{{3, 0}, {4, 1}}, {{5, 0}, {6, 1}}, {{7, 0}, {8, 1}}};
  KeyTrack tracks[3] = {{2, keys[0]}, {2, keys[1]}, {2, keys[2]}};
  for (int ch = 0; ch < 3; ++ch) {
    c->KeyTrackCount[ch] = 1;
    c->KeyTracks[ch] = &tracks[ch];
  }
  c->Status.FaceTime = 1.0f;
  auto cells = [&] {
    return std::vector<int>{c->Status.VariantChoice[1], c->Status.VariantChoice[2], c->Status.VariantChoice[5]};
  };
  c->Draw(&view, 0, 0);
  EXPECT_EQ(cells(), (std::vector<int>{4, 6, 8}));

  c->Status.FaceFrozen = 1;
  c->Status.VariantChoice[1] = 0, c->Status.VariantChoice[2] = 1, c->Status.VariantChoice[5] = 2;
  c->Status.FaceTime = 0.5f;
  c->Draw(&view, 0, 0);
  EXPECT_EQ(cells(), (std::vector<int>{0, 1, 2}));

  c->Status.FaceFrozen = 0;
  c->Draw(&view, 0, 0);
  EXPECT_EQ(cells(), (std::vector<int>{3, 5, 7}));
  for (int ch = 0; ch < 3; ++ch) {
    c->KeyTrackCount[ch] = 0;
    c->KeyTracks[ch] = nullptr;
  }
}

TEST_F(CharaDraw, TrailRibbonFillsAtMostTwentyEntriesAndSkipsShortTrails) {
  CCharaData longTrail = *def_;
  longTrail.TrailLength = 30;
  CChara* c = Fighter(1, &longTrail);
  for (int i = 0; i < 30; ++i) {
    c->Status.TrailBase[i] = CVector3(float(i), 0, 0);
    c->Status.TrailTip[i] = CVector3(float(i), 1, 0);
  }
  struct Vertex {
    float x, y, z;
    uint32_t diffuse;
    float u, v;
  };
  static_assert(sizeof(Vertex) == 24, "the ribbon vertex");
  gfx::VertexBuffer* vb = GetRibbonVertices();
  ASSERT_NE(vb, nullptr);
  auto fill = [&](uint8_t byte) {
    void* p = gfx::LockVertexBuffer(vb, 0, 0, 0);
    ASSERT_NE(p, nullptr);
    std::memset(p, byte, 40 * sizeof(Vertex));
    gfx::UnlockVertexBuffer(vb);
  };
  auto read = [&] {
    std::vector<Vertex> out(40);
    const void* p = gfx::LockVertexBuffer(vb, 0, 0, gfx::kLockReadOnly);
    std::memcpy(out.data(), p, 40 * sizeof(Vertex));
    gfx::UnlockVertexBuffer(vb);
    return out;
  };

  fill(0xAB);
  Camera(CVector3(10, 0.5f, 20), CVector3(10, 0.5f, 0));
  Begin();
  c->DrawWeaponTrailRibbon();
  std::vector<uint8_t> f = End();
  std::vector<Vertex> v = read();
  for (int i = 0; i < 20; ++i) {
    const Vertex& b = v[2 * i];
    const Vertex& t = v[2 * i + 1];
    EXPECT_EQ(b.x, float(i));
    EXPECT_EQ(b.y, 0.0f);
    EXPECT_EQ(t.y, 1.0f);
    EXPECT_FLOAT_EQ(b.u, float(i) / 20.0f);
    EXPECT_EQ(b.v, 1.0f);
    EXPECT_EQ(t.v, 0.0f);
    EXPECT_EQ(b.diffuse, uint32_t(255 - 12 * i) << 24 | 0xFFFFFFu) << i;
    EXPECT_EQ(t.diffuse, b.diffuse);
  }
  // The ribbon shows between its ends, brightest at the head (x = 0, left of centre).
  int lit = 0;
  for (int x = 0; x < kW; ++x) lit += At(f, x, kH / 2).r > 40;
  EXPECT_GT(lit, kW / 4);

  // One entry is no ribbon: the buffer is left alone.
  CCharaData shortTrail = *def_;
  shortTrail.TrailLength = 1;
  CChara* s = Fighter(2, &shortTrail);
  fill(0xAB);
  s->DrawWeaponTrailRibbon();
  v = read();
  uint32_t untouched;
  std::memset(&untouched, 0xAB, 4);
  EXPECT_EQ(v[0].diffuse, untouched);
  SetBlendMode(kBlendOpaque);
}

TEST_F(CharaDraw, ShadowFallsOnAFloorBelowButNotOnWallsOrFarFloors) {
  CChara* c = Fighter();
  c->HitSpherePositions[1] = CVector3(0, 1, 0);
  struct Row {
    const char* name;
    CVector3 a, b, c;
    bool shadow;
  } rows[] = {
      {"floor below", {-10, -1, -10}, {-10, -1, 10}, {10, -1, 10}, true},
      {"floor facing down", {-10, -1, -10}, {10, -1, 10}, {-10, -1, 10}, false},
      {"wall", {-10, -10, -0.2f}, {-10, 10, -0.2f}, {10, 10, -0.2f}, false},
      {"floor 127 below the aim point", {-10, -126, -10}, {-10, -126, 10}, {10, -126, 10}, false},
      {"floor 120 below", {-10, -119, -10}, {-10, -119, 10}, {10, -119, 10}, true},
  };
  for (const Row& r : rows) {
    CStage stage;
    stage.CollisionFlag = 1;
    MeshPositions* v = stage.GetCollisionVertices();
    v->positions = new CVector3[3]{r.a, r.b, r.c};
    v->count = 3;
    v->stride = 12;
    MeshIndices* t = stage.GetCollisionTriangles();
    t->indices = new uint16_t[3]{0, 1, 2};
    t->count = 1;
    // From straight above, down onto the floor's plane.
    Camera(CVector3(0, 6, 0), CVector3(0, r.a.y, 0), CVector3(0, 0, -1));
    SetBlendMode(kBlendAlpha);
    Begin();
    c->DrawShadow(&stage);
    Pixel p = At(End(), kW / 2 + 2, kH / 2 + 2);
    SetBlendMode(kBlendOpaque);
    EXPECT_EQ(p.r > 5, r.shadow) << r.name << ": " << p.r;
    delete[] v->positions;
    delete[] t->indices;
    *v = MeshPositions{};
    *t = MeshIndices{};
  }
}

TEST_F(CharaDraw, ArenaWallShowsOnlyWithin25OfASide) {
  CChara* c = Fighter();
  CStage stage;
  stage.HalfExtents = CVector3(50, 20, 60);
  struct Row {
    CVector3 position;
    bool wall;
  } rows[] = {
      {{0, 0, 0}, false}, {{24.9f, -1, 0}, false}, {{25.1f, -1, 0}, true}, {{-25.1f, -1, 0}, true},
      {{0, -1, 34.9f}, false}, {{0, -1, 35.1f}, true}, {{0, -1, -40}, true},
  };
  for (const Row& r : rows) {
    c->Status.Position = r.position;
    gfx::SetTechnique(fx_, "Stage");
    c->DrawStageBoundary(&stage);
    EXPECT_EQ(std::string(gfx::GetTechnique(fx_)) == "StageBox", r.wall) << r.position.x << ", " << r.position.z;
  }
  // Near the +x side the wall shows in front of the fighter, fading with its distance.
  c->Status.Position = CVector3(45, -1, 0);
  Camera(CVector3(40, 0, 0), CVector3(50, 0, 0));
  Begin();
  c->DrawStageBoundary(&stage);
  Pixel near = Chest(End());
  EXPECT_GT(near.g, 60);
  c->Status.Position = CVector3(20, -1, 0);
  Begin();
  c->DrawStageBoundary(&stage);
  EXPECT_LT(Chest(End()).g, 5);
}

}  // namespace
