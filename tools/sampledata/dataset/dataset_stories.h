// The story mode's sample content: the ten story files with their event scripts, each
// story's two intro-card sheets and music, the select sheets, the story streams, and the
// shared screens' sheet "Texture\Battle\Select_07.dds".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/sampledata/pack_writer.h"

namespace sampledata {

struct SampleStory {
  std::string file;    // entry name of the story pack, by story index
  std::string text;    // the story file
  std::vector<std::pair<std::string, std::string>> scripts;  // entry name, text
  std::string cardSheet, cellSheet, music;                    // what the file names
  std::vector<std::string> stageTitles;
};

// The ten stories, by story index. Texts only: no sheet or music is made.
std::vector<SampleStory> SampleStories();

// Adds every entry above to the packs (story pack, sound pack, main data pack).
void AddStoryContent(std::vector<PackSource> packs[10]);

}  // namespace sampledata
