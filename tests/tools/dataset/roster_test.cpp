// The written roster, read back through the game's own readers (the chara list, each
// definition, each character's resources with its companions), one row per entry, against
// what the moves of each character need of it. The needs are written out here from the
// moves' own rules, not taken from the roster table, so that a table that drifts from them
// fails as surely as a writer that drifts from the reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/graphics.h"
#include "engine/skinmesh.h"
#include "engine/meshslots.h"
#include "game/battle/shot.h"
#include "game/fighter/chara_data.h"
#include "game/settings/settings.h"
#include "game/shell/loader.h"
#include "game/shell/preload.h"
#include "game/shell/startup.h"
#include "game/shell/unity.h"
#include "platform/audio/audio.h"
#include "platform/os/os.h"
#include "platform/os/window.h"
#include "services/sound.h"
#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/dataset/roster_moves.h"

namespace fs = std::filesystem;
using namespace sampledata;

namespace {

// What the moves fix for each entry.
struct Need {
  int entry;
  const char* character;
  std::vector<int> moves;         // normal slots, then super slots (255 = empty)
  uint8_t portrait;               // the character's number in the card order
  std::vector<uint8_t> masks;     // sphere masks its moves arm, beside the combo's group 1
  int units;                      // remote units at least (exactly for 13 and 16)
  std::vector<uint8_t> loads;     // companions loaded with it
};

const std::vector<Need>& Needs() {
  static const std::vector<Need> needs = {
      {0, "Velisse", {0, 1, 2, 3, 4}, 0, {}, 0, {}},
      {1, "Orlaine", {25, 26, 27, 28, 29}, 3, {}, 0, {14}},
      {2, "Feyla", {20, 21, 22, 23, 24}, 2, {2}, 0, {}},
      {3, "Zelphine", {30, 31, 32, 33, 34}, 5, {16}, 0, {4}},
      {4, "Quoma", {35, 36, 37, 38, 39}, 6, {}, 4, {3}},
      {5, "Dravik", {10, 11, 12, 13, 14}, 1, {4}, 0, {}},
      {6, "Pirrow", {40, 41, 42, 43, 44}, 8, {}, 0, {}},
      {7, "Hestrel", {46, 47, 48, 49, 50}, 9, {}, 0, {15}},
      {8, "Tobble", {5, 6, 7, 8, 9}, 4, {0x40}, 0, {}},
      {9, "Caddrel", {15, 16, 17, 18, 19}, 7, {}, 0, {}},
      {10, "Skrell", {51, 52, 255, 255, 255}, 10, {4}, 0, {}},
      {11, "Tamsel", {53, 54, 55, 56, 57}, 11, {}, 0, {0, 1, 14}},
      {12, "Gorrin", {58, 59, 60, 61, 62}, 12, {1, 6, 26, 0x40}, 0, {}},
      {13, "Velissex", {63, 64, 65, 66, 67}, 13, {7}, 4, {16}},
      {14, "Orlaine", {25, 26, 27, 28, 29}, 3, {}, 0, {1}},
      {15, "Hestrel", {46, 47, 48, 49, 50}, 9, {}, 0, {7}},
      {16, "Velissex", {63, 64, 65, 66, 67}, 13, {7}, 4, {13}},
  };
  return needs;
}

const std::set<int> kChargeable = {0,  1,  2,  6,  7,  10, 11, 12, 15, 16, 17, 21, 25,
                                   26, 31, 32, 36, 37, 46, 47, 48, 52, 53, 54, 55, 59};
const std::set<int> kGuarding = {2, 7, 32, 37};
// The normal-slot moves that strike with the fighter's own spheres: they hit only in class 0.
const std::set<int> kStriking = {5, 12, 20, 30, 51, 58, 63};

std::string g_Dir;

class RosterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/vorn-roster-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    g_Dir = tmpl;
    std::string error;
    ASSERT_TRUE(WriteDataSet(g_Dir, &error)) << error;
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(g_Dir, ec);
  }

  void SetUp() override {
    old_ = fs::current_path();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    plat::SetMessageBoxHook([](const char*, const char*) {});
    plat::UseMemorySoundOutput(true);
    ASSERT_TRUE(app_.CreateMainWindow(nullptr, "roster test", 64, 48, 101, plat::DefaultWindowProc));
    ASSERT_TRUE(InitGraphics(&app_, 0, 0, 0));
    ASSERT_TRUE(InitSound(&app_, false, 136));
    ASSERT_TRUE(InitEffects());
    started_ = true;
    fs::current_path(g_Dir);
    ASSERT_TRUE(OpenPackFiles());
    GameState* gs = GetGameState();
    gs->NextTextureSlot = kFirstFreeTextureSlot;
    gs->NextMeshSlot = kFirstFreeMeshSlot;
    gs->NextSkinMeshSlot = kFirstFreeSkinMeshSlot;
    gs->NextEffectSlot = kFirstFreeEffectSlot;
    gs->NextSoundSlot = kFirstFreeSoundSlot;
    ASSERT_TRUE(LoadCharaUnity());
  }

  void TearDown() override {
    if (!started_) return;
    FreeCharaTable();
    ShutdownEffects();
    ShutdownSound();
    ShutdownGraphics();
    plat::DestroyMainWindow();
    plat::UseMemorySoundOutput(false);
    plat::SetMessageBoxHook(nullptr);
    std::error_code ec;
    fs::current_path(old_, ec);
  }

  CApplication app_;
  bool started_ = false;
  fs::path old_;
};

