/*
 * Serves story sheets, music and scripts to the story reader from in-memory test tables through a
 * swapped-in resource table, and scripts the game's random draws from a queue. StoryTestSetup
 * installs that table and overrides the chara and stage counts, then clears all three tables; its
 * destructor restores the saved table and counts. Tests fill Scripts, Missing and ScriptedRandom
 * after constructing it.
 */
#include "tests/game/solo/story_data/story_fixture.h"

#include <cstdlib>
#include <cstring>

#include "engine/textreader.h"
#include "game/settings/settings.h"

namespace storytest {

std::map<std::string, std::string>& Scripts() {
  static std::map<std::string, std::string> scripts;
  return scripts;
}

std::set<std::string>& Missing() {
  static std::set<std::string> missing;
  return missing;
}

std::deque<int>& ScriptedRandom() {
  static std::deque<int> values;
  return values;
}

namespace {

// A null name or one listed in Missing counts as absent; sheets and music need nothing more.
bool Present(const char* name) { return name && !Missing().count(name); }

bool FakeSheet(const char* name, uint16_t) { return Present(name); }
bool FakeMusic(const char* name, uint16_t) { return Present(name); }

uint8_t* FakeScript(const char* name, int* size) {
  auto it = Scripts().find(name);
  // Fails for a missing name, an unregistered one, or empty text; otherwise returns a malloc'd
  // copy of the stored bytes.
  if (!Present(name) || it == Scripts().end() || it->second.empty()) return nullptr;
  auto* bytes = static_cast<uint8_t*>(std::malloc(it->second.size()));
  std::memcpy(bytes, it->second.data(), it->second.size());
  *size = int(it->second.size());
  return bytes;
}

void NoRelease() {}

const StoryResources kFake = {FakeSheet, FakeMusic, FakeScript, NoRelease};

}  // namespace

// The previous resource table and counts are captured before any change so the destructor can put
// them back.
StoryTestSetup::StoryTestSetup()
    : old_(SetStoryResources(&kFake)),
      charaCount_(GetGameState()->CharaCount),
      stageCount_(GetGameState()->StageCount) {
  GetGameState()->CharaCount = 17;
  GetGameState()->StageCount = 11;
  Scripts().clear();
  Missing().clear();
  ScriptedRandom().clear();
}

StoryTestSetup::~StoryTestSetup() {
  SetStoryResources(old_);
  GetGameState()->CharaCount = charaCount_;
  GetGameState()->StageCount = stageCount_;
}

bool ParseStory(const std::string& text, StoryData* story) {
  CTextReader reader;
  // Empty text leaves the reader without any text set.
  if (!text.empty()) reader.SetText(text.data(), int(text.size()));
  return ReadStoryFile(&reader, story);
}

}  // namespace storytest

// The game's one random function, scripted for the story tests.
int GameRandom() {
  auto& q = storytest::ScriptedRandom();
  // An exhausted queue yields 0 rather than failing.
  if (q.empty()) return 0;
  int v = q.front();
  q.pop_front();
  return v;
}
