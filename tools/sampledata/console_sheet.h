// The console sheet, "Texture\Battle\Console_01.dds" (texture slot 19): the one picture that
// holds the 2D battle sprites and the exit dialog's pieces. One rectangle table says what
// lies where; the writer draws each rectangle filled, framed and labelled with its words.
// Everything that adds sprites to this sheet adds rows to this table, so the sheet has one
// writer and the rectangles cannot overlap unnoticed.
#pragma once

#include <cstddef>
#include <string>

#include "tools/sampledata/dataset_canvas.h"

namespace sampledata {

constexpr uint32_t kConsoleSheetSize = 1024;

extern const LabelledRect kConsoleSheetRects[];
extern const size_t kConsoleSheetRectCount;

// The sheet's pixels: transparent where no rectangle lies.
Canvas DrawConsoleSheet();
// The sheet as a DXT1 .dds (one-bit alpha keeps the uncovered parts transparent).
std::string ConsoleSheetDds();

}  // namespace sampledata
