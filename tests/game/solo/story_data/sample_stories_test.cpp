// The sample stories of the data set: each is read whole and played, every truncation and
// mutation of them is read without a fault, their sheets, music and scripts are in their
// packs, and the story sheets and the shared screens' sheet carry their cells.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/pack.h"
#include "engine/textreader.h"
#include "game/settings/settings.h"
#include "game/shell/select07_layout.h"
#include "game/shell/startup.h"
#include "game/solo/story_data.h"
#include "game/solo/story_layout.h"
#include "tests/game/solo/story_data/story_fixture.h"
#include "tests/support/core_scratch.h"
#include "tests/support/mutate.h"
#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/dataset/dataset_stories.h"
#include "tools/sampledata/png_writer.h"
#include "tools/sampledata/select07_sheet.h"
#include "tools/sampledata/story_sheets.h"

namespace {

using namespace sampledata;
using storytest::ParseStory;
using storytest::Scripts;

// Builds the sample stories once, on the first call, and hands every test the same vector, so each
// test reads identical texts without generating them again.
const std::vector<SampleStory>& Stories() {
  static const std::vector<SampleStory> stories = SampleStories();
  return stories;
}

// Copies each story's scripts into the fixture's script table by name, so a parse finds them
// there; a later story's script of the same name replaces an earlier one.
void ServeScripts() {
  for (const SampleStory& s : Stories())
    for (const auto& script : s.scripts) Scripts()[script.first] = script.second;
}

// Reads every field a runner or a scene would, so the sanitizers see any bad record.
unsigned Touch(const StoryData& d) {
  // The sum only gives every read a use; callers drop it, and unsigned wrap-around on overflow is
  // defined, so its value carries no meaning.
  unsigned sum = d.StageCount + d.ExcludedCount;
  // A null line counts as zero rather than being passed to strlen.
  for (int i = 0; i < d.PrologueCount; ++i) sum += d.Prologue[i] ? unsigned(std::strlen(d.Prologue[i])) : 0;
  for (int i = 0; i < d.EndingCount; ++i) sum += d.Ending[i] ? unsigned(std::strlen(d.Ending[i])) : 0;
  for (int i = 0; i < d.ExcludedCount; ++i) sum += d.Excluded[i];
  // The stage loop also stops when Stages is null, as after a refused or cut story, whatever
  // StageCount says.
  for (int s = 0; s < d.StageCount && d.Stages; ++s) {
    const StoryStage& st = d.Stages[s];
    for (int i = 0; i < st.castCount && st.Cast; ++i) sum += st.Cast[i].CharaId + st.Cast[i].AfterMotion;
    // Rules is walked as a fixed array; unfilled rules are null and are skipped.
    for (const char* rule : st.Rules) sum += rule ? unsigned(std::strlen(rule)) : 0;
    // Every stage's command range must be ordered and end within the command list, even for a
    // refused story, since Touch runs after failed reads too.
    EXPECT_LE(st.FirstCommand, st.CommandEnd);
    EXPECT_LE(st.CommandEnd, d.CommandCount);
  }
  // Each command's Args is cast by its Type, so a record whose arguments do not match its type
  // shows as a bad read here.
  for (uint32_t i = 0; i < d.CommandCount; ++i) {
    const StoryCommand& c = d.Commands[i];
    if (c.Type == kStoryTextOut && static_cast<TextArgs*>(c.Args)->Text)
      sum += unsigned(std::strlen(static_cast<TextArgs*>(c.Args)->Text));
    if (c.Type == kStoryMoveCharas) {
      auto* m = static_cast<MoveCharasArgs*>(c.Args);
      // Reads each entry of a MoveCharas record up to that record's own Count.
      for (int k = 0; k < m->Count; ++k) sum += m->Entries[k].Cast;
    }
  }
  return sum;
}

// Each test starts with the sample scripts served and ends with story_ freed; a test that parses
// in a loop frees story_ itself between parses.
class SampleStoriesTest : public ::testing::Test {
 protected:
  void SetUp() override { ServeScripts(); }
  void TearDown() override { FreeStoryData(&story_); }
  storytest::StoryTestSetup setup_;
  // Value-initialized, so the first parse and the final FreeStoryData start from zeroed fields.
  StoryData story_{};
};

TEST_F(SampleStoriesTest, EveryStoryIsPlayableAndTheSetUsesTheWholeLanguage) {
  // There is one sample per story file the game names, in the same order, as the check against
  // g_StoryFiles in the loop requires.
  ASSERT_EQ(Stories().size(), size_t(kStoryFileCount));
  std::set<int> keywords;
  // Each flag records whether any story, or any stage of one, uses a feature; all are checked
  // together after the loop, so different stories may supply different flags.
  bool stock = false, target = false, knockout = false, waiting = false, acting = false, noScript = false;
  bool emptyPrologue = false, excluded = false, face16 = false, face17 = false, motion42 = false;
  bool allOnOneTeam = false, twentySeconds = false;
  for (int i = 0; i < kStoryFileCount; ++i) {
    const SampleStory& s = Stories()[i];
    SCOPED_TRACE(s.file);
    EXPECT_EQ(s.file, g_StoryFiles[i]);
    // The story text and each of its scripts are checked alike: not empty, ASCII only, and ending
    // in a newline.
    std::vector<std::string> texts = {s.text};
    for (const auto& script : s.scripts) texts.push_back(script.second);
    for (const std::string& t : texts) {
      ASSERT_FALSE(t.empty());
      // One language on every screen: the sample stories are in plain English, as the sheets.
      EXPECT_EQ(std::count_if(t.begin(), t.end(), [](char c) { return (c & 0x80) != 0; }), 0) << t;
      EXPECT_EQ(t.back(), '\n');
      CTextReader r;
      r.SetText(t.data(), int(t.size()));
      // Tokens split at spaces, line ends, tabs, commas, semicolons and parentheses, so a keyword
      // written inside parentheses is still found.
      r.SetDelimiters(" \r\n\t,;()");
      char token[64];
      // ReadToken gives 0 while it finds a token; a word that is no keyword gives a negative index
      // and is not recorded.
      while (r.ReadToken(token) == 0) {
        int k = FindStoryKeyword(token);
        if (k >= 0) keywords.insert(k);
      }
    }
    ASSERT_TRUE(ParseStory(s.text, &story_));
    // Each sample story has two to four stages.
    EXPECT_GE(story_.StageCount, 2);
    EXPECT_LE(story_.StageCount, 4);
    EXPECT_STREQ(story_.CardSheet, s.cardSheet.c_str());
    EXPECT_STREQ(story_.Music, s.music.c_str());
    emptyPrologue |= story_.PrologueCount == 0;
    excluded |= story_.ExcludedCount > 0;
    bool oneTeam = true;
    for (int st = 0; st < story_.StageCount; ++st) {
      const StoryStage& g = story_.Stages[st];
      // A stock battle has stockMode 1, a target battle has a targetIndex above 0, and a plain
      // knockout has neither.
      stock |= g.stockMode == 1;
      target |= g.targetIndex > 0;
      knockout |= g.stockMode == 0 && g.targetIndex == 0;
      // Waiting means fewer fighters start on the field than fight; acting means there are cast
      // members beyond the fighters.
      waiting |= g.onFieldCount < g.fighterCount;
      acting |= g.castCount > g.fighterCount;
      noScript |= g.ScriptName == nullptr;
      // The bounds on battle music, card cell and stage id hold for every stage.
      EXPECT_LT(g.BattleMusic, 16);
      EXPECT_LT(g.cardCell, story_layout::kCardCells);
      EXPECT_LT(g.StageId, 9);
      // oneTeam stays true only if every cast member of every stage is on team 0.
      for (int c = 0; c < g.castCount; ++c) oneTeam &= g.Cast[c].Team == 0;
      // Only the first stage of the first eight stories counts toward the 20-second flag.
      if (i < 8 && st == 0 && g.TimeLimit == 20.0f) twentySeconds = true;
      // A stage with commands plays to its battle and on to the next stage inside its range.
      if (g.CommandEnd > g.FirstCommand) {
        int battle = 0, next = 0;
        for (int c = g.FirstCommand; c < g.CommandEnd; ++c) {
          battle += story_.Commands[c].Type == kStoryBattleStart;
          next += story_.Commands[c].Type == kStoryNextStage;
        }
        // Each range has exactly one BattleStart and one NextStage, and NextStage closes it, so a
        // stage cannot run on into the next stage's commands.
        EXPECT_EQ(battle, 1);
        EXPECT_EQ(next, 1);
        EXPECT_EQ(story_.Commands[g.CommandEnd - 1].Type, uint32_t(kStoryNextStage));
      }
    }
    // Only the first eight stories count toward the one-team flag.
    if (i < 8) allOnOneTeam |= oneTeam;
    for (uint32_t c = 0; c < story_.CommandCount; ++c) {
      const StoryCommand& cmd = story_.Commands[c];
      if (cmd.Type == kStoryTextOut) {
        face16 |= static_cast<TextArgs*>(cmd.Args)->Face == 16;
      }
      if (cmd.Type == kStoryTimeTextOut) face17 |= static_cast<TimeTextArgs*>(cmd.Args)->Face == 17;
      // The flag is named for motion 42 but looks for 43, the value the reader stores for a
      // written 42, as the field-by-field test of the story reader shows.
      if (cmd.Type == kStoryChangeAnimation) motion42 |= static_cast<CharaValueArgs*>(cmd.Args)->Value == 43;
    }
  }
  // Every keyword of the table appears in some story or script, counted by distinct index.
  EXPECT_EQ(keywords.size(), size_t(kStoryKeywordCount));
  EXPECT_TRUE(stock && target && knockout);
  EXPECT_TRUE(waiting && acting && noScript);
  EXPECT_TRUE(emptyPrologue && excluded);
  EXPECT_TRUE(face16 && face17 && motion42);
  EXPECT_TRUE(allOnOneTeam) << "a story among the first eight whose battles are won at once";
  EXPECT_TRUE(twentySeconds) << "a story among the first eight whose first battle lasts 20 s";
  bool caseList = false;
  // Some story has a case condition whose variant list is "1 : 0", spaced so that the reader takes
  // two numbers.
  for (const SampleStory& s : Stories()) caseList |= s.text.find(") 1 : 0") != std::string::npos;
  EXPECT_TRUE(caseList);
}

// The scene holds the story's music in stream 6 and the ending's in stream 7; slot 5 holds the
// story file's own sound, which is not streamed. Every story plays its music before its first
// battle and starts the ending's after its last, which plays on into the ending.
TEST_F(SampleStoriesTest, EveryStoryPlaysItsMusicAndTheEndingsOnTheMusicStreams) {
  constexpr uint32_t kStoryStream = 6, kEndingStream = 7;
  for (int i = 0; i < kStoryFileCount; ++i) {
    const SampleStory& s = Stories()[i];
    SCOPED_TRACE(s.file);
    // Fixed random draws are given for any random choice made while reading, so every story parses
    // the same way on each run; how many draws are used is not checked here.
    storytest::ScriptedRandom().assign({7, 3, 11});
    ASSERT_TRUE(ParseStory(s.text, &story_));
    for (uint32_t c = 0; c < story_.CommandCount; ++c) {
      const StoryCommand& cmd = story_.Commands[c];
      uint32_t slot = 0;
      // A play command carries its slot in BgmArgs, while a stop command carries it as a single
      // byte.
      if (cmd.Type == kStoryPlayBGM || cmd.Type == kStoryPlayBGMFade)
        slot = uint32_t(static_cast<const BgmArgs*>(cmd.Args)->Slot);
      else if (cmd.Type == kStoryStopBGM || cmd.Type == kStoryStopBGMFade)
        slot = *static_cast<const uint8_t*>(cmd.Args);
      else
        continue;
      // Every music command in a story names one of the two music streams and never another slot.
      EXPECT_TRUE(slot == kStoryStream || slot == kEndingStream) << "command " << c << " names slot " << slot;
    }
    // The music a stage's range starts before (or after) its battle.
    auto plays = [&](const StoryStage& st, uint32_t slot, bool afterBattle) {
      bool battle = false;
      for (int c = st.FirstCommand; c < st.CommandEnd; ++c) {
        const StoryCommand& cmd = story_.Commands[c];
        // battle turns true at the range's BattleStart and stays true; afterBattle picks the
        // commands on one side of it.
        battle |= cmd.Type == kStoryBattleStart;
        if (battle == afterBattle && (cmd.Type == kStoryPlayBGM || cmd.Type == kStoryPlayBGMFade) &&
            uint32_t(static_cast<const BgmArgs*>(cmd.Args)->Slot) == slot)
          return true;
      }
      return false;
    };
    EXPECT_TRUE(plays(story_.Stages[0], kStoryStream, false)) << "the story's music before the first battle";
    EXPECT_TRUE(plays(story_.Stages[story_.StageCount - 1], kEndingStream, true)) << "the ending's after the last";
    // Freed inside the loop because the next story is read into the same story_; TearDown frees
    // the last one.
    FreeStoryData(&story_);
  }
}

TEST_F(SampleStoriesTest, EveryTruncationOfEveryStoryAndScriptIsReadSafely) {
  for (const SampleStory& s : Stories()) {
    SCOPED_TRACE(s.file);
    // A cut before the last stage's section leaves that stage unfilled: refused.
    size_t last = s.text.rfind("BattleOption");
    ASSERT_NE(last, std::string::npos);
    // The last section may instead be a case block, so its start is taken as the later of the two
    // positions found.
    const size_t caseBlock = s.text.rfind("BattleCaseOption");
    if (caseBlock != std::string::npos) last = std::max(last, caseBlock);
    // Every prefix is read, from the empty one up to one character short of the whole text.
    for (size_t n = 0; n < s.text.size(); ++n) {
      const bool played = ParseStory(s.text.substr(0, n), &story_);
      // A cut at or before the start of the last section must be refused; a longer cut may be
      // played or refused, and only the safety of reading it is checked.
      if (n <= last) {
        ASSERT_FALSE(played) << "cut at " << n;
      }
      // Touch runs after refusals too, so a failed read must still leave story_ with consistent
      // counts and ranges.
      Touch(story_);
    }
    for (const auto& script : s.scripts) {
      // One StoryData collects the reads of all prefixes of a script and is freed once after them.
      StoryData d{};
      for (size_t n = 1; n < script.second.size(); ++n) {
        CTextReader r;
        r.SetText(script.second.data(), int(n));
        // ReadStoryScript must accept every prefix of one character or more.
        ASSERT_TRUE(ReadStoryScript(&r, &d));
        Touch(d);
      }
      FreeStoryData(&d);
    }
  }
}

TEST_F(SampleStoriesTest, MutantsOfTheStoriesAndScriptsAreReadSafely) {
  std::vector<std::string> stories, scripts;
  for (const SampleStory& s : Stories()) {
    stories.push_back(s.text);
    for (const auto& script : s.scripts) scripts.push_back(script.second);
  }
  int played = 0;
  // The stories are mutated under a fixed seed, so each run produces the same mutants.
  vorn_test::RunMutations(stories, 3000, 0x5709u, [&](const std::string& text) {
    // The random draws are reset for each mutant, so one mutant's parse does not shift the next
    // one's draws.
    storytest::ScriptedRandom().assign({7, 3, 11});
    // Counts the mutants that are still accepted; at least one must be, so the run reaches past
    // the refusal paths.
    played += ParseStory(text, &story_);
    Touch(story_);
  });
  EXPECT_GT(played, 0);
  // Mutated scripts under an intact story.
  const std::map<std::string, std::string> intact = Scripts();
  vorn_test::RunMutations(scripts, 1500, 0x5C41u, [&](const std::string& text) {
    // Every served script becomes the mutant, and then the first story is read against them; only
    // the safety of the read is checked, not its result.
    for (auto& kv : Scripts()) kv.second = text;
    ParseStory(Stories()[0].text, &story_);
    Touch(story_);
  });
  Scripts() = intact;
}

// The packs of the data set, read back through the reader's default seam for the scripts.
TEST(SampleStoryPacks, EachStoryFindsItsSheetsMusicAndScriptsInItsPacks) {
  // The packs are written under a relative Data folder, and the scratch folder must be ready
  // before that.
  vorn_test::ScratchFolder dir;
  ASSERT_TRUE(dir.ok());
  // One list of entries per pack file, filled with the story content by AddStoryContent.
  std::vector<PackSource> packs[kPackFileCount];
  AddStoryContent(packs);
  std::string error;
  for (int p = 0; p < kPackFileCount; ++p) {
    std::string file = kPackFileNames[p];
    // The part of the pack's name after its first backslash goes under Data/; with no backslash,
    // find gives npos and npos + 1 wraps to 0, so the whole name is kept, and "Dir\\Name.pak"
    // becomes "Data/Name.pak".
    file = "Data/" + file.substr(file.find('\\') + 1);
    std::filesystem::create_directories("Data");
    ASSERT_TRUE(WritePack(file, packs[p], &error)) << error;
  }
  ASSERT_TRUE(OpenPackFiles());
  CPackFile* all = GetPackFiles();
  // True only if the entry exists and starts with the given magic bytes; the read buffer is freed
  // either way.
  auto startsWith = [&](int pack, const char* name, const char* magic) {
    uint8_t* bytes = all[pack].ReadEntry(name);
    bool ok = bytes && std::memcmp(bytes, magic, std::strlen(magic)) == 0;
    std::free(bytes);
    return ok;
  };
  // The seam's callbacks are lambdas without captures, so they reach the open packs through this
  // static pointer.
  static CPackFile* packsForSeam;
  packsForSeam = all;
  StoryResources seam{};
  // A sheet counts as loaded only if its entry in the story data pack starts with "DDS ".
  seam.LoadSheet = [](const char* name, uint16_t) {
    uint8_t* b = packsForSeam[kPackStoryData].ReadEntry(name);
    bool ok = b && std::memcmp(b, "DDS ", 4) == 0;
    std::free(b);
    return ok;
  };
  // Music counts as loaded only if its entry in the sound pack starts with "OggS".
  seam.LoadMusic = [](const char* name, uint16_t) {
    uint8_t* b = packsForSeam[kPackSoundData].ReadEntry(name);
    bool ok = b && std::memcmp(b, "OggS", 4) == 0;
    std::free(b);
    return ok;
  };
  seam.ReleaseSlots = [] {};
  // The previous resources are kept and restored once the stories have been read.
  const StoryResources* old = SetStoryResources(&seam);
  // The chara and stage counts are saved, set to 17 and 11 for the reads, and restored afterwards.
  const uint8_t charas = GetGameState()->CharaCount, stages = GetGameState()->StageCount;
  GetGameState()->CharaCount = 17;
  GetGameState()->StageCount = 11;
  for (int i = 0; i < kStoryFileCount; ++i) {
    SCOPED_TRACE(g_StoryFiles[i]);
    const PackEntry* entry = all[kPackStoryData].FindEntry(g_StoryFiles[i]);
    ASSERT_NE(entry, nullptr);
    uint8_t* bytes = all[kPackStoryData].ReadEntry(entry);
    CTextReader r;
    // The reader gets the story file's bytes from the pack, sized by its entry.
    ASSERT_TRUE(r.SetText(bytes, int(entry->size)));
    std::free(bytes);
    StoryData d{};
    EXPECT_TRUE(ReadStoryFile(&r, &d));
    // A stage that names a script must get a non-empty command range, which shows that its script
    // was found in the packs.
    for (int s = 0; s < d.StageCount; ++s)
      if (d.Stages[s].ScriptName) {
        EXPECT_GT(d.Stages[s].CommandEnd, d.Stages[s].FirstCommand) << d.Stages[s].ScriptName;
      }
    FreeStoryData(&d);
  }
  SetStoryResources(old);
  GetGameState()->CharaCount = charas;
  GetGameState()->StageCount = stages;
  // The select frame sheet, the story select pictures and the three story music files must all be
  // in their packs with the right magic.
  EXPECT_TRUE(startsWith(kPackStoryData, story_layout::kSelectFrameSheet, "DDS "));
  for (const char* name : story_layout::kStorySelectPictures) EXPECT_TRUE(startsWith(kPackStoryData, name, "DDS ")) << name;
  for (const char* name : {"Sound\\Story\\Bgm_Prologue.ogg", "Sound\\Story\\Bgm_Story.ogg", "Sound\\Story\\Bgm_Ending.ogg"})
    EXPECT_TRUE(startsWith(kPackSoundData, name, "OggS")) << name;
  EXPECT_TRUE(startsWith(kPackGameData, select07::kSheetName, "DDS "));
  // Whichever table of the data set names the sheet first, it is the labelled one.
  EXPECT_EQ(PictureForEntry(select07::kSheetName), Select07SheetDds());
  // Every pack is closed and the label fonts are released, so later tests start without them.
  for (int p = 0; p < kPackFileCount; ++p) all[p].Close();
  ReleaseLabelFonts();
}

// The sheets as pictures beside the test, for a look by eye.
void WriteForViewing(const Canvas& c, const std::string& file) {
  // The folder named by VORN_SHEETS_DIR is created if absent, and the canvas's ARGB pixels are
  // written there as a PNG.
  std::filesystem::create_directories(VORN_SHEETS_DIR);
  EXPECT_TRUE(WriteBytesToFile(std::string(VORN_SHEETS_DIR) + "/" + file, EncodePng(c.width, c.height, c.argb.data())));
}

// Rectangles are half-open, with right and bottom just past the last pixel, so two that only
// touch, as when a.right == b.left, do not overlap.
bool Overlap(const LabelledRect& a, const LabelledRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A label's words, drawn alone, ink nothing outside its rectangle's frame; and drawn on the
// sheet, they show inside it.
void ExpectLabelsInside(const Canvas& sheet, const std::vector<LabelledRect>& rects) {
  for (const LabelledRect& r : rects) {
    // Cells without a label are passed over.
    if (!r.label) continue;
    // The label is drawn alone on a blank canvas of the sheet's size, so every inked pixel belongs
    // to the label.
    Canvas alone(sheet.width, sheet.height, 0);
    DrawLabel(&alone, r.left, r.top, r.right, r.bottom, r.label, 0xFFFFFFFF);
    // The bounds start beyond any pixel; if nothing is inked, right stays -1.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    for (uint32_t y = 0; y < alone.height; ++y)
      for (uint32_t x = 0; x < alone.width; ++x)
        if (alone.At(x, y)) {
          left = std::min(left, int(x));
          top = std::min(top, int(y));
          right = std::max(right, int(x));
          bottom = std::max(bottom, int(y));
        }
    ASSERT_GE(right, 0) << r.label << " shows no ink";
    // Ink must lie strictly inside the one-pixel frame: for a cell from left 10 to right 50, ink
    // may run from x 11 to x 48.
    EXPECT_TRUE(left > r.left && right < r.right - 1 && top > r.top && bottom < r.bottom - 1)
        << r.label << " inks " << left << "," << top << "-" << right << "," << bottom << " outside " << r.left << ","
        << r.top << "-" << r.right << "," << r.bottom;
    // On the real sheet, the inside of the frame must differ from the cell's fill in more than
    // four pixels; otherwise a later cell has been drawn over the words.
    int changed = 0;
    for (int y = r.top + 1; y < r.bottom - 1; ++y)
      for (int x = r.left + 1; x < r.right - 1; ++x) changed += sheet.At(uint32_t(x), uint32_t(y)) != (r.fill | 0u);
    EXPECT_GT(changed, 4) << r.label << " is covered on the sheet";
  }
}

TEST(StorySheets, Select07CellsDoNotOverlapAndShowTheirWords) {
  // All select07 cells plus the frame box must fit the 1024 by 1024 sheet, be non-empty, and
  // overlap no other cell.
  std::vector<LabelledRect> rects(kSelect07Rects, kSelect07Rects + kSelect07RectCount);
  rects.push_back(kSelect07FrameBox);
  for (size_t i = 0; i < rects.size(); ++i) {
    const LabelledRect& a = rects[i];
    EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= 1024 && a.bottom <= 1024 && a.left < a.right && a.top < a.bottom);
    for (size_t j = i + 1; j < rects.size(); ++j)
      EXPECT_FALSE(Overlap(a, rects[j])) << i << " (" << (a.label ? a.label : "") << ") and " << j << " ("
                                         << (rects[j].label ? rects[j].label : "") << ")";
  }
  Canvas sheet = DrawSelect07Sheet();
  WriteForViewing(sheet, "select07_sheet.png");
  // Only the labelled cells are checked for their words; the frame box is left out.
  ExpectLabelsInside(sheet, std::vector<LabelledRect>(kSelect07Rects, kSelect07Rects + kSelect07RectCount));
  // The window box's corner pieces hold its border, its middle piece only the inside.
  EXPECT_EQ(sheet.At(select07::kFrameBoxLeft, select07::kFrameBoxRowTop[0]), 0xFFFFFFFFu);
  EXPECT_EQ(sheet.At(select07::kFrameBoxLeft + 30, select07::kFrameBoxRowTop[1] + 10), kSelect07FrameBox.fill);
  ReleaseLabelFonts();
}

TEST(StorySheets, StorySheetsShowEveryCellTheirScreensCut) {
  std::vector<std::string> icons;
  // One icon name per portrait, starting at "Chara0", for the select sheets.
  for (int p = 0; p < story_layout::kPortraitCount; ++p) icons.push_back("Chara" + std::to_string(p));
  struct Sheet {
    const char* file;
    std::vector<StorySheetCell> cells;
  };
  const Sheet sheets[] = {
      {"story_select_00.png", StorySelectFrameCells()},
      {"story_select_chara01.png", StorySelectCells(1, "Chara01", icons)},
      {"story_select_chara13.png", StorySelectCells(13, "Chara13", icons)},
      {"story_card.png", StoryCardCells({"Stage one", "Stage two", "Stage three"})},
      {"story_cells.png", StoryCellCells("Velisse_b", {})},
  };
  for (const Sheet& s : sheets) {
    std::vector<LabelledRect> rects = LabelledCells(s.cells);
    // Each sheet is drawn alone on a blank 1024 by 1024 canvas.
    Canvas c(1024, 1024, 0);
    DrawLabelledRects(&c, rects.data(), rects.size());
    WriteForViewing(c, s.file);
    // Cells that a later one covers in part by the table's own layout: the backgrounds, the
    // caption plate under the name plate, title cells 6-12 under 4 and 5.
    std::vector<LabelledRect> whole;
    // A cell that any later cell overlaps is left out, since the later one is drawn over it; the
    // remaining cells must show their words.
    for (size_t i = 0; i < rects.size(); ++i) {
      bool covered = false;
      for (size_t j = i + 1; j < rects.size(); ++j) covered |= Overlap(rects[i], rects[j]);
      if (!covered) whole.push_back(rects[i]);
    }
    ExpectLabelsInside(c, whole);
  }
  // The name plates and the caption plate share rows 824-826; the icons lie apart.
  EXPECT_EQ(story_layout::NamePlate(0).bottom, 826);
  EXPECT_EQ(story_layout::kCaptionPlate.top, 824);
  for (int p = 0; p < story_layout::kPortraitCount; ++p)
    for (int q = p + 1; q < story_layout::kPortraitCount; ++q) {
      // Applies the same test as Overlap to each pair of icons.
      auto a = story_layout::Icon(p), b = story_layout::Icon(q);
      EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) << p << " " << q;
    }
  ReleaseLabelFonts();
}

}  // namespace
