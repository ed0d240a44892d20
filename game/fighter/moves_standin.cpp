// Until a special move lands, its id ends at once: the framework around it (gauge, state,
// clean-up) still runs. Each move's own file replaces its weak definition here at link time;
// landing a move deletes its line.
#include "game/fighter/chara.h"

#define WEAK __attribute__((weak))
#define MOVE(n) \
  WEAK int CChara::SpecialMove##n() { return 1; }
MOVE(30) MOVE(31) MOVE(32) MOVE(33) MOVE(34) MOVE(35) MOVE(36) MOVE(37)
MOVE(39)
MOVE(58) MOVE(59)
MOVE(60) MOVE(61) MOVE(62) MOVE(63) MOVE(64) MOVE(65) MOVE(66) MOVE(67)
#undef MOVE
WEAK int CChara::SpecialMove38(CChara**, uint8_t) { return 1; }
