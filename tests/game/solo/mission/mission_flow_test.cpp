// The mission scene as a player goes through it, on the whole game and the sample data: the
// list, a mission read and loaded, its battle, the result and its menu, the records in the
// settings file; the pause; waiting fighters and the crowd rules on missions the test widens;
// missions that cannot be read or loaded. The test ends battles itself through the fighters.
// The tests run in order on one game: the records build up from one test to the next.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/pack.h"
#include "game/fighter/chara.h"
#include "game/settings/settings.h"
#include "game/shell/scene.h"
#include "game/shell/startup.h"
#include "game/solo/mission_entry.h"
#include "game/solo/mission_scene.h"
#include "mission_world.h"

namespace {

using missiontest::VersusWorld;

// Reads the whole file as raw bytes; a file that cannot be opened reads as an empty string,
// because the stream is at its end from the start.
std::string ReadFile(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The mission records the settings file holds, as the game reads them back.
std::vector<MissionProgress> FileRecords(uint8_t* count) {
  // The records come from the file on disk, not from the live state, so comparing them with
  // GetGameState() shows whether a save actually reached the file.
  const std::string bytes = ReadFile("Data/GameConfig.dat");
  GameSettings settings;
  GameState state{};
  // The vector owns the table the parser fills through MissionProgressTable, and it is sized from
  // the live mission count. It is returned after the local state is released, so the records
  // outlive the pointer to them.
  std::vector<MissionProgress> records(GetGameState()->MissionCount);
  state.MissionCount = GetGameState()->MissionCount;
  state.MissionProgressTable = records.data();
  ParseGameConfig(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &settings, &state);
  *count = state.MissionProgressCount;
  ReleaseAddressRules(&state);
  return records;
}

// Two records are equal only when every byte matches, so a change in any field shows.
bool SameRecord(const MissionProgress& a, const MissionProgress& b) { return memcmp(&a, &b, sizeof a) == 0; }

// Slot 0 is the player. Each other filled slot on a team other than the player's has its life set
// to zero, and allies and empty slots are left alone.
void KnockOutOpponents() {
  for (int i = 1; i < kMaxMissionCharas; ++i)
    if (g_MissionCharas[i] && g_MissionCharas[i]->GetTeam() != g_MissionCharas[0]->GetTeam())
      g_MissionCharas[i]->GetStatus()->Life = 0.0f;
}

// Entry `from` copied into entries CharaCount .. n - 1, on team `team`.
void Widen(int n, int from, uint8_t team) {
  // The new array comes zeroed from calloc and the old entries are copied into it. Then every slot
  // from CharaCount up to n - 1 gets a copy of entry `from` with its Team overwritten. For
  // example, Widen(8, 1, 1) on a two-entry mission keeps entries 0 and 1 and fills 2 to 7 with
  // team-1 copies of entry 1. n must not be below CharaCount, and it is stored in a uint8_t.
  MissionData& d = g_MissionData;
  auto* grown = static_cast<StageCharaEntry*>(calloc(size_t(n), sizeof(StageCharaEntry)));
  memcpy(grown, d.Fighters, sizeof(StageCharaEntry) * d.CharaCount);
  for (int i = d.CharaCount; i < n; ++i) {
    grown[i] = d.Fighters[from];
    grown[i].Team = team;
  }
  free(d.Fighters);
  d.Fighters = grown;
  d.CharaCount = uint8_t(n);
}

// One world starts on the title scene for the whole suite, and each SetUp only re-enters the
// mission scene. The live game state and the settings file carry over, so every test relies on the
// ones before it.
class MissionFlowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    started_ = world_.Start(kSceneTitle, &error);
    // A failed start is recorded here rather than aborting in a static function; every test's
    // SetUp then stops on started_.
    if (!started_) ADD_FAILURE() << error;
  }
  static void TearDownTestSuite() { world_.Stop(); }
  void SetUp() override {
    ASSERT_TRUE(started_);
    ASSERT_TRUE(missiontest::StartMissionScene());
  }
  // `edit`, when given, is handed to PlayMission; the widening tests use it to change
  // g_MissionData.
  static void Play(uint32_t row, const std::function<void()>& edit = nullptr) {
    std::string error;
    ASSERT_TRUE(missiontest::PlayMission(row, edit, &error)) << error;
  }

