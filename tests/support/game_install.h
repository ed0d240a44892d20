// A player's copy of the game for the end-to-end runs: the sample data set and the program in
// a folder of their own under /tmp, and its settings file read and edited as the game keeps it.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>

#include "game/settings/settings.h"
#include "support/xvfb_session.h"
#include "tools/sampledata/dataset/dataset.h"

namespace game_install {

inline std::string ConfigPath(const std::string& dir) { return dir + "/Data/GameConfig.dat"; }

// The settings and progress the folder's settings file holds. Mission records are read only
// for the missions the table has room for, as in the game: a caller that looks at them passes
// a table, and `st` points into it until the caller clears the pointer.
inline GameState ReadState(const std::string& dir, GameSettings* s, MissionProgress* records = nullptr,
                           uint8_t recordCount = 0) {
  const std::string file = ReadBytes(ConfigPath(dir));
  GameState st{};
  st.MissionCount = records ? recordCount : 0;
  st.MissionProgressTable = records;
  ParseGameConfig(reinterpret_cast<const uint8_t*>(file.data()), file.size(), s, &st);
  return st;
}

// Rewrites the folder's settings file with `edit`'s changes to what it held.
inline void EditSettings(const std::string& dir, const std::function<void(GameSettings&, GameState&)>& edit) {
  GameSettings s{};
  GameState st = ReadState(dir, &s);
  edit(s, st);
  std::ofstream(ConfigPath(dir), std::ios::binary | std::ios::trunc) << BuildGameConfig(s, st);
  ReleaseAddressRules(&st);
}

// Writes the sample data set and a copy of the program `exe` into a new folder
// /tmp/vorn-<what>-XXXXXX; the folder, or "" with `error` saying why.
inline std::string Install(const std::string& what, const std::string& exe, std::string* error) {
  std::string tmpl = "/tmp/vorn-" + what + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) {
    *error = "no temporary folder";
    return "";
  }
  std::error_code ec;
  if (!sampledata::WriteDataSet(tmpl, error) || !std::filesystem::copy_file(exe, tmpl + "/Vorn", ec)) {
    if (ec) *error = "copying the program: " + ec.message();
    std::filesystem::remove_all(tmpl, ec);
    return "";
  }
  return tmpl;
}

}  // namespace game_install
