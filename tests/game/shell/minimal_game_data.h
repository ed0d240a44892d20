// The least data the start-up reads before the preload tables: the ten packs, with the
// loading sheet and the effect file in GameData. The sheet's regions have flat colours, so
// a test can tell from one pixel which of them is on the screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/sampledata/dds_writer.h"
#include "tools/sampledata/effect_file.h"
#include "tools/sampledata/pack_writer.h"

namespace vorn_test {

constexpr uint32_t kSheetColor = 0xFF2040A0;   // (2, 0)-(1020, 768)
constexpr uint32_t kLabelColor = 0xFFE02020;   // (0, 769)-(264, 833)
constexpr uint32_t kDotColor = 0xFF20E020;     // (264, 769)-(280, 833)
constexpr uint32_t kPromptColor = 0xFFE0E020;  // (0, 833)-(384, 889)

inline std::string LoadingSheetDds() {
  std::vector<uint32_t> px(1024 * 1024, 0xFF000000);
  auto fill = [&](int l, int t, int r, int b, uint32_t c) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) px[size_t(y) * 1024 + size_t(x)] = c;
  };
  fill(2, 0, 1020, 768, kSheetColor);
  fill(0, 769, 264, 833, kLabelColor);
  fill(264, 769, 280, 833, kDotColor);
  fill(0, 833, 384, 889, kPromptColor);
  return sampledata::EncodeDds(1024, 1024, sampledata::DdsFormat::kX8R8G8B8, px.data());
}

// Writes "Data/*.gdp" below `folder` (POSIX). `effectFile` replaces the effect file's text;
// `skipPack` leaves that pack out (by its index).
inline bool WriteMinimalGameData(const std::string& folder, const std::string* effectFile = nullptr,
                                 int skipPack = -1) {
  static const char* const kNames[10] = {"GameData", "SoundData", "EffectData", "StageData", "CharaData",
                                         "StoryData", "ExData01", "MissionData", "Loading", "ExData02"};
  std::error_code ec;
  std::filesystem::create_directories(folder + "/Data", ec);
  for (int i = 0; i < 10; ++i) {
    if (i == skipPack) continue;
    std::vector<sampledata::PackSource> entries;
    if (i == 0) {
      entries.push_back({"Texture\\Title\\Message_01.dds", LoadingSheetDds()});
      entries.push_back({sampledata::kEffectFileName, effectFile ? *effectFile : sampledata::EffectFileText()});
    }
    std::string error;
    if (!sampledata::WritePack(folder + "/Data/" + kNames[i] + ".gdp", entries, &error)) return false;
  }
  return true;
}

}  // namespace vorn_test