  static inline VersusWorld world_;
  static inline bool started_ = false;
};

// The result is reached but no menu choice is made. Re-entering the scene stands in for closing
// the window, and afterwards the file must be unchanged and no record kept.
TEST_F(MissionFlowTest, ClosingAtTheResultSavesNothing) {
  const std::string before = ReadFile("Data/GameConfig.dat");
  ASSERT_EQ(GetGameState()->MissionProgressCount, 0);
  Play(0);
  // Mission 0 has nobody to fight: its battle is over on the first frame.
  for (int i = 1; i < g_MissionData.CharaCount; ++i) EXPECT_EQ(g_MissionData.Fighters[i].Team, 0) << i;
  ASSERT_TRUE(missiontest::EndBattle(nullptr));
  ASSERT_LT(ComputeMissionRating(), kMissionFailed);
  // A cleared mission waits for a key after 6980 ms.
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_MissionScene.Timer >= 7100; }, 600));
  EXPECT_EQ(g_MissionScene.MenuOpen, 0u);
  ASSERT_TRUE(missiontest::StartMissionScene());  // the scene ends as when the window closes
  EXPECT_EQ(ReadFile("Data/GameConfig.dat"), before);
  EXPECT_EQ(GetGameState()->MissionProgressCount, 0);
}

TEST_F(MissionFlowTest, FirstClearOfMissionZeroRecordsAndSaves) {
  Play(0);
  ASSERT_TRUE(missiontest::EndBattle(KnockOutOpponents));
  // TimeLeft and the rating are caught before the menu choice, because the record written on
  // choosing must hold exactly these values.
  const float timeLeft = g_MissionScene.TimeLeft;
  const uint8_t rating = ComputeMissionRating();
  ASSERT_LT(rating, kMissionFailed);
  ASSERT_TRUE(missiontest::OpenResultMenu(true));
  ASSERT_TRUE(missiontest::ChooseAndConfirm(0));  // mission select
  EXPECT_EQ(g_MissionState, kMissionSelect);
  EXPECT_EQ(g_MissionScene.Cursor, 0u) << "on the mission just played";
  EXPECT_EQ(GetGameState()->MissionProgressCount, 1);

  uint8_t count = 0;
  const std::vector<MissionProgress> records = FileRecords(&count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(records[0].Rating, rating);
  EXPECT_EQ(records[0].Time, timeLeft);
  // The record read from the file and the live table's first record agree in every byte.
  EXPECT_TRUE(SameRecord(records[0], GetGameState()->MissionProgressTable[0]));

  // The first clear wrote mission 0's illustration out of the Loading pack, byte for byte.
  const CPackFile& loading = GetPackFiles()[kPackLoading];
  const PackEntry* entry = loading.FindEntry("Illust\\Illust01.bmp");
  ASSERT_NE(entry, nullptr);
  uint8_t* bytes = loading.ReadEntry(entry);
  ASSERT_NE(bytes, nullptr);
  const std::string stored(reinterpret_cast<const char*>(bytes), entry->size);
  free(bytes);
  EXPECT_EQ(ReadFile("Illust/Illust01.bmp"), stored);
}

TEST_F(MissionFlowTest, FailedMissionOpensItsMenuAndRetryLoadsItAgain) {
  // Because the previous test cleared mission 0, `before` holds that clear's record. Both it and
  // the file must come through the failure and the retry unchanged.
  const MissionProgress before = GetGameState()->MissionProgressTable[0];
  const std::string file = ReadFile("Data/GameConfig.dat");
  Play(0);
  const uint8_t charas = g_MissionData.CharaCount;
  ASSERT_TRUE(missiontest::EndBattle([] { g_MissionCharas[0]->GetStatus()->Life = 0.0f; }));
  EXPECT_EQ(ComputeMissionRating(), kMissionFailed);
  ASSERT_TRUE(missiontest::OpenResultMenu(false)) << "a failed mission's menu opens by itself";
  ASSERT_TRUE(missiontest::ChooseAndConfirm(0));  // retry
  EXPECT_EQ(g_MissionState, kMissionLoading);
  // The retry passes through loading to the intro within five frames. The same fighter count and a
  // living player show that the mission was loaded afresh rather than left in its failed state.
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_MissionState == kMissionIntro; }, 5));
  EXPECT_EQ(g_MissionData.MissionNumber, 0u);
  EXPECT_EQ(g_MissionData.CharaCount, charas);
  ASSERT_NE(g_MissionCharas[0], nullptr);
  EXPECT_GT(g_MissionCharas[0]->GetStatus()->Life, 0.0f);
  EXPECT_TRUE(SameRecord(GetGameState()->MissionProgressTable[0], before)) << "a failure records nothing";
  EXPECT_EQ(ReadFile("Data/GameConfig.dat"), file);
}

