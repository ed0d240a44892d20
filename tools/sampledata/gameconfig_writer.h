// Writes "Data\GameConfig.dat" in any of the versions the game reads: 273 and the older
// layouts (a settings block of 68 bytes up to 259, 76 for 260, 80 for 261, 84 above; address
// lists from 260; mission records, survival best and macros from 272). Little-endian, field
// by field. The sample data set writes its default settings file with it, and the tests
// build their settings files with it.
#pragma once

#include <cstdint>
#include <string>

#include "game/settings/settings.h"

namespace sampledata {

// The file of `version` from the records: the settings block cut to that version's length,
// then the parts that version has. The mission records are the first
// state.MissionProgressCount of state.MissionProgressTable, whatever the mission count says,
// so that tests can write more records than a reader's table holds.
std::string WriteGameConfig(uint16_t version, const GameSettings& settings, const GameState& state);

}  // namespace sampledata
