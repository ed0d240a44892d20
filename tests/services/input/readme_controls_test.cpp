// The README's controls table against the maps in code: each row's key and pad button must be
// what the fixed keyboard layout and the default pad map give that button.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "services/input.h"

namespace {

std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::stringstream in(row);
  std::string cell;
  while (std::getline(in, cell, '|')) {
    size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
    cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
  }
  return cells;
}

TEST(ReadmeControls, EveryRowMatchesTheKeyboardLayoutAndTheDefaultPadMap) {
  const char* source = std::getenv("VORN_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream readme(std::string(source) + "/README.md");
  ASSERT_TRUE(readme.good());
  // The layout's key codes by the names the README uses.
  const std::map<std::string, uint8_t> keys = {{"Z", 0x2C}, {"X", 0x2D}, {"C", 0x2E}, {"A", 0x1E}, {"S", 0x1F},
                                               {"D", 0x20}, {"Q", 0x10}, {"W", 0x11}, {"E", 0x12}, {"Enter", 0x1C}};
  std::set<int> buttons;
  bool inControls = false, arrows = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("## ", 0) == 0) inControls = line == "## Controls";
    if (!inControls || line.rfind("| ", 0) != 0) continue;
    std::vector<std::string> c = Cells(line);  // "", command, key, pad, menus
    ASSERT_GE(c.size(), 4u) << line;
    if (c[2] == "arrows") {
      arrows = true;
      EXPECT_EQ(g_KeyboardKeys[0], 0xC8);  // up, down, left, right
      EXPECT_EQ(g_KeyboardKeys[1], 0xD0);
      EXPECT_EQ(g_KeyboardKeys[2], 0xCB);
      EXPECT_EQ(g_KeyboardKeys[3], 0xCD);
      continue;
    }
    if (c[3].rfind("button ", 0) != 0) continue;  // the header
    SCOPED_TRACE(line);
    const int shown = std::atoi(c[3].c_str() + 7);  // the key page shows pad buttons from 1
    ASSERT_GE(shown, 1);
    ASSERT_LE(shown, kPadCommands);
    EXPECT_TRUE(buttons.insert(shown).second) << "button " << shown << " listed twice";
    const std::string key = c[2].substr(0, c[2].find(' '));  // "Enter or Esc": Esc is no layout key
    ASSERT_EQ(keys.count(key), 1u) << key;
    EXPECT_EQ(g_KeyboardKeys[4 + shown - 1], keys.at(key));
    EXPECT_EQ(g_DefaultPadMap[shown - 1], shown - 1);
  }
  EXPECT_TRUE(arrows);
  EXPECT_EQ(buttons.size(), size_t(kPadCommands));
}

}  // namespace
