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

namespace aitest {

// A stage with the arena box and, optionally, wall triangles (fronts facing the fighters).
struct TestStage {
  CStage stage;
  std::vector<CVector3> vertices;
  std::vector<uint16_t> indices;
  explicit TestStage(CVector3 half = CVector3(400, 100, 400)) { stage.HalfExtents = half; }
  ~TestStage();
  TestStage(const TestStage&) = delete;
  TestStage& operator=(const TestStage&) = delete;
  // A square wall in the plane z = z0, half-size s around (0, 0), facing +z or -z.
  void WallZ(float z0, float s, bool towardPlus);
  // The same in the plane x = x0, facing +x or -x.
  void WallX(float x0, float s, bool towardPlus);

 private:
  void Triangle(CVector3 a, CVector3 b, CVector3 c);
};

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
