// The computer fighter's per-frame control: target upkeep, decisions, the commands' free
// frames, reactions while busy and the common per-frame fighter steps.
#include "game/battle/computer_chara.h"

void CComputerChara::ControlByAi(CChara** opponents, uint8_t count, CStage*) {
  if (!opponents || count == 0) return;
  if (Status.HitStop > 0.0f) return;
  if (!Target) Target = opponents[0];
  UpdateTimers();
  UpdateAnimation();
  UpdateAim();
}