TEST_F(MissionFlowTest, SecondMissionThenASecondClearKeepBothRecords) {
  // This depends on the single record from the earlier clear. Mission 1's kind is checked because
  // the faked stats below only rate a kind that counts defeats.
  ASSERT_EQ(GetGameState()->MissionProgressCount, 1);
  ASSERT_EQ(GetGameState()->MissionTable[1].Kind, kMissionDefeatMany);
  // Counts the entries in Illust. An error, such as the folder not existing, counts as zero, since
  // the loop stops on ec.
  const auto illustrations = [] {
    std::error_code ec;
    int n = 0;
    for (auto it = std::filesystem::directory_iterator("Illust", ec); !ec && it != std::filesystem::directory_iterator();
         ++it)
      ++n;
    return n;
  };
  const int before = illustrations();
  Play(1);
  // Kind 1 rates the defeated count; the battle ends at the time limit.
  const uint32_t grade1 = g_MissionData.Thresholds[1].Value;
  ASSERT_TRUE(missiontest::EndBattle([&] {
    g_MissionCharas[0]->GetBattleStats()->KnockOuts = grade1 + 1;
    g_MissionScene.TimeLeft = 0.001f;
  }));
  EXPECT_EQ(g_MissionScene.TimeLeft, 0.0f);
  EXPECT_EQ(ComputeMissionRating(), 1);
  ASSERT_TRUE(missiontest::OpenResultMenu(true));
  ASSERT_TRUE(missiontest::ChooseAndConfirm(1));  // quit records too
  EXPECT_EQ(g_SceneId, kSceneTitle);
  EXPECT_EQ(illustrations(), before) << "an odd mission has no illustration";
  uint8_t count = 0;
  std::vector<MissionProgress> records = FileRecords(&count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(records[1].Rating, 1);
  EXPECT_EQ(records[1].Value, grade1 + 1);
  const MissionProgress first = records[0], second = records[1];

  // Mission 0 again, won more slowly: the record keeps its better rating and time.
  ASSERT_TRUE(missiontest::StartMissionScene());
  Play(0);
  // Twenty seconds less time left than the first clear had. The saved Time must remain the first
  // clear's, and the rating must not drop.
  g_MissionScene.TimeLeft = first.Time - 20.0f;
  ASSERT_TRUE(missiontest::EndBattle(KnockOutOpponents));
  ASSERT_TRUE(missiontest::OpenResultMenu(true));
  ASSERT_TRUE(missiontest::ChooseAndConfirm(0));
  records = FileRecords(&count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(records[0].Rating, first.Rating) << "the better rating stays";
  EXPECT_EQ(records[0].Time, first.Time) << "the larger time stays";
  EXPECT_TRUE(SameRecord(records[1], second));
  // The first two records in the file equal the first two in the live table.
  EXPECT_EQ(memcmp(records.data(), GetGameState()->MissionProgressTable, 2 * sizeof(MissionProgress)), 0);
}

TEST_F(MissionFlowTest, PauseOnTheLastFrameOpensNothing) {
  Play(1);
  VersusWorld::Tap(SDL_SCANCODE_RETURN);
  EXPECT_EQ(g_MissionScene.MenuOpen, 1u) << "button 10 pauses";
  // The second tap comes only once Timer is past kSoloMenuOpenMs; the test then expects that tap
  // to take continue and close the menu.
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_MissionScene.Timer > kSoloMenuOpenMs; }, 30));
  VersusWorld::Tap(SDL_SCANCODE_RETURN);  // and takes continue
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_MissionScene.MenuOpen == 0; }, 30));
  EXPECT_EQ(g_MissionState, kMissionBattle);

  g_MissionScene.TimeLeft = 0.001f;  // kind 1 ends at the time limit
  // Pressed for exactly one frame, the one on which the time runs out. The state must become the
  // result with no pause menu open.
  VersusWorld::Press(SDL_SCANCODE_RETURN);
  VersusWorld::Frame();
  VersusWorld::Release(SDL_SCANCODE_RETURN);
  EXPECT_EQ(g_MissionState, kMissionResult);
  EXPECT_EQ(g_MissionScene.MenuOpen, 0u);
}

