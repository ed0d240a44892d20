/*
 * Keeps one call log and one installed script as function-local statics that every test shares,
 * which SpecialTest::SetUp clears; each CChara::SpecialMove body logs its id, itself and any
 * fighter list, then returns the script's result, or 1 without one.
 */
#include "scripted_moves.h"

#include "game/fighter/chara.h"

namespace specialtest {

std::vector<MoveCall>& MoveCalls() {
  static std::vector<MoveCall> calls;
  return calls;
}

MoveScript& Script() {
  static MoveScript script;
  return script;
}

namespace {
int Run(CChara* c, int id, CChara** charas = nullptr, uint8_t count = 0) {
  MoveCalls().push_back({id, c, charas, count});
  return Script() ? Script()(c, id) : 1;
}
}  // namespace

}  // namespace specialtest

// Pasting 1 before the digits and subtracting 100 avoids an octal literal: MOVE(08) gives 108 -
// 100 = 8, where a bare 08 would not compile.
#define MOVE(n) \
  int CChara::SpecialMove##n() { return specialtest::Run(this, 1##n - 100); }
// 38 is left out because its own definition below takes the fighter list.
MOVE(00) MOVE(01) MOVE(02) MOVE(03) MOVE(04) MOVE(05) MOVE(06) MOVE(07) MOVE(08) MOVE(09)
MOVE(10) MOVE(11) MOVE(12) MOVE(13) MOVE(14) MOVE(15) MOVE(16) MOVE(17) MOVE(18) MOVE(19)
MOVE(20) MOVE(21) MOVE(22) MOVE(23) MOVE(24) MOVE(25) MOVE(26) MOVE(27) MOVE(28) MOVE(29)
MOVE(30) MOVE(31) MOVE(32) MOVE(33) MOVE(34) MOVE(35) MOVE(36) MOVE(37)
MOVE(39) MOVE(40) MOVE(41) MOVE(42) MOVE(43) MOVE(44) MOVE(45) MOVE(46) MOVE(47) MOVE(48) MOVE(49)
MOVE(50) MOVE(51) MOVE(52) MOVE(53) MOVE(54) MOVE(55) MOVE(56) MOVE(57) MOVE(58) MOVE(59)
MOVE(60) MOVE(61) MOVE(62) MOVE(63) MOVE(64) MOVE(65) MOVE(66) MOVE(67)
#undef MOVE
int CChara::SpecialMove38(CChara** charas, uint8_t count) { return specialtest::Run(this, 38, charas, count); }