TEST_F(RosterTest, EveryEntryCarriesWhatItsMovesNeed) {
  ASSERT_EQ(GetGameState()->CharaCount, Needs().size());
  int withTwentySixPoints = 0;
  for (const Need& n : Needs()) {
    SCOPED_TRACE(std::string("entry ") + std::to_string(n.entry) + " " + n.character);
    CCharaData* d = GetCharaData(uint8_t(n.entry));
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->Name, n.character);
    EXPECT_EQ(d->PortraitIndex, n.portrait);

    // Slots: the move ids; chargeable moves charge in about a second, the others start at
    // once; one slot can store its charge.
    int kind4 = 0, chargeable = 0;
    for (int s = 0; s < 5; ++s) {
      const MoveSlot& slot = s < 3 ? d->NormalSlot[s] : d->SuperSlot[s - 3];
      int move = n.moves[size_t(s)];
      EXPECT_EQ(slot.MoveId, move) << "slot " << s;
      if (move == 255) continue;
      if (kChargeable.count(move)) {
        ++chargeable;
        EXPECT_GT(slot.ChargeKind, 0) << "move " << move;
        EXPECT_GE(slot.ChargeRate, 0.8f) << "move " << move;
        EXPECT_LE(slot.ChargeRate, 1.25f) << "move " << move;
      } else {
        EXPECT_EQ(slot.ChargeKind, 0) << "move " << move;
      }
      kind4 += slot.ChargeKind == 4;
      // The computer's class of the slot: the guarding moves 2 or 3, raised at once (never a
      // charge kind the computer holds); a normal slot whose move is used from afar 1; the
      // moves of the middle and close distances (those striking with their own spheres among
      // them) and the supers 0.
      if (kGuarding.count(move)) {
        EXPECT_TRUE(slot.Variant == 2 || slot.Variant == 3) << "move " << move;
        EXPECT_NE(slot.ChargeKind, 2) << "move " << move;
        EXPECT_NE(slot.ChargeKind, 4) << "move " << move;
      } else if (s < 3 && slot.Reach > 60.0f && !kStriking.count(move)) {
        EXPECT_EQ(slot.Variant, 1) << "move " << move;
      } else {
        EXPECT_EQ(slot.Variant, 0) << "move " << move;
      }
      // Within the computer player's preferred distances.
      EXPECT_GE(slot.Reach, 10.0f) << "move " << move;
      EXPECT_LE(slot.Reach, 160.0f) << "move " << move;
    }
    EXPECT_EQ(kind4, chargeable ? 1 : 0);
    EXPECT_GT(d->SuperSlot[0].MoveId == 255 ? 1 : d->SuperSlot[0].Durability, 0);

    // The world's scale: the move cameras look at 3.4-5 above the feet, the upper body of a
    // figure 6.8-9.2 tall; a captive held 0.8 inside its radius is held off its centre line.
    EXPECT_GE(d->Height, 6.8f - 1e-3f);
    EXPECT_LE(d->Height, 9.2f + 1e-3f);
    EXPECT_GT(d->Radius, 0.8f);

    // Voices, bone points, spheres and the groups the melee masks arm.
    EXPECT_GE(d->SoundCount, 42);
    for (uint16_t v = 0; v < d->SoundCount; ++v) EXPECT_LE(d->Sounds[v].Duration, 1.5f) << "voice " << v;
    EXPECT_GE(d->BonePointCount, 4);
    withTwentySixPoints += d->BonePointCount >= 26;
    ASSERT_EQ(d->HitSphereCount, 13);
    EXPECT_EQ(d->HitSpheres[1].Group, 0) << "sphere 1 is the body point";
    std::vector<uint8_t> masks = n.masks;
    masks.push_back(1);
    for (uint8_t mask : masks) {
      bool armed = false;
      for (int h = 0; h < d->HitSphereCount; ++h) armed = armed || (d->HitSpheres[h].Group & mask);
      EXPECT_TRUE(armed) << "mask " << int(mask) << " finds no sphere";
    }

    // Units: exactly four on Velissex and its form, four or more on Quoma, one turned.
    if (n.entry == 13 || n.entry == 16) {
      EXPECT_EQ(d->RemoteUnitCount, 4);
    } else {
      EXPECT_GE(d->RemoteUnitCount, n.units);
    }
    if (d->RemoteUnitCount) {
      int turned = 0;
      for (int u = 0; u < d->RemoteUnitCount; ++u)
        turned += d->RemoteUnitDefs[u].FacingOffset.x != 0 || d->RemoteUnitDefs[u].FacingOffset.y != 0 ||
                  d->RemoteUnitDefs[u].FacingOffset.z != 0;
      EXPECT_GE(turned, 1);
    }

    // Resources through the game's loader, companions with them.
    ASSERT_TRUE(LoadCharaResources(uint8_t(n.entry)));
    EXPECT_TRUE(d->ResourcesLoaded);
    for (uint8_t c : n.loads) EXPECT_TRUE(GetCharaData(c)->ResourcesLoaded) << "companion " << int(c);
    for (int u = 0; u < d->RemoteUnitCount; ++u) EXPECT_NE(d->RemoteUnitDefs[u].Frame, nullptr) << "unit " << u;

    // A set of its own for every animation entry 0-96; 93 and 94 may fall back to set 0.
    CSkinMesh* body = d->GetMesh();
    ASSERT_NE(body, nullptr);
    std::set<int> sets;
    for (int e = 0; e <= 96; ++e) {
      if ((e == 93 || e == 94) && d->Motion[e] == 0) continue;
      EXPECT_LT(d->Motion[e], body->GetAnimationSetCount()) << "entry " << e;
      EXPECT_TRUE(sets.insert(d->Motion[e]).second) << "entry " << e << " shares its set";
    }
    // 20-24 consecutive: the idle variants are drawn as entry 20 + rand() % 5.
    for (int e = 21; e <= 24; ++e) EXPECT_EQ(d->Motion[e], d->Motion[20] + (e - 20));
    // The held part 0 comes back to rest: skinned, with animations 0-4.
    ASSERT_GE(d->PartCount, 1);
    EXPECT_TRUE(d->Parts[0].Skinned);
    CSkinMesh* part = d->Parts[0].MeshSlot >= 0 ? GetSkinMesh(uint16_t(d->Parts[0].MeshSlot)) : nullptr;
    ASSERT_NE(part, nullptr);
    EXPECT_GE(part->GetAnimationSetCount(), 5u);
  }
  EXPECT_GE(withTwentySixPoints, 1);
}

