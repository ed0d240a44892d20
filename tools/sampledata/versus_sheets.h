// The versus select and rules screens' sheets (textures 2-5, 7, 12-18): every rectangle the
// screens cut out, drawn and labelled from the rectangle tables the drawing reads
// (game/versus/versus_layout.h), so each screen can be read from the placeholder art alone.
// The banners and menu panels over the battle are rows of the console sheet's table.
#pragma once

#include <string>

#include "tools/sampledata/dataset_canvas.h"

namespace sampledata {

// The GameData entries the versus scene loads at its start (texture slots 3, 4, 5, 7, 12-16).
extern const char* const kVersusSheetEntries[];
extern const size_t kVersusSheetEntryCount;

// The picture of one of those entries, or of "Select_02.dds" / "Select_03.dds" (the backdrop
// discs, 512 square); null canvas size (0 x 0) for any other name.
Canvas DrawVersusSheet(const std::string& name);
// The .dds of DrawVersusSheet; empty for another name.
std::string VersusSheetDds(const std::string& name);
// The versus pieces of "Select_01.dds" (texture 2): the backdrop picture over the sheet's
// upper part, the centre button, the corner piece and the rules titles. The sheet's other
// writer draws its own pieces after these.
void DrawVersusSelect01Pieces(Canvas* c);
// The words of the practice rules title's second piece, which is also the right part of the
// options page's title on the same sheet.
constexpr const char* kRulesTitle1bWords = "settings";

// The face, card and name-plate words of face index i: the sample roster's names.
std::string VersusFaceWords(int faceIndex);

}  // namespace sampledata
