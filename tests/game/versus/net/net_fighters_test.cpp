// The handler against a scene of four sample fighters: the replayed sounds, voices and
// macros, the seeded mutation run over every message type, a receive thread replaying events
// while the main thread plays menu sounds, and a remote unit's order as a host sends it and a
// joining program replays it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "game/fighter/chara.h"
#include "game/versus/net_battle.h"
#include "game/versus/net_scene.h"
#include "game/versus/net_senders.h"
#include "net_fuzz_entry.h"
#include "net_scene_fixture.h"
#include "services/sound.h"
#include "game/fighter/support/fighter_fixture.h"
#include "support/mutate.h"

using namespace nettest;

namespace {

// What the host's fighter asked its unit-order sender to send.
std::vector<NetMessage> g_UnitOrders;

class NetFightersTest : public fightertest::FighterTest {
 protected:
  // A joining program in slot 1, fighters on teams 0, 1, 1, 3.
  void SetUp() override {
    FighterTest::SetUp();
    fightertest::SetHosting(false);
    SetUpRoom(false, 1, kNetBattle);
    const uint8_t teams[4] = {0, 1, 1, 3};
    for (uint8_t i = 0; i < 4; ++i) g_NetCharas[i] = NewFighter(i, teams[i]);
  }
  void TearDown() override {
    DrainSoundQueue();
    for (CChara*& c : g_NetCharas) c = nullptr;
    FighterTest::TearDown();
  }

  int32_t FromHost(uint16_t type, const std::function<void(NetMessage&)>& fill) {
    NetMessage m;
    m.Type = type;
    fill(m);
    return Deliver(&host_.peer, type, Encode(m));
  }