TEST_F(MissionFlowTest, WaitingFightersEnterOneAFrame) {
  Play(0, [] {
    g_MissionData.Fighters[1].Team = 1;
    Widen(8, 1, 1);
    g_MissionData.OnFieldCount = 3;
  });
  // Fighters with an index below OnFieldCount start on the field: 0, 1 and 2 stand, and 3 to 7
  // wait.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(g_MissionCharas[i]->IsOnField(), i < 3) << i;
  g_MissionCharas[1]->GetStatus()->Life = 0.0f;
  g_MissionCharas[2]->GetStatus()->Life = 0.0f;
  // With 1 and 2 down, fighter 3 enters on the first frame and fighter 4 on the next. After that,
  // 0, 3 and 4 make three standing again, so fighter 5 keeps waiting.
  VersusWorld::Frame();
  EXPECT_TRUE(g_MissionCharas[3]->IsOnField());
  EXPECT_FALSE(g_MissionCharas[4]->IsOnField()) << "one a frame";
  EXPECT_EQ(g_MissionCharas[3]->GetTarget(), g_MissionCharas[0]);
  VersusWorld::Frame();
  EXPECT_TRUE(g_MissionCharas[4]->IsOnField());
  VersusWorld::Frame();
  EXPECT_FALSE(g_MissionCharas[5]->IsOnField()) << "three stand again";
  EXPECT_EQ(g_MissionState, kMissionBattle);
}

TEST_F(MissionFlowTest, CrowdOnTheCircleAndTheFlagWords) {
  Play(0, [] {
    g_MissionData.Fighters[1].Team = 1;
    Widen(30, 1, 1);
    g_MissionData.Kind = kMissionDefeatAll;
    g_MissionData.OnFieldCount = 30;
    g_MissionData.Fighters[0].DisabledActions = kMissionWeakPlayer;
    g_MissionData.Fighters[2].DisabledActions = kMissionNearCentre;
  });
  CChara* player = g_MissionCharas[0];
  // The weak-player flag sets both life bars to MaxLife / 6 - 1 using integer division; for
  // example, a MaxLife of 600 gives 99.
  EXPECT_EQ(player->GetStatus()->Life, float(player->MaxLife / 6 - 1));
  EXPECT_EQ(player->GetStatus()->RedLife, float(player->MaxLife / 6 - 1));
  EXPECT_EQ(player->GetTarget(), g_MissionCharas[1]) << "the first opponent on the field";
  // Fighters 0 to 2 are skipped, since the player, the first opponent and the fighter flagged near
  // the centre are placed by other rules.
  for (int i = 3; i < 30; ++i) {
    CChara* c = g_MissionCharas[i];
    ASSERT_TRUE(c->IsOnField());
    const CVector3 want = MissionCirclePoint(i, 30);
    const CVector3* p = c->GetPosition();
    EXPECT_NEAR(p->x, want.x, 1.0f) << i;
    EXPECT_NEAR(p->z, want.z, 1.0f) << i;
    const float yaw = c->GetRotation()->y * 3.14159265f / 180.0f;
    const CVector3 facing(-std::sin(yaw), 0.0f, -std::cos(yaw));
    // The test treats the circle's radius as 450, so the sum is the cosine between the facing and
    // the way to the centre; 0.99 allows about eight degrees.
    EXPECT_GT(facing.x * -want.x / 450.0f + facing.z * -want.z / 450.0f, 0.99f) << "fighter " << i << " faces the centre";
  }
  const CVector3* near = g_MissionCharas[2]->GetPosition();
  EXPECT_LT(std::hypot(near->x, near->z), 400.0f) << "0x200000 starts near the centre";
}

