// A character's five moves on the runner's test figure: Velisse's definition with the move
// slots replaced, charged at 1 a second with a reach of 40, so that a test times the charge
// and places the dummy as it likes.
#pragma once

#include <array>
#include <cstdint>

#include "game/fighter/chara_data.h"
#include "move_runner.h"

namespace movetest {

// Made once per test program, after the world has started; it shares the figure's tables.
inline const CCharaData* FigureWithMoves(std::array<uint8_t, 5> moves) {
  static CCharaData def;
  static bool made = false;
  if (!made) {
    def = *movelab::VelisseDefinition();
    for (int i = 0; i < 5; ++i) {
      MoveSlot& slot = i < 3 ? def.NormalSlot[i] : def.SuperSlot[i - 3];
      slot.MoveId = moves[size_t(i)];
      slot.ChargeKind = i < 3 ? 1 : 0;
      slot.Variant = 0;
      slot.ChargeRate = 1.0f;
      slot.Reach = 40.0f;
      slot.Durability = 100;
    }
    made = true;
  }
  return &def;
}

}  // namespace movetest
