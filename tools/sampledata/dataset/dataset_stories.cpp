// The ten sample stories. Story i stars chara i. Between them they use every keyword of the
// story language and each kind of battle: knockout, stock and target battles, waiting
// fighters, cast members who only act, random charas, excluded ids, a stage id past the
// stage table, a stage without script, a case block decided by an earlier stage's fighters,
// comments and a skipped block. Story 1 puts every fighter on the player's team, so each of
// its battles is won on its first frame and a run by keys reaches the ending; story 3's
// first battle lasts 20 seconds and ends by the time.
#include "tools/sampledata/dataset/dataset_stories.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "game/shell/select07_layout.h"
#include "game/shell/startup.h"
#include "game/solo/story_data.h"
#include "game/solo/story_layout.h"
#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/dataset/roster_moves.h"
#include "tools/sampledata/select07_sheet.h"
#include "tools/sampledata/story_sheets.h"
#include "tools/sampledata/story_writer.h"

namespace sampledata {

namespace {

constexpr float kPi = 3.14159265f;

// The story's own name: the file name between "Story_" and ".txt".
std::string StoryName(int i) {
  std::string f = g_StoryFiles[i];
  size_t a = f.find("Story_") + 6;
  return f.substr(a, f.size() - 4 - a);
}

// The heroine: story i stars chara i, and every screen names her as the roster does.
std::string Heroine(int i) { return RosterMovesOf(i).character; }

// The music streams the story scene holds while a story runs: the story's own and the ending's.
constexpr int kStoryMusicSlot = 6;
constexpr int kEndingMusicSlot = 7;

std::string Format(const char* format, int a, int b = 0) {
  char out[160];
  std::snprintf(out, sizeof out, format, a, b);
  return out;
}

// A cast member at place `slot` of a ring around the middle, facing it; the event pose a
// little further in, the after-battle pose between the two.
StoryCastDesc Member(int id, int team, int slot) {
  StoryCastDesc c;
  c.CharaId = id;
  c.Team = team;
  c.Costume = slot % 4;
  c.MagicRegen = 1;
  c.AwakeningGain = 1;
  // The heroine takes damage at the normal rate (level 5), her foes a little more.
  c.DamageTaken = team == 0 ? 5 : 4;
  // A story's first foe (slot 1) fights at the computer's lowest level at the default
  // difficulty, so that a beginner can clear a story; those who join later are stronger.
  c.AiLevel = team == 0 ? 2 : (slot + 2) % 3;
  const float a = float(slot) * 0.7853982f + (slot & 1 ? kPi : 0.0f);
  const float x = std::sin(a) * 10.0f, z = -std::cos(a) * 10.0f;
  const float yaw = std::atan2(x, z) * 180.0f / kPi;
  c.BattlePosition = {x, 0, z};
  c.BattleRotation = {0, yaw, 0};
  c.EventPosition = {x * 0.5f, 0, z * 0.5f};
  c.EventRotation = {0, yaw, 0};
  c.AfterPosition = {x * 0.7f, 0, z * 0.7f};
  c.AfterRotation = {0, yaw, 0};
  return c;
}

// The rules panel's four lines, each under its heading: two of battle rules, the win condition,
// the time limit.
std::array<std::string, 4> Rules(const std::string& kind, const std::string& detail, const std::string& win,
                                 int seconds) {
  return {kind, detail, win, Format("%d seconds", seconds)};
}
std::array<std::string, 4> KnockOutRules(const std::string& detail) {
  return Rules("Knock-out battle", detail, "Defeat all foes", 99);
}

StoryStageDesc Stage(int story, int index, std::vector<StoryCastDesc> cast) {
  StoryStageDesc s;
  s.StageId = (story + index) % 9;
  s.Music = (story * 3 + index) % 16;
  s.CardCell = index % 9;
  s.TimeLimit = 99;
  s.Cast = std::move(cast);
  s.Rules = KnockOutRules("One round");
  return s;
}

// A plain script: the story's music, the camera finds the two leads, a few lines, the battle,
// a word after it; after the last battle the ending's music starts, and plays on into the
// ending.
std::string PlainScript(const std::string& who, int stage, bool last) {
  StoryScriptWriter w;
  w.Raw("// " + who + Format(", stage %d", stage + 1))
      .MoveCamera(0, 0, 4, 0, 12, 180, 24, 0, 0, "SetCamera")
      .PlayBGM(kStoryMusicSlot, 1.0f, true)
      .ColorIn(1.0f)
      .TextOut(96, 560, 0, who + ": I will not lose.")
      .MoveCamera(1, 0, 4, 0, 10, 160, 20, 0, 1.5f)
      .TextOut(96, 560, 1, "Then come at me!")
      .Wait(0.5f)
      .BattleStart()
      .MoveCamera(0, 0, 4, 0, 8, 200, 18, 0, 1.0f);
  if (last) w.PlayBGM(kEndingMusicSlot, -1.0f);
  w.TextOut(96, 560, 0, Format("Stage %d cleared.", stage + 1)).BlackOut(1.0f).NextStage();
  return w.Text();
}

// Every command of the language once or more, in an order that plays.
std::string ShowcaseScript() {
  StoryScriptWriter w;
  w.Raw("// The first stage of the first story shows every command.")
      .FilterSepia()
      .MoveCamera(0, 0, 4, 0, 15, 180, 26, 0, 0, "SetCamera")
      .PlayBGM(kStoryMusicSlot, 1.0f)
      .ColorIn(0.5f)
      .TextOut(96, 560, 16, "Long ago...")
      .TimeTextOut(96, 560, 17, 2.0f, "(a memory)")
      .EndFilter()
      .FilterMonochrome()
      .Wait(0.5f)
      .EndFilter()
      .MoveChara(1, 0, 0, -6)
      .MoveCharas({{0, 0, 0, 4}, {1, 0, 0, -4}})
      .MoveCamera(1, 0, 4, 0, 8, 150, 16, 1, 1.5f)
      .ChangeAnimation(0, 42)
      .ChangeFace(0, 1, 0, 2)
      .PlayVoice(0, 0)
      .TextOut(96, 560, 0, "Velisse: This time I will win.")
      .ChangeFace(1, 2, 1, 0)
      .PlayVoice(1, 1)
      .TextOut(96, 560, 5, "Then show me.")
      .Raw("Aside { TextOut 0 0 0 \"never shown\" }")
      .PlaySE(1, 0)
      .CreateEffect(1, 0)
      .StartQuake(0.6f)
      .WhiteOut(4.0f)
      .ColorIn(4.0f)
      .StopBGM(kStoryMusicSlot, true)
      .ChangeAnimation(0, 0)
      .BattleStart()
      .PlayBGM(kStoryMusicSlot, 0.0f, true)
      .TextOut(96, 560, 0, "Velisse: One more to go.")
      .ColorOut(2.0f, 80, 0, 0)
      .ColorIn(2.0f)
      .StopBGM(kStoryMusicSlot)
      .BlackOut(1.5f)
      .NextStage();
  return w.Text();
}

struct Built {
  StoryDesc desc;
  std::vector<std::pair<std::string, std::string>> scripts;
  std::vector<std::string> titles;
};

std::string ScriptName(const std::string& name, int stage) { return "Script\\Story\\" + name + Format("_%02d.txt", stage + 1); }

// The parts every story shares; the stories below change what makes them differ.
Built Base(int i, int stages) {
  Built b;
  const std::string name = StoryName(i);
  b.desc.Comment = "Story " + std::to_string(i) + ": " + name;
  b.desc.CardSheet = "Texture\\Story\\Card_" + name + ".dds";
  b.desc.CellSheet = "Texture\\Story\\Cell_" + name + ".dds";
  b.desc.Music = "Sound\\Story\\Bgm_" + name + ".ogg";
  b.desc.MusicLoopStart = 1.0f;
  const std::string who = Heroine(i);
  b.desc.Sections.push_back(StoryPrologue({who + Format("'s tale, part %d.", i + 1), "The story begins.", "The road is long."}));
  for (int s = 0; s < stages; ++s) {
    StoryStageDesc st = Stage(i, s, {Member(i, 0, 0), Member((i + 3 + 2 * s) % 14, 1, 1)});
    st.Script = ScriptName(name, s);
    b.scripts.push_back({st.Script, PlainScript(who, s, s == stages - 1)});
    b.desc.Sections.push_back(StoryBattle(st));
    b.titles.push_back(Format("Stage %d", s + 1));
  }
  b.desc.Sections.push_back(StoryEnding({who + " won through.", "The end"}));
  return b;
}

StoryStageDesc& StageOf(Built* b, int s) {
  int n = 0;
  for (StorySectionDesc& sec : b->desc.Sections)
    if (sec.kind == StorySectionDesc::kBattle && n++ == s) return sec.Stage;
  return b->desc.Sections[0].Stage;
}

Built Story(int i) {
  const std::string name = StoryName(i);
  switch (i) {
    case 0: {
      // Every command; then a knock-out battle with a random opponent, a waiting fighter who
      // enters when the first falls, and a bystander; then a case block decided by whether
      // chara 5 fought in stage 1.
      Built b = Base(i, 2);
      b.desc.Sections[0] = StoryPrologue({"The story of " + Heroine(i), "Long ago, in the city of bells,", "a duel was promised."});
      b.scripts[0].second = ShowcaseScript();
      b.scripts[1].second = PlainScript(Heroine(i), 1, false);
      StageOf(&b, 0).Cast = {Member(0, 0, 0), Member(5, 1, 1)};
      StoryStageDesc& waiting = StageOf(&b, 1);
      waiting.Cast = {Member(0, 0, 0), Member(255, 1, 1), Member(7, 1, 2), Member(12, 2, 3)};
      waiting.FighterCount = 3;
      waiting.OnFieldCount = 2;
      waiting.Rules = KnockOutRules("A third fighter joins later");
      StorySectionDesc cases;
      cases.kind = StorySectionDesc::kCase;
      cases.Conditions = {{"PrevStageChara", "==", 5, "1 : 0"}, {"PrevStageChara", "!=", 5, "1"}};
      StoryStageDesc target = Stage(i, 2, {Member(0, 0, 0), Member(9, 1, 1), Member(11, 1, 2)});
      target.TargetIndex = 1;
      target.Rules = Rules("Target battle", "One round", "Defeat " + Heroine(9), 99);
      target.Script = ScriptName(name, 2);
      StoryStageDesc fallback = Stage(i, 2, {Member(0, 0, 0), Member(9, 1, 1)});
      fallback.StageId = 200;  // past the stage table: cast entry 1 (chara 9) picks the stage
      fallback.Script = ScriptName(name, 2);
      cases.Variants = {target, fallback};
      b.scripts.push_back({target.Script, PlainScript(Heroine(i), 2, true)});
      b.desc.Sections.insert(b.desc.Sections.end() - 1, cases);
      b.titles.push_back("The last duel");
      return b;
    }
    case 1: {
      // Everyone on the player's team: every battle ends on its first frame, won.
      Built b = Base(i, 2);
      StageOf(&b, 0).Cast = {Member(1, 0, 0), Member(3, 0, 1)};
      StageOf(&b, 1).Cast = {Member(1, 0, 0), Member(8, 0, 1), Member(10, 0, 2)};
      return b;
    }
    case 2: {
      // No prologue lines, excluded charas and a random one that avoids them.
      Built b = Base(i, 2);
      b.desc.Sections[0] = StoryPrologue({});
      b.desc.Excluded = {0, 1, 13};
      StageOf(&b, 1).Cast = {Member(2, 0, 0), Member(255, 1, 1), Member(255, 1, 2)};
      return b;
    }
    case 3: {
      // A 20-second first battle that the time ends: a stock battle with more stocks than a
      // fighter loses in that time, so a player who does nothing sees it run out. Then a
      // stage without script.
      Built b = Base(i, 3);
      StoryStageDesc& timed = StageOf(&b, 0);
      timed.TimeLimit = 20;
      timed.StockMode = 1;
      timed.TeamStocks = 9;
      timed.Rules = Rules("Stock battle", "9 stocks each", "Take every stock", 20);
      StoryStageDesc& bare = StageOf(&b, 1);
      b.scripts.erase(b.scripts.begin() + 1);
      bare.Script.clear();
      return b;
    }
    case 4: {
      // A target battle; the file holds comments and a block the reader skips.
      Built b = Base(i, 2);
      b.desc.Sections.insert(b.desc.Sections.begin(), StoryRaw("// Notes: this block is for the editor only.\r\n"
                                                               "EditorNotes { \"not a stage\" 1 2 3 }"));
      StoryStageDesc& t = StageOf(&b, 1);
      t.Cast = {Member(4, 0, 0), Member(6, 1, 1), Member(2, 1, 2)};
      t.TargetIndex = 2;
      t.Rules = Rules("Target battle", "One round", "Defeat the one in the back", 99);
      return b;
    }
    case 5: {
      // Four stages, stock battles from the third; music that loops from its start.
      Built b = Base(i, 4);
      b.desc.MusicLoopStart = 0;
      for (int s = 2; s < 4; ++s) {
        StageOf(&b, s).StockMode = 1;
        StageOf(&b, s).TeamStocks = uint8_t(s);
        StageOf(&b, s).Rules = Rules("Stock battle", Format("%d stocks each", s), "Take every stock", 99);
      }
      return b;
    }
    case 6: {
      // Waiting fighters enter one by one.
      Built b = Base(i, 2);
      StoryStageDesc& s = StageOf(&b, 1);
      s.Cast = {Member(6, 0, 0), Member(1, 1, 1), Member(2, 1, 2), Member(3, 1, 3)};
      s.OnFieldCount = 2;
      s.Rules = KnockOutRules("Fighters join one by one");
      return b;
    }
    case 7: {
      // Two against two, with an ally.
      Built b = Base(i, 3);
      StageOf(&b, 2).Cast = {Member(7, 0, 0), Member(4, 1, 1), Member(0, 0, 2), Member(11, 1, 3)};
      return b;
    }
    default:
      return Base(i, 2 + i % 2);
  }
}

SampleStory Make(int i) {
  Built b = Story(i);
  SampleStory s;
  s.file = g_StoryFiles[i];
  s.text = WriteStoryText(b.desc);
  s.scripts = b.scripts;
  s.cardSheet = b.desc.CardSheet;
  s.cellSheet = b.desc.CellSheet;
  s.music = b.desc.Music;
  s.stageTitles = b.titles;
  return s;
}

void AddOnce(std::vector<PackSource>* pack, const std::string& name, const std::string& bytes) {
  for (const PackSource& e : *pack)
    if (e.name == name) return;
  pack->push_back({name, bytes});
}

}  // namespace

std::vector<SampleStory> SampleStories() {
  std::vector<SampleStory> out;
  for (int i = 0; i < kStoryFileCount; ++i) out.push_back(Make(i));
  return out;
}

void AddStoryContent(std::vector<PackSource> packs[10]) {
  std::vector<PackSource>& story = packs[kPackStoryData];
  const std::vector<SampleStory> stories = SampleStories();
  for (int i = 0; i < int(stories.size()); ++i) {
    const SampleStory& s = stories[i];
    AddOnce(&story, s.file, s.text);
    for (const auto& script : s.scripts) AddOnce(&story, script.first, script.second);
    AddOnce(&story, s.cardSheet, StorySheetDds(DrawStoryCardSheet(s.stageTitles)));
    std::vector<std::string> cards;
    for (int c = 0; c < story_layout::kCardCells; ++c) cards.push_back(Heroine(i) + Format(", chapter %d", c + 1));
    AddOnce(&story, s.cellSheet, StorySheetDds(DrawStoryCellSheet(StoryName(i), cards)));
    AddOnce(&packs[kPackSoundData], s.music, SoundForEntry(s.music));
  }
  // The select sheets: the frame sheet, then one per chara of the select picture table. The
  // screens cut a chara's icon and name plate by its portrait number, which is not its id.
  std::vector<std::string> icons(story_layout::kPortraitCount);
  for (int id = kRosterEntryCount - 1; id >= 0; --id) {
    const RosterEntryMoves& r = RosterMovesOf(id);
    if (r.portraitIndex < icons.size()) icons[r.portraitIndex] = r.character;
  }
  AddOnce(&story, story_layout::kSelectFrameSheet, StorySheetDds(DrawStorySelectFrameSheet()));
  for (int id = 0; id < int(sizeof story_layout::kStorySelectPictures / sizeof story_layout::kStorySelectPictures[0]); ++id)
    AddOnce(&story, story_layout::kStorySelectPictures[id],
            StorySheetDds(DrawStorySelectSheet(RosterMovesOf(id).portraitIndex, Heroine(id), icons)));
  for (const char* bgm : {"Sound\\Story\\Bgm_Prologue.ogg", "Sound\\Story\\Bgm_Story.ogg", "Sound\\Story\\Bgm_Ending.ogg"})
    AddOnce(&packs[kPackSoundData], bgm, SoundForEntry(bgm));
  AddOnce(&packs[kPackGameData], select07::kSheetName, Select07SheetDds());
}

}  // namespace sampledata
