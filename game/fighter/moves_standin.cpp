// Until a special move lands, its id ends at once: the framework around it (gauge, state,
// clean-up) still runs. Each move's own file replaces its weak definition here at link time;
// landing a move deletes its line.
#include "game/fighter/chara.h"

#define WEAK __attribute__((weak))
#define MOVE(n) \
  WEAK int CChara::SpecialMove##n() { return 1; }
MOVE(58) MOVE(59)
MOVE(60) MOVE(61) MOVE(62)
#undef MOVE
