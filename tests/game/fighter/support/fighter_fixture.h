// The fixture of the fighter tests: the sample fighter's definition read by the game's own
// reader and its resources loaded into the slots (a figure two units tall, below the sample
// world's scale: the rule tests place bodies and swings by hand), a chara table of three entries (the sample,
// "Form" with a maximum life of 900, the sample again), a hidden window with a device (the effect
// system draws through it), sound on the null output, placeholder effects and sounds in the
// fixed slots the fighter uses, and a frame clock the test advances 17 ms at a time.
//
// Recording fakes stand in for the network echo (every Broadcast* call is recorded, and the
// fixture says whether this program is the host) and for the game's random function.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "game/fighter/chara.h"
#include "tools/sampledata/sample_fighter.h"

class CEffectDefinition;

namespace fightertest {

// One recorded echo: the sender's name and its arguments in order (pointers as 1/0 for
// present/null, positions copied).
struct Echo {
  std::string what;
  std::vector<int> args;
  CVector3 position;
  float time = 0;
};

std::vector<Echo>& Echoes();
// What the fakes return: nonzero as on the host of a network battle, 0 otherwise. The fakes
// record a call in either case, so the tests see what was offered to the network.
void SetHosting(bool hosting);
// The values GameRandom gives next; when empty it falls back to rand().
std::deque<int>& ScriptedRandom();

// Effect definition slots and sound slots the fixture fills with placeholders.
constexpr uint16_t kTestEffects[] = {0, 7, 8, 14, 44, 81, 100, 101, 159, 354, 355, 356};
constexpr uint16_t kFirstTestSound = 10;
constexpr uint16_t kLastTestSound = 40;  // inclusive

class FighterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A fighter on the sample definition (or the given one), reset for battle with chara bit
  // 1 << index on team `team`. Destroyed by TearDown.
  CChara* NewFighter(uint8_t index, uint8_t team = 0, const CCharaData* def = nullptr);
  // One frame of `ms` milliseconds on the frame clock.
  static void Frame(uint32_t ms = 17);
  // Runs UpdateTimers for `frames` frames of 17 ms.
  static void RunTimers(CChara* c, int frames);

  // Live effect instances of effect definition `id` in the effect list.
  static int LiveEffects(uint16_t id);
  static int LiveEffects();
  static const CCharaData* SampleDefinition();
  // The definition of the sample with other options, read from a file of its own.
  static CCharaData* LoadDefinition(const sampledata::SampleFighterOptions& options, const char* file);
  static CCharaData* LoadDefinition(const sampledata::SampleFighter& fighter, const char* file);

  std::vector<CChara*> fighters_;
};

}  // namespace fightertest
