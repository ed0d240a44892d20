#include "tools/sampledata/console_sheet.h"

#include "tools/sampledata/dds_writer.h"

namespace sampledata {

// Left, top, right, bottom as the game's source rectangles give them.
const LabelledRect kConsoleSheetRects[] = {
    // Exit dialog: edges and row background of the box, the cursor, the three row labels.
    {648, 512, 824, 520, nullptr, 0xFF6080C0},
    {648, 521, 824, 544, nullptr, 0xFF203060},
    {648, 544, 824, 552, nullptr, 0xFF6080C0},
    {824, 512, 992, 536, nullptr, 0x00000000},  // a bare frame: the label under it stays readable
    {854, 992, 1014, 1016, "Quit the game?", 0xFF203060},
    {832, 704, 992, 728, "Yes, quit", 0xFF203060},
    {832, 728, 992, 752, "No, go on", 0xFF203060},
};
const size_t kConsoleSheetRectCount = sizeof(kConsoleSheetRects) / sizeof(kConsoleSheetRects[0]);

Canvas DrawConsoleSheet() {
  Canvas c(kConsoleSheetSize, kConsoleSheetSize, 0x00000000);
  DrawLabelledRects(&c, kConsoleSheetRects, kConsoleSheetRectCount);
  return c;
}

std::string ConsoleSheetDds() {
  Canvas c = DrawConsoleSheet();
  return EncodeDds(c.width, c.height, DdsFormat::kDxt1, c.argb.data());
}

}  // namespace sampledata
