// The computer-player tests' fixture: the fighter fixture (sample fighter, device, effects,
// sounds, driven 17 ms clock, scripted GameRandom) with the shot list, computer fighters on
// the sample definition, and small in-memory stages whose collision mesh is a few triangles.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/battle/computer_chara.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/support/fighter_fixture.h"
#include "support/test_stage.h"

namespace aitest {

using stagetest::TestStage;

class AiTest : public fightertest::FighterTest {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A computer fighter on the sample definition with chara bit 1 << index, on the field,
  // idle, at `position`, facing -z. Deleted through its base pointer by TearDown.
  CComputerChara* NewComputer(uint8_t index, uint8_t team, CVector3 position = CVector3(),
                              uint8_t portrait = 0);
  // A plain fighter as an opponent, placed and idle.
  CChara* NewTarget(uint8_t index, uint8_t team, CVector3 position);
  // The next values GameRandom gives.
  static void Script(std::initializer_list<int> values);
  // How many scripted values are still unread.
  static size_t Unread();
  // Sets the profile fields of table row p (0..4 for P1..P5).
  static void UseProfile(CComputerChara* c, int p);
  // Fills slot `slot` with a move of the given variant and charge kind and its gauge.
  static void GiveSlot(CChara* c, uint8_t slot, uint8_t variant, uint8_t chargeKind, float reach = 1000.0f);
};

}  // namespace aitest