TEST_F(RosterTest, FormsCompanionsAndWhatACaptiveIsReadFor) {
  auto d = [](int i) { return GetCharaData(uint8_t(i)); };
  // Orlaine's forms differ by weight class: move 27 goes from the nonzero one to 14.
  EXPECT_NE(d(1)->WeightClass, 0);
  EXPECT_EQ(d(14)->WeightClass, 0);
  // Hestrel's awakened form and back; Velissex's finisher form returns to 13.
  EXPECT_EQ(d(7)->AwakenedFormChara, 15);
  EXPECT_EQ(d(15)->BaseFormChara, 7);
  EXPECT_EQ(d(16)->BaseFormChara, 13);
  for (int i = 0; i < 14; ++i) EXPECT_GE(d(i)->BaseFormChara, kNoFormChara) << "entry " << i;
  // Summoned entries and forms trail after-images.
  for (int i : {0, 1, 3, 4, 14, 15, 16}) EXPECT_NE(d(i)->AfterImageEffect, -1) << "entry " << i;
  // Gorrin's hats: texture-variant table 5 with four entries.
  EXPECT_EQ(d(12)->VariantCount[5], 4);
  // Across the roster: shot styles 0 and 2, shot types whose +1 and +2 exist, a margin,
  // shooting parts and none, guard kinds 0 and above, guard effects.
  std::set<int> styles, guards;
  bool part = false, noPart = false, guardEffect = false;
  for (int i = 0; i < kRosterSize; ++i) {
    styles.insert(d(i)->VolleyKind);
    guards.insert(d(i)->GuardKind);
    EXPECT_LT(d(i)->ShotTypeId + 2, kShotTypeCount) << "entry " << i;
    EXPECT_GT(d(i)->VolleyInterval2, 0.0f);
    part = part || d(i)->ShotPart != 255;
    noPart = noPart || d(i)->ShotPart == 255;
    guardEffect = guardEffect || d(i)->GuardAnimEffect2 != -1;
  }
  EXPECT_TRUE(styles.count(0) && styles.count(2));
  EXPECT_TRUE(guards.count(0) && guards.size() >= 2);
  EXPECT_TRUE(part && noPart && guardEffect);
  // Some entries play intro motions of their own.
  int intros = 0;
  for (int i = 0; i < kRosterSize; ++i) intros += d(i)->Motion[93] != 0 && d(i)->Motion[94] != 0;
  EXPECT_GE(intros, 1);
  EXPECT_LT(intros, kRosterSize);
}

}  // namespace
