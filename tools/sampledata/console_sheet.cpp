#include "tools/sampledata/console_sheet.h"

#include <cstdlib>

#include "game/versus/chat_bubble.h"
#include "game/versus/versus_layout.h"
#include "tools/sampledata/dds_writer.h"

namespace sampledata {

namespace {

// The menu rows: a label is drawn 10 pixels right of its row and the cursor 4 pixels right of
// it, over the label, with its markers in its first and last 18 pixels and its edge in the
// top and bottom 2. The words keep clear of all of these.
#define MENU_WORDS {14, 3, 18, 3}
constexpr uint32_t kCursorInk = 0xFFFFE000;
constexpr uint32_t kClear = 0x00000000;
constexpr uint32_t kYourTargetInk = 0xFFFF8040;
constexpr uint32_t kFloatingLifeInk = 0xFF40FF40;

}  // namespace

// Left, top, right, bottom as the game's source rectangles give them.
const LabelledRect kConsoleSheetRects[] = {
    // Exit dialog: edges and row background of the box, the cursor, the three row labels.
    {648, 512, 824, 520, nullptr, 0xFF6080C0},
    {648, 521, 824, 544, nullptr, 0xFF203060},
    {648, 544, 824, 552, nullptr, 0xFF6080C0},
    {824, 512, 992, 536, nullptr, 0x00000000},  // the cursor: clear inside, markers drawn below
    {854, 992, 1014, 1016, "Quit the game?", 0xFF203060, MENU_WORDS},
    // Yes and no serve every yes/no panel (this dialog, the result menu's "Are you sure?",
    // the host's "To the lobby"), so they name no action of their own.
    {832, 704, 992, 728, "Yes", 0xFF203060, MENU_WORDS},
    {832, 728, 992, 752, "No", 0xFF203060, MENU_WORDS},
    // Battle HUD. Rectangles under 20 pixels high carry no words, only their colour. The
    // radar's bottom row and the status panel's top row share y 120. The panel and the radar
    // are grounds that bars, names and arrows cover: no words. The portrait frame and the
    // awakening-full glow lie over the portrait: clear inside, drawn below.
    {0, 0, 296, 121, nullptr, 0xFF304050},
    {313, 0, 431, 121, nullptr, 0xFF103020},
    {0, 240, 120, 360, "awakened glow", 0xFFC0A040},
    {0, 121, 120, 240, nullptr, kClear},
    {0, 360, 117, 477, nullptr, kClear},
    {520, 8, 640, 128, "portrait 0", 0xFF8040A0},
    {640, 8, 760, 128, "portrait 1", 0xFF4080A0},
    {760, 8, 880, 128, "portrait 2", 0xFFA06040},
    {880, 8, 1000, 128, "portrait 3", 0xFF40A060},
    {520, 128, 640, 248, "portrait 4", 0xFF4080A0},
    {640, 128, 760, 248, "portrait 5", 0xFFA06040},
    {760, 128, 880, 248, "portrait 6", 0xFF40A060},
    {880, 128, 1000, 248, "portrait 7", 0xFF8040A0},
    {520, 248, 640, 368, "portrait 8", 0xFFA06040},
    {640, 248, 760, 368, "portrait 9", 0xFF40A060},
    {760, 248, 880, 368, "portrait 10", 0xFF8040A0},
    {880, 248, 1000, 368, "portrait 11", 0xFF4080A0},
    {520, 368, 640, 488, "portrait 12", 0xFF40A060},
    {640, 368, 760, 488, "portrait 13", 0xFF8040A0},
    {760, 368, 880, 488, "portrait 14", 0xFF4080A0},
    {880, 368, 1000, 488, "portrait 15", 0xFFA06040},
    {0, 554, 100, 578, "name 0", 0xFF685050},
    {0, 578, 100, 602, "name 1", 0xFF505068},
    {0, 602, 100, 626, "name 2", 0xFF685050},
    {0, 626, 100, 650, "name 3", 0xFF505068},
    {0, 650, 100, 674, "name 4", 0xFF685050},
    {0, 674, 100, 698, "name 5", 0xFF505068},
    {0, 698, 100, 722, "name 6", 0xFF685050},
    {0, 722, 100, 746, "name 7", 0xFF505068},
    {0, 746, 100, 770, "name 8", 0xFF685050},
    {0, 770, 100, 794, "name 9", 0xFF505068},
    {0, 794, 100, 818, "name 10", 0xFF685050},
    {0, 818, 100, 842, "name 11", 0xFF505068},
    {0, 842, 100, 866, "name 12", 0xFF685050},
    {0, 866, 100, 890, "name 13", 0xFF505068},
    {0, 890, 100, 914, "name 14", 0xFF685050},
    {296, 0, 312, 16, nullptr, 0xFFFF0000},
    {296, 16, 312, 32, nullptr, 0xFF00FF00},
    {296, 32, 312, 48, nullptr, 0xFF0000FF},
    {296, 48, 312, 64, nullptr, 0xFFFFFF00},
    {120, 304, 302, 316, nullptr, 0xFFFF2020},
    {120, 288, 302, 300, nullptr, 0xFFFF8020},
    {120, 272, 302, 284, nullptr, 0xFFFFE020},
    {120, 256, 302, 268, nullptr, 0xFF80FF20},
    {120, 240, 302, 252, nullptr, 0xFF20C0FF},
    {120, 320, 302, 332, nullptr, 0xFFA00000},
    {128, 352, 140, 360, nullptr, 0xFFFFFFFF},
    {120, 336, 296, 344, nullptr, 0xFF2060FF},
    {144, 346, 175, 350, nullptr, 0xFF20E0E0},
    {216, 353, 223, 359, nullptr, 0xFFE0E020},
    {226, 353, 235, 359, nullptr, 0xFFE0E020},
    {246, 353, 255, 359, nullptr, 0xFFE0E020},
    {176, 346, 207, 350, nullptr, 0xFFE060E0},
    {256, 353, 263, 359, nullptr, 0xFFFF60A0},
    {266, 353, 275, 359, nullptr, 0xFFFF60A0},
    {286, 353, 295, 359, nullptr, 0xFFFF60A0},
    {176, 354, 207, 358, nullptr, 0xFFFFC0E0},
    {96, 976, 128, 1008, "up", 0xFFFF8000},
    {298, 72, 310, 86, nullptr, 0xFFFFFFFF},
    {880, 904, 1000, 908, nullptr, 0xFF00FFFF},
    // The time's grounds carry no words: its digits (clear cells, so that neighbours overlapping
    // by a few pixels do not cut each other) and the no-limit sign cover them.
    {120, 361, 200, 400, nullptr, 0xFF202040},
    {136, 976, 304, 1016, nullptr, 0xFF202040},
    {0, 482, 24, 510, "0", kClear},
    {24, 482, 48, 510, "1", kClear},
    {48, 482, 72, 510, "2", kClear},
    {72, 482, 96, 510, "3", kClear},
    {96, 482, 120, 510, "4", kClear},
    {120, 482, 144, 510, "5", kClear},
    {144, 482, 168, 510, "6", kClear},
    {168, 482, 192, 510, "7", kClear},
    {192, 482, 216, 510, "8", kClear},
    {216, 482, 240, 510, "9", kClear},
    {488, 480, 504, 512, ":", kClear},
    {456, 400, 504, 432, "inf", 0xFF403020},
    // The combo labels lie right of the count, whose pop reaches over their left part.
    {464, 168, 512, 192, "HIT", 0xFFC02020, {8, 0, 0, 0}},
    {360, 208, 432, 240, "HITS", 0xFFC02020, {14, 0, 0, 0}},
    {304, 240, 344, 287, "0", kClear},
    {344, 240, 384, 287, "1", kClear},
    {384, 240, 424, 287, "2", kClear},
    {424, 240, 464, 287, "3", kClear},
    {464, 240, 504, 287, "4", kClear},
    {304, 288, 344, 336, "5", kClear},
    {344, 288, 384, 336, "6", kClear},
    {384, 288, 424, 336, "7", kClear},
    {424, 288, 464, 336, "8", kClear},
    {464, 288, 504, 336, "9", kClear},
    {248, 432, 328, 512, "in range", 0xFF20A020},
    {328, 432, 408, 512, "far", 0xFFA0A020},
    {408, 432, 488, 512, "no", 0xFF808080},
    // A ground that the other fighter's name and bars cover: no words.
    {360, 120, 504, 160, nullptr, 0xFF304050},
    {0, 512, 40, 552, "p0", 0xFF8040A0},
    {40, 512, 80, 552, "p1", 0xFF4080A0},
    {80, 512, 120, 552, "p2", 0xFFA06040},
    {120, 512, 160, 552, "p3", 0xFF40A060},
    {160, 512, 200, 552, "p4", 0xFF8040A0},
    {200, 512, 240, 552, "p5", 0xFF4080A0},
    {240, 512, 280, 552, "p6", 0xFFA06040},
    {280, 512, 320, 552, "p7", 0xFF40A060},
    {320, 512, 360, 552, "p8", 0xFF8040A0},
    {360, 512, 400, 552, "p9", 0xFF4080A0},
    {400, 512, 440, 552, "p10", 0xFFA06040},
    {440, 512, 480, 552, "p11", 0xFF40A060},
    {480, 512, 520, 552, "p12", 0xFF8040A0},
    {520, 512, 560, 552, "p13", 0xFF4080A0},
    {560, 512, 600, 552, "p14", 0xFFA06040},
    {600, 512, 640, 552, "p15", 0xFF40A060},
    {360, 200, 460, 204, nullptr, 0xFFFF2020},
    {360, 192, 460, 196, nullptr, 0xFFFF8020},
    {360, 184, 460, 188, nullptr, 0xFFFFE020},
    {360, 176, 460, 180, nullptr, 0xFF80FF20},
    {360, 168, 460, 172, nullptr, 0xFF20C0FF},
    {432, 208, 435, 212, nullptr, 0xFFFFFFFF},
    {440, 208, 512, 212, nullptr, 0xFFE0A020},
    {440, 216, 512, 220, nullptr, 0xFFFFE0A0},
    {464, 344, 496, 384, "!", 0xFFFF4040},
    // The your-target frame goes round the status panel it is drawn over (clear inside, drawn
    // below); the floating frame, life bar and pip are drawn below too.
    {384, 816, 544, 880, nullptr, kClear},
    {120, 424, 176, 430, nullptr, kClear},
    {136, 416, 176, 422, nullptr, kClear},
    {120, 416, 128, 422, nullptr, kClear},
    // The floating name plates, by portrait: small, but the name is what tells fighters apart.
    {488, 936, 528, 952, "Velisse", 0xFF685050},
    {536, 936, 568, 952, "Dravik", 0xFF505068},
    {568, 936, 608, 952, "Feyla", 0xFF685050},
    {608, 936, 664, 952, "Orlaine", 0xFF505068},
    {664, 936, 696, 952, "Tobble", 0xFF685050},
    {696, 936, 736, 952, "Zelphine", 0xFF505068},
    {736, 936, 776, 952, "Quoma", 0xFF685050},
    {776, 936, 832, 952, "Caddrel", 0xFF505068},
    {832, 936, 872, 952, "Pirrow", 0xFF685050},
    {872, 936, 916, 952, "Hestrel", 0xFF505068},
    {96, 936, 192, 960, "team 1", 0xFFC02020},
    {192, 936, 288, 960, "team 2", 0xFF20A020},
    {288, 936, 384, 960, "team 3", 0xFF2040C0},
    {384, 936, 480, 960, "team 4", 0xFFC0C020},
    // Stock pips: light, edged in dark, so that they read on their own team's plate.
    {96, 960, 110, 968, nullptr, 0xFFFFA0A0},
    {112, 960, 126, 968, nullptr, 0xFFA0FFA0},
    {128, 960, 142, 968, nullptr, 0xFFA0C0FF},
    {144, 960, 158, 968, nullptr, 0xFFFFFFA0},
    // Threat arrows, two pictures per side that blink in turn, and the placed-shot radar mark
    // (white, so the colour it is drawn with shows).
    {120, 432, 184, 480, "left", 0xFFFF3060},
    {448, 0, 512, 48, "left", 0xFFB02040},
    {184, 432, 248, 480, "right", 0xFFFF3060},
    {448, 48, 512, 96, "right", 0xFFB02040},
    {202, 360, 262, 432, "top", 0xFFFF3060},
    {330, 360, 390, 432, "top", 0xFFB02040},
    {266, 360, 326, 432, "down", 0xFFFF3060},
    {394, 360, 454, 432, "down", 0xFFB02040},
    {304, 344, 312, 352, nullptr, 0xFFFFFFFF},
    // Versus screens over the battle: intro and result banners, and the menu panels' labels
    // (labels 7, 10 and 11 are the exit dialog's rows above).
#define VERSUS_ROW(r, words, fill) {r.left, r.top, r.right, r.bottom, words, fill}
#define MENU_ROW(r, words) {r.left, r.top, r.right, r.bottom, words, 0xFF203060, MENU_WORDS}
    VERSUS_ROW(versus_layout::kReadyBanner, "READY", 0xFFC04020),
    VERSUS_ROW(versus_layout::kGoBanner, "GO!", 0xFFE0A020),
    VERSUS_ROW(versus_layout::kDrawBanner, "DRAW", 0xFF808080),
    VERSUS_ROW(versus_layout::kLoseBanner, "LOSE", 0xFF2040C0),
    VERSUS_ROW(versus_layout::kWinBanner, "WIN", 0xFFE0C020),
    MENU_ROW(versus_layout::MenuLabel(0), "Resume"),
    MENU_ROW(versus_layout::MenuLabel(1), "CPU level"),
    MENU_ROW(versus_layout::MenuLabel(2), "Retry"),
    MENU_ROW(versus_layout::MenuLabel(3), "Back to select"),
    MENU_ROW(versus_layout::MenuLabel(4), "Rematch"),
    MENU_ROW(versus_layout::MenuLabel(5), "To the lobby"),
    MENU_ROW(versus_layout::MenuLabel(6), "Leave"),
    MENU_ROW(versus_layout::MenuLabel(8), "Mission list"),
    MENU_ROW(versus_layout::MenuLabel(9), "Are you sure?"),
    MENU_ROW(versus_layout::MenuLabel(13), "Level 1"),
    MENU_ROW(versus_layout::MenuLabel(14), "Level 2"),
    MENU_ROW(versus_layout::MenuLabel(15), "Level 3"),
    MENU_ROW(versus_layout::MenuLabel(16), "Level 4"),
    MENU_ROW(versus_layout::MenuLabel(17), "Level 5"),
    MENU_ROW(versus_layout::MenuLabel(12), "Level 6"),
#undef VERSUS_ROW
#undef MENU_ROW
    // The story's text box: the face's back plate, its frame (clear inside, drawn below; the
    // face between them is a portrait cell above) and the continue arrow.
    {592, 812, 712, 932, nullptr, 0xFF283040},
    {712, 812, 832, 932, nullptr, kClear},
    {840, 904, 872, 928, nullptr, kClear},
    // Chat bubbles: four styles of nine 16-pixel cells (a pale middle, a rim in the style's
    // colour) and a tail each.
#define BUBBLE_CELL(k, row, col, fill) \
  {chat_bubble::FrameCell(k, row, col).left, chat_bubble::FrameCell(k, row, col).top, \
   chat_bubble::FrameCell(k, row, col).right, chat_bubble::FrameCell(k, row, col).bottom, nullptr, fill}
#define BUBBLE_STYLE(k, rim)                                                                        \
  BUBBLE_CELL(k, 0, 0, rim), BUBBLE_CELL(k, 0, 1, rim), BUBBLE_CELL(k, 0, 2, rim),                  \
      BUBBLE_CELL(k, 1, 0, rim), BUBBLE_CELL(k, 1, 1, 0xFFF4F0E8), BUBBLE_CELL(k, 1, 2, rim),       \
      BUBBLE_CELL(k, 2, 0, rim), BUBBLE_CELL(k, 2, 1, rim), BUBBLE_CELL(k, 2, 2, rim),              \
      {chat_bubble::kTails[k].left, chat_bubble::kTails[k].top, chat_bubble::kTails[k].right,       \
       chat_bubble::kTails[k].bottom, nullptr, rim}
    BUBBLE_STYLE(0, 0xFF40A0E0),
    BUBBLE_STYLE(1, 0xFF60C060),
    BUBBLE_STYLE(2, 0xFFE0A040),
    BUBBLE_STYLE(3, 0xFFC060C0),
#undef BUBBLE_STYLE
#undef BUBBLE_CELL
};
#undef MENU_WORDS
const size_t kConsoleSheetRectCount = sizeof(kConsoleSheetRects) / sizeof(kConsoleSheetRects[0]);

Canvas DrawConsoleSheet() {
  Canvas c(kConsoleSheetSize, kConsoleSheetSize, 0x00000000);
  DrawLabelledRects(&c, kConsoleSheetRects, kConsoleSheetRectCount);
  // The portrait frame: a band round the portrait, which shows through it.
  for (int t = 0; t < 4; ++t) FrameRect(&c, 96 + 16 * t, 960, 110 + 16 * t, 968, 0xFF101010);
  FrameRect(&c, 0, 121, 120, 240, 0xFF303038);
  for (int i = 1; i < 5; ++i) FrameRect(&c, i, 121 + i, 120 - i, 240 - i, 0xFF606070);
  // The awakening-full glow: a bright ring round the portrait's middle.
  FillDisc(&c, 60.5f, 420.5f, 56.0f, 44.0f, 0xFFE0C060);
  // The your-target frame: a bright band round the status panel, which lies 8 pixels inside
  // the cell on the left, top and right; the band keeps 4 pixels clear of the cell's edges,
  // so that it stops short of the screen's right edge, and ends above the next panel down.
  for (int i = 0; i < 3; ++i) FrameRect(&c, 388 + i, 820 + i, 540 - i, 868 - i, kYourTargetInk);
  // The floating display over a fighter's head: a dark bar with a light rim, the life in bright
  // green edged in black so that it reads against any stage, and the pips as thin ticks that
  // stay apart at their 3-pixel spacing.
  FillRect(&c, 120, 424, 176, 430, 0xFF101010);
  FrameRect(&c, 120, 424, 176, 430, 0xFFE0E0E0);
  FillRect(&c, 136, 416, 176, 422, 0xFF000000);
  FillRect(&c, 136, 417, 176, 421, kFloatingLifeInk);
  FillRect(&c, 120, 417, 122, 421, 0xFFFFFFFF);
  // The story's face frame: a band round the face.
  for (int i = 0; i < 6; ++i) FrameRect(&c, 712 + i, 812 + i, 832 - i, 932 - i, i < 2 ? 0xFF303038 : 0xFFC0B080);
  // The continue arrow: a solid triangle pointing down.
  FillRect(&c, 840, 904, 872, 928, 0x00000000);
  for (int y = 906; y < 926; ++y) {
    const int half = (926 - y) * 14 / 20;
    FillRect(&c, 856 - half, y, 856 + half + 1, y + 1, 0xFFF0F0F0);
  }
  // The menu cursor, plain on the dark rows: a bright edge and a solid arrow at each end
  // pointing at the label between them.
  const versus_layout::Rect& k = versus_layout::kPanelCursor;
  FillRect(&c, k.left, k.top, k.right, k.bottom, 0x00000000);
  FrameRect(&c, k.left, k.top, k.right, k.bottom, kCursorInk);
  FrameRect(&c, k.left + 1, k.top + 1, k.right - 1, k.bottom - 1, kCursorInk);
  const int mid = (k.top + k.bottom) / 2, reach = (k.bottom - k.top) / 2 - 3;
  for (int y = k.top + 3; y < k.bottom - 3; ++y) {
    int span = 14 * (reach - std::abs(y - mid)) / reach + 2;  // widest at the middle row
    FillRect(&c, k.left + 2, y, k.left + 2 + span, y + 1, kCursorInk);
    FillRect(&c, k.right - 2 - span, y, k.right - 2, y + 1, kCursorInk);
  }
  return c;
}

std::string ConsoleSheetDds() {
  Canvas c = DrawConsoleSheet();
  return EncodeDds(c.width, c.height, DdsFormat::kDxt1, c.argb.data());
}

}  // namespace sampledata
