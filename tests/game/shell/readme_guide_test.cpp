// The README's player guide against the game: the title table's items in ring order lead where
// it says, the items it keeps for a cleared story are the ones a cleared story adds; the versus
// and practice menus list the labels the sample sheet shows for the game's item lists; the
// network port is the game's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/settings/settings.h"
#include "game/shell/progress.h"
#include "game/shell/scene.h"
#include "game/shell/title.h"
#include "game/versus/versus_layout.h"
#include "game/versus/versus_scene.h"
#include "services/net.h"
#include "tools/sampledata/console_sheet.h"

namespace {

std::vector<std::string> Section(const std::string& title) {
  const char* source = std::getenv("VORN_SOURCE_DIR");
  EXPECT_NE(source, nullptr);
  std::vector<std::string> out;
  if (!source) return out;
  std::ifstream in(std::string(source) + "/README.md");
  bool inside = false;
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("## ", 0) == 0) inside = l == "## " + title;
    else if (inside) out.push_back(l);
  }
  return out;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// A table row's cells, without the empty ones the outer bars make.
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::stringstream in(row.substr(1));
  for (std::string cell; std::getline(in, cell, '|');) cells.push_back(Trim(cell));
  return cells;
}

// The table rows of a section, past its header and rule.
std::vector<std::vector<std::string>> TableRows(const std::string& title) {
  std::vector<std::vector<std::string>> rows;
  int seen = 0;
  for (const std::string& l : Section(title)) {
    if (l.rfind("|", 0) != 0) continue;
    if (seen++ >= 2) rows.push_back(Cells(l));
  }
  return rows;
}

// Where the README's "Leads to" cell says an item goes.
int Destination(const std::string& cell) {
  static const std::pair<const char*, int> kWords[] = {
      {"story mode", kSceneStory},         {"versus", kSceneVersus0},
      {"practice", kSceneVersus1},         {"network play", kSceneNetVersus},
      {"survival mode", kSceneSurvival},   {"missions", kSceneMission},
      {"the options page", kMenuActionOptions}, {"ends the program", kMenuActionQuit},
  };
  for (const auto& [words, where] : kWords)
    if (cell.rfind(words, 0) == 0) return where;
  ADD_FAILURE() << "no destination known for: " << cell;
  return -100;
}

TEST(ReadmeGuide, TitleItemsLeadWhereTheTableSaysAndAClearedStoryAddsTheMarkedOnes) {
  const std::vector<std::vector<std::string>> rows = TableRows("The title");
  ASSERT_EQ(rows.size(), 8u);
  GameState& gs = *GetGameState();
  const GameState saved = gs;
  for (uint32_t flags : {0u, 1u, 0x100u}) {
    SCOPED_TRACE(flags);
    gs.UnlockFlags = flags;
    gs.MissionProgressCount = 0;
    gs.SurvivalBest = 0;
    RebuildUnlockLists();
    const uint8_t n = TitleMenuSize();
    uint8_t item = 0;
    for (const std::vector<std::string>& row : rows) {
      ASSERT_EQ(row.size(), 2u);
      const bool afterStory = row[1].find("once a story is cleared") != std::string::npos;
      if (afterStory && flags == 0) continue;
      ASSERT_LT(item, n) << row[0];
      EXPECT_EQ(TitleMenuAction(item, n), Destination(row[1])) << row[0];
      ++item;
    }
    EXPECT_EQ(item, n);
  }
  gs = saved;
}

// The words the sample console sheet shows for a menu item's label.
std::string LabelWords(int code) {
  const versus_layout::Rect r = versus_layout::MenuLabel(code);
  for (size_t i = 0; i < sampledata::kConsoleSheetRectCount; ++i) {
    const sampledata::LabelledRect& s = sampledata::kConsoleSheetRects[i];
    if (s.left == r.left && s.top == r.top && s.right == r.right && s.bottom == r.bottom && s.label) return s.label;
  }
  return "?";
}

TEST(ReadmeGuide, VersusAndPracticeMenusListTheLabelsOfTheGamesItemLists) {
  const std::vector<std::vector<std::string>> rows = TableRows("Versus and practice");
  const std::map<std::string, uint8_t> states = {{"Pause", kVersusBattle}, {"Result", kVersusResult}};
  int cellsChecked = 0;
  ASSERT_EQ(rows.size(), states.size());
  for (const std::vector<std::string>& row : rows) {
    ASSERT_EQ(row.size(), 3u);
    ASSERT_EQ(states.count(row[0]), 1u) << row[0];
    for (uint8_t variant = 0; variant < 2; ++variant) {
      const std::string& cell = row[1 + variant];
      if (cell.empty()) continue;  // a practice battle has no end, so no result
      const uint8_t* items = nullptr;
      const int n = GetVersusMenuItems(states.at(row[0]), variant, &items);
      std::string shown;
      for (int i = 0; i < n; ++i) shown += (i ? ", " : "") + LabelWords(items[i]);
      EXPECT_EQ(cell, shown) << row[0] << ", variant " << int(variant);
      ++cellsChecked;
    }
  }
  EXPECT_EQ(cellsChecked, 3);
}

TEST(ReadmeGuide, NetworkNamesTheGamesPort) {
  int ports = 0;
  for (const std::string& l : Section("Network"))
    for (size_t at = l.find("port "); at != std::string::npos; at = l.find("port ", at + 1)) {
      const char* digits = l.c_str() + at + 5;
      if (*digits < '0' || *digits > '9') continue;
      EXPECT_EQ(std::atoi(digits), kNetPort) << l;
      ++ports;
    }
  EXPECT_GE(ports, 2);
}

}  // namespace
