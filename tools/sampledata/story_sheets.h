// The story mode's sheets, drawn and labelled from the story screens' rectangle table
// (game/solo/story_layout.h): the select frame sheet, a story's select sheet with every
// portrait icon, and the two intro-card sheets of a story.
#pragma once

#include <string>
#include <vector>

#include "tools/sampledata/dataset_canvas.h"

namespace sampledata {

// "StorySelect_00.dds": the screen background and the title plate.
Canvas DrawStorySelectFrameSheet();
// A select sheet: the picture and name plate of `chara` (its portrait index), the caption
// plates, the icons of portraits 0-13 with the highlight and scroll arrows. `name` labels
// the picture, `iconWords[p]` icon p.
Canvas DrawStorySelectSheet(int portrait, const std::string& name, const std::vector<std::string>& iconWords);
// The first intro-card sheet: background and the 13 stage title cells (titles[k] in cell k
// where given).
Canvas DrawStoryCardSheet(const std::vector<std::string>& titles);
// The second: the nine card cells (cards[c] in cell c where given).
Canvas DrawStoryCellSheet(const std::string& story, const std::vector<std::string>& cards);

// The cells each of those draws, in drawing order (for the checks of the labelled cells).
struct StorySheetCell {
  int left, top, right, bottom;
  std::string words;  // empty: none
  uint32_t fill;
};
std::vector<StorySheetCell> StorySelectFrameCells();
std::vector<StorySheetCell> StorySelectCells(int portrait, const std::string& name,
                                             const std::vector<std::string>& iconWords);
std::vector<StorySheetCell> StoryCardCells(const std::vector<std::string>& titles);
std::vector<StorySheetCell> StoryCellCells(const std::string& story, const std::vector<std::string>& cards);
// The cells as labelled rectangles; their words point into `cells`.
std::vector<LabelledRect> LabelledCells(const std::vector<StorySheetCell>& cells);

std::string StorySheetDds(const Canvas& c);

}  // namespace sampledata