TEST_F(MissionFlowTest, DefeatedCrowdComesBackWithOneLifePoint) {
  Play(0, [] {
    g_MissionData.Fighters[1].Team = 1;
    Widen(30, 1, 1);
    g_MissionData.Kind = kMissionDefeatMany;
    g_MissionData.OnFieldCount = 30;
    g_MissionData.Fighters[0].DisabledActions = kMissionNoFirstTarget;
  });
  EXPECT_EQ(g_MissionCharas[0]->GetTarget(), nullptr) << "0x20000: the player aims at nobody";
  CChara* c = g_MissionCharas[5];
  // StateTimer is zeroed so that the return happens on the very next frame, when it must come back
  // out of action state 16 with one point of life and red life.
  c->KnockOut();
  c->GetStatus()->StateTimer = 0.0f;
  VersusWorld::Frame();
  EXPECT_NE(c->GetStatus()->ActionState, 16);
  EXPECT_EQ(c->GetStatus()->Life, 1.0f);
  EXPECT_EQ(c->GetStatus()->RedLife, 1.0f);
}

TEST_F(MissionFlowTest, MissionsThatCannotBeReadOrLoaded) {
  GameState* gs = GetGameState();
  // An entry the pack cannot give back returns to choosing, with the music again.
  char name[260];
  // The name is kept in a 260-byte buffer and put back before the assertion on `back`, so mission
  // 0's entry is restored even when that assertion returns early.
  memcpy(name, gs->MissionTable[0].FileName, sizeof name);
  strcpy(gs->MissionTable[0].FileName, "Mission\\Gone.txt");
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_MissionSubState == kMissionChoosing; }, 100));
  // Z picks the renamed entry. The pack cannot give it back, so the scene must return to choosing
  // with Fade at 255.
  VersusWorld::Tap(SDL_SCANCODE_Z);
  const bool back = VersusWorld::FramesUntil(
      [] { return g_MissionState == kMissionSelect && g_MissionSubState == kMissionChoosing; }, 100);
  memcpy(gs->MissionTable[0].FileName, name, sizeof name);
  ASSERT_TRUE(back);
  EXPECT_EQ(g_MissionScene.Fade, 255);

  // No missions: an empty list where only leaving works.
  const uint8_t missions = gs->MissionCount;
  // The count is restored before the checks, for the same reason. Down, Up and Z must leave the
  // cursor at 0 and the sub-state at choosing, and only X leaves the scene for the title.
  gs->MissionCount = 0;
  VersusWorld::Tap(SDL_SCANCODE_DOWN);
  VersusWorld::Tap(SDL_SCANCODE_UP);
  VersusWorld::Tap(SDL_SCANCODE_Z);
  const uint8_t sub = g_MissionSubState;
  const uint32_t cursor = g_MissionScene.Cursor;
  VersusWorld::Tap(SDL_SCANCODE_X);
  const bool left = VersusWorld::FramesUntil([] { return g_SceneId == kSceneTitle; }, 60);
  gs->MissionCount = missions;
  EXPECT_EQ(sub, kMissionChoosing);
  EXPECT_EQ(cursor, 0u);
  EXPECT_TRUE(left);

  // A character outside the table ends the scene once the loading indicator has stopped.
  ASSERT_TRUE(missiontest::StartMissionScene());
  std::string error;
  EXPECT_FALSE(missiontest::PlayMission(0, [] { g_MissionData.Fighters[1].CharaId = 250; }, &error));
  EXPECT_EQ(g_SceneId, kSceneTitle);
}

}  // namespace
