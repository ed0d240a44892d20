// What the story reader tests share: a seam that serves sheets, music and scripts from the
// test's own tables instead of the packs, scripted random draws, and the game's chara and
// stage counts set for the test.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>

#include "game/solo/story_data.h"

namespace storytest {

// Script entries by name; names in `missing` fail to load whatever they are.
std::map<std::string, std::string>& Scripts();
std::set<std::string>& Missing();
// The values GameRandom gives next; when empty it gives 0.
std::deque<int>& ScriptedRandom();

// Installs the seam, sets 17 charas and 11 stages, clears the tables; undone on destruction.
class StoryTestSetup {
 public:
  StoryTestSetup();
  ~StoryTestSetup();
  StoryTestSetup(const StoryTestSetup&) = delete;
  StoryTestSetup& operator=(const StoryTestSetup&) = delete;

 private:
  const StoryResources* old_;
  uint8_t charaCount_, stageCount_;
};

// Puts the text into a reader and reads it into `story` (freed first).
bool ParseStory(const std::string& text, StoryData* story);

}  // namespace storytest