  FakePeer host_{1, true};
};

TEST_F(NetFightersTest, IntroVoiceIsEachReceiversOwnFighters) {
  ASSERT_GT(g_NetCharas[1]->SoundCount, 0);
  FromHost(kNetMsgPlayVoice, [](NetMessage& m) { m.Voice = {0, 0}; });
  DrainSoundQueue();
  EXPECT_GT(g_NetCharas[1]->Status.VoiceTime, 0.0f) << "the own fighter speaks";
  EXPECT_EQ(g_NetCharas[0]->Status.VoiceTime, 0.0f) << "not the host's";
}

TEST_F(NetFightersTest, SoundsByFighterAndAnnouncer) {
  ASSERT_TRUE(LoadSound("Sound\\tone.wav", 0, 104, 1));
  // An announcer id plays plainly on voice 0, whatever the fighter.
  FromHost(kNetMsgPlaySound, [](NetMessage& m) { m.PlaySound = {2, 104, {0, 0, 0}, 0, 1}; });
  DrainSoundQueue();
  EXPECT_EQ(g_NetCharas[2]->Status.HeldSound, -1);
  // A fighter's looping sound is held by it, and the stop message ends it.
  FromHost(kNetMsgPlaySound, [](NetMessage& m) { m.PlaySound = {2, 20, {10, 0, 0}, 1, 1}; });
  DrainSoundQueue();
  EXPECT_EQ(g_NetCharas[2]->Status.HeldSound, 20);
  uint8_t voice = g_NetCharas[2]->Status.HeldSoundChannel;
  ASSERT_NE(voice, 255);
  EXPECT_TRUE(IsSoundVoicePlaying(20, voice));
  FromHost(kNetMsgStopLoopSound, [](NetMessage& m) { m.StopLoopSound.Chara = 2; });
  DrainSoundQueue();
  EXPECT_FALSE(IsSoundVoicePlaying(20, voice));
  FreeSound(104);
}

TEST_F(NetFightersTest, TeamOnlyMacroShowsToTeammates) {
  struct Row {
    const char* name;
    uint8_t sender;
    uint8_t teamOnly;
    bool ownFighter;
    bool shown;
  } rows[] = {
      {"teammate", 2, 1, true, true},
      {"opponent", 3, 1, true, false},
      {"opponent, for everyone", 3, 0, true, true},
      {"no own fighter", 3, 1, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    for (CChara* c : g_NetCharas) c->Status.ChatText[0] = 0;
    CChara* own = g_NetCharas[1];
    if (!r.ownFighter) g_NetCharas[1] = nullptr;
    FromHost(kNetMsgChatMacro, [&](NetMessage& m) { m.ChatMacro = {r.sender, r.teamOnly, "gg"}; });
    g_NetCharas[1] = own;
    EXPECT_EQ(std::string(g_NetCharas[r.sender]->Status.ChatText), r.shown ? "gg" : "");
  }
}

TEST_F(NetFightersTest, IndexPastTheFightersChangesNoFighter) {
  // Part counts and definitions bound what a message may name.
  uint8_t held = g_NetCharas[2]->Status.HeldPart;
  FromHost(kNetMsgChangeWeaponAnimation, [&](NetMessage& m) {
    m.ChangeWeaponAnimation = {2, g_NetCharas[2]->PartCount, 0};
  });
  EXPECT_EQ(g_NetCharas[2]->Status.HeldPart, held);
  FromHost(kNetMsgSpawnSummon, [](NetMessage& m) { m.SpawnSummon = {{0, 0, 0}, 3, 2, 0}; });
  FromHost(kNetMsgSpawnSummon, [](NetMessage& m) { m.SpawnSummon = {{0, 0, 0}, 0, 2, 2}; });
  EXPECT_EQ(g_NetCharas[2]->Status.Summon[0], nullptr);
  FromHost(kNetMsgSpawnSummon, [](NetMessage& m) { m.SpawnSummon = {{0, 0, 0}, 0, 2, 1}; });
  EXPECT_NE(g_NetCharas[2]->Status.Summon[1], nullptr) << "a valid summon is taken";
  FromHost(kNetMsgReleaseSummons, [](NetMessage& m) { m.ReleaseSummons.Chara = 2; });
  EXPECT_EQ(g_NetCharas[2]->Status.Summon[1], nullptr);
}

// The suite's share of the fuzzing: golden seeds per type and their mutants against the four
// fighters, under the sanitizers of the build.
TEST_F(NetFightersTest, SeededMutationsOverTheHandler) {
  std::vector<std::string> seeds = NetFuzzSeeds();
  ASSERT_EQ(seeds.size(), 29u);
  int runs = 0;
  vorn_test::RunMutations(seeds, 4000, 0x5EED, [&](const std::string& in) {
    NetFuzzOne(reinterpret_cast<const uint8_t*>(in.data()), in.size());
    DrainSoundQueue();
    ++runs;
    // Fighters stay; a room or leave may have emptied slots, which the next battle refills.
    if (runs % 200 == 0) SetUpRoom(false, 1, kNetBattle);
    for (uint8_t i = 0; i < 4; ++i) g_NetCharas[i] = fighters_[i];
  });
  EXPECT_EQ(runs, 29 + 4000);
}

// A receive thread replays events while the main thread plays menu sounds: every sound call
// of the receive thread waits in the queue for the main thread.
TEST_F(NetFightersTest, ReceiveThreadBesideMenuSounds) {
  // The chat sound and an announcer call share their slots with what the main thread plays.
  ASSERT_TRUE(LoadSound("Sound\\tone.wav", 0, 50, 2));
  ASSERT_TRUE(LoadSound("Sound\\tone.wav", 0, 104, 1));
  std::vector<std::pair<uint16_t, std::string>> events;
  for (const std::string& s : NetFuzzSeeds()) {
    uint16_t type = uint8_t(s[1]);
    if ((type >= 12 && type <= 20) || type == 26 || type == 28) events.push_back({type, s.substr(2)});
  }
  ASSERT_EQ(events.size(), 11u);
  NetMessage call;
  call.Type = kNetMsgPlaySound;
  call.PlaySound = {0, 104, {0, 0, 0}, 0, 0};
  events.push_back({kNetMsgPlaySound, Encode(call)});
  std::atomic<bool> done{false};
  std::thread receiver([&] {
    for (int round = 0; round < 40; ++round)
      for (const auto& e : events)
        HandleNetMessage(&host_.peer, e.second.data(), e.first, int32_t(e.second.size()));
    done = true;
  });
  int passes = 0;
  while (!done.load() && passes < 2000000) {
    PlaySoundVoice(uint16_t(10 + passes % 3), 0, 0, true);
    PlaySoundOnFreeVoice(50, 0, true);
    StopSoundVoice(104, 0, true);
    UpdateSounds();
    ++passes;
  }
  receiver.join();
  UpdateSounds();
  EXPECT_TRUE(done.load());
  // What the thread replayed reached the fighters through the main thread.
  EXPECT_STREQ(g_NetCharas[1]->Status.ChatText, "gg");
  FreeSound(50);
  FreeSound(104);
}

// On the host, a knocked-out player's lock-on press moves its watched slot, and the camera its
// snapshots carry with it; a standing player's lock-on is its fighter's own.
TEST_F(NetFightersTest, AKnockedOutPlayersLockOnTurnsItsWatch) {
  SetUpRoom(true, 0, kNetBattle);
  for (uint8_t i = 0; i < 4; ++i) g_NetCharas[i] = fighters_[i];
  g_NetCharas[1]->Status.Life = 0;
  g_NetCharas[1]->Status.ActionState = 16;
  for (uint8_t i = 0; i < 4; ++i) g_NetWatchSlots[i] = i;
  g_NetInputs[1].pressed = kNetLockOnBit;
  g_NetInputs[2].pressed = kNetLockOnBit;
  g_NetGameLock.Enter();
  g_NetInputLock.Enter();
  UpdateNetWatchSlots();
  EXPECT_EQ(g_NetWatchSlots[1], 2);
  EXPECT_EQ(g_NetWatchSlots[2], 2) << "standing";
  UpdateNetWatchSlots();
  EXPECT_EQ(g_NetWatchSlots[1], 3) << "the computer's slot is watched too";
  g_NetInputs[1].pressed = 0;
  UpdateNetWatchSlots();
  EXPECT_EQ(g_NetWatchSlots[1], 3) << "no press, no change";
  g_NetInputLock.Leave();
  g_NetGameLock.Leave();
  EXPECT_EQ(NetCameraSlot(g_NetRoom, 1, true, g_NetWatchSlots[1]), 3);
}

// A host's fighter orders its units, and an action cut short changes one unit's order; the
// joining program that receives the orders holds the same start and order point for each unit
// as the host's fighter does.
TEST_F(NetFightersTest, ARemoteUnitsOrderReachesAJoinerWithItsStartAndItsOrderPoint) {
  sampledata::SampleFighterOptions o;
  o.name = "Units";
  o.bodyMeshFile = "Chara\\Units\\Body.x";
  o.partPrefix = "Chara\\Units\\Weapon";
  o.soundPrefix = "Chara\\Units\\Voice";
  o.remoteUnitFrames = {"atama", "l_ude03"};
  CCharaData* def = LoadDefinition(o, "Data\\Chara\\Units.chr");
  ASSERT_NE(def, nullptr);
  ASSERT_EQ(def->RemoteUnitCount, 2);
  CChara* hosts = NewFighter(2, 1, def);
  CChara* joiners = NewFighter(2, 1, def);

  // The host's fighter: what it hands its sender becomes the message.
  g_UnitOrders.clear();
  fightertest::SetHosting(true);
  const CVector3 start(1, 2, 3), order(-7, 0.5f, 11), home(4, 0, -6);
  ASSERT_TRUE(hosts->CommandRemoteUnit(&start, &order, g_NetCharas[3], 11, 1, 1));
  ASSERT_TRUE(hosts->CommandRemoteUnit(nullptr, &home, nullptr, 5, 0, 1));
  ASSERT_EQ(g_UnitOrders.size(), 2u);
  // A cut-short action turns the unit on its way home (order 5) to waiting, and says so.
  hosts->CancelAction();
  ASSERT_EQ(g_UnitOrders.size(), 3u);

  // The joining program replays them on its own copy of the fighter.
  fightertest::SetHosting(false);
  g_NetCharas[2] = joiners;
  for (const NetMessage& m : g_UnitOrders) EXPECT_EQ(Deliver(&host_.peer, kNetMsgCommandRemoteUnit, Encode(m)), 1);
  for (int u = 0; u < 2; ++u) {
    SCOPED_TRACE(u);
    const RemoteUnit& h = hosts->Status.RemoteUnits[u];
    const RemoteUnit& j = joiners->Status.RemoteUnits[u];
    EXPECT_NEAR((j.Position - h.Position).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR((j.TargetPoint - h.TargetPoint).Length(), 0.0f, 1e-5f);
    EXPECT_EQ(j.Order, h.Order);
    EXPECT_EQ(j.TargetChara, h.TargetChara);
  }
  EXPECT_NEAR((joiners->Status.RemoteUnits[1].Position - start).Length(), 0.0f, 1e-5f) << "the start";
  EXPECT_NEAR((joiners->Status.RemoteUnits[1].TargetPoint - order).Length(), 0.0f, 1e-5f) << "the order point";
  // The two fighters go before their definition does.
  for (CChara* c : {hosts, joiners}) {
    fighters_.erase(std::find(fighters_.begin(), fighters_.end(), c));
    c->Destroy();
    delete c;
  }
  g_NetCharas[2] = fighters_[2];
  def->Unload();
  delete def;
}

}  // namespace

// The host's sender of unit orders, as the game's fills its message (the game's own senders are
// not linked into the fighter tests): the unit's start, the vector it was given, the kind, the
// owner, the target and the unit.
int BroadcastCommandRemoteUnit(const RemoteUnit* unit, const CVector3* orderPoint, CChara* owner, CChara* target,
                               uint8_t order, uint8_t unitIndex) {
  NetMessage m;
  m.Type = kNetMsgCommandRemoteUnit;
  NetMsgCommandRemoteUnit& f = m.CommandRemoteUnit;
  const CVector3 zero(0, 0, 0);
  const CVector3& p = unit ? unit->Position : zero;
  const CVector3& v = orderPoint ? *orderPoint : zero;
  const float point[3] = {p.x, p.y, p.z}, vector[3] = {v.x, v.y, v.z};
  std::memcpy(f.Point, point, sizeof point);
  std::memcpy(f.Vector, vector, sizeof vector);
  f.Kind = order;
  f.Owner = owner ? owner->GetCharaIndex() : 255;
  f.Target = target ? target->GetCharaIndex() : 255;
  f.Unit = unitIndex;
  g_UnitOrders.push_back(m);
  return 1;
}
