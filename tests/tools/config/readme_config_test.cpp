// The README's guide to VornConfig against the tool's own pages: its list names the six pages in
// tab order and, on each page's line, only words that page shows; every Chinese name anywhere in
// the README is a word of some page; the settings file is the one both programs read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "game/settings/settings.h"
#include "platform/os/os.h"
#include "tools/config/config_window.h"

namespace {

std::vector<std::string> ReadmeLines() {
  const char* source = std::getenv("VORN_SOURCE_DIR");
  EXPECT_NE(source, nullptr);
  std::vector<std::string> lines;
  if (!source) return lines;
  std::ifstream in(std::string(source) + "/README.md");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of section `title` ("## title"), up to the next section.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& title) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& l : lines) {
    if (l.rfind("## ", 0) == 0) in = l == "## " + title;
    else if (in) out.push_back(l);
  }
  return out;
}

std::vector<std::string> Quoted(const std::string& text) {
  std::vector<std::string> out;
  for (size_t a = text.find('`'); a != std::string::npos; a = text.find('`', a + 1)) {
    const size_t b = text.find('`', a + 1);
    if (b == std::string::npos) break;
    out.push_back(text.substr(a + 1, b - a - 1));
    a = b;
  }
  return out;
}

bool NonAscii(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::vector<std::string> PageWords(int page) {
  std::vector<std::string> words;
  for (const char* w : ConfigPageWords(page)) words.push_back(plat::Cp936ToUtf8(w));
  return words;
}

TEST(ReadmeConfig, EachPageLineNamesItsTabAndOnlyWordsOfThatPage) {
  const std::vector<std::string> section = Section(ReadmeLines(), "VornConfig");
  ASSERT_FALSE(section.empty());
  // Each list item with its continuation lines.
  std::vector<std::string> items;
  std::string intro;
  for (const std::string& l : section) {
    if (l.rfind("- ", 0) == 0) items.push_back(l);
    else if (l.rfind("  ", 0) == 0 && !items.empty()) items.back() += " " + l;
    else if (items.empty()) intro += " " + l;
  }
  ASSERT_EQ(items.size(), size_t(kConfigPageCount));
  for (int p = 0; p < kConfigPageCount; ++p) {
    SCOPED_TRACE(items[size_t(p)]);
    const std::vector<std::string> words = PageWords(p), named = Quoted(items[size_t(p)]);
    ASSERT_GE(named.size(), 1u);
    EXPECT_EQ(named[0], words.at(0)) << "page " << p << "'s tab";
    for (size_t i = 1; i < named.size(); ++i)
      EXPECT_NE(std::find(words.begin() + 1, words.end(), named[i]), words.end()) << named[i];
  }
  // The buttons the introduction names stand on every page; the file is the settings file.
  bool file = false;
  for (const std::string& name : Quoted(intro)) {
    if (name.find("GameConfig") != std::string::npos) {
      std::string path = kGameConfigPath;
      std::replace(path.begin(), path.end(), '\\', '/');
      EXPECT_EQ(name, path);
      file = true;
      continue;
    }
    if (!NonAscii(name)) continue;
    for (int p = 0; p < kConfigPageCount; ++p) {
      const std::vector<std::string> words = PageWords(p);
      EXPECT_NE(std::find(words.begin() + 1, words.end(), name), words.end()) << name << " on page " << p;
    }
  }
  EXPECT_TRUE(file);
}

TEST(ReadmeConfig, EveryChineseNameInTheReadmeIsAWordOfTheTool) {
  std::set<std::string> all;
  for (int p = 0; p < kConfigPageCount; ++p)
    for (const std::string& w : PageWords(p)) all.insert(w);
  int names = 0;
  for (const std::string& line : ReadmeLines())
    for (const std::string& name : Quoted(line)) {
      if (!NonAscii(name)) continue;
      ++names;
      EXPECT_EQ(all.count(name), 1u) << name << " in: " << line;
    }
  EXPECT_GT(names, 0);
}

}  // namespace
