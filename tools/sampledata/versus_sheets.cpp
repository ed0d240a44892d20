#include "tools/sampledata/versus_sheets.h"

#include <cstdio>

#include "game/versus/versus_layout.h"
#include "tools/sampledata/dds_writer.h"

namespace sampledata {

namespace vl = versus_layout;

const char* const kVersusSheetEntries[] = {
    "Texture\\Battle\\Select_04.dds",     "Texture\\Battle\\Select_05.dds",   "Texture\\Battle\\Select_06.dds",
    "Texture\\Battle\\StencilMask_01.dds", "Texture\\Battle\\CharaFace_01.dds", "Texture\\Battle\\CharaFace_02.dds",
    "Texture\\Battle\\StageSam_01.dds",   "Texture\\Battle\\StageSam_02.dds", "Texture\\Battle\\BgmName_01.dds",
};
const size_t kVersusSheetEntryCount = sizeof(kVersusSheetEntries) / sizeof(kVersusSheetEntries[0]);

namespace {

constexpr uint32_t kPiece = 0xFF305070;     // plates and labels
constexpr uint32_t kValue = 0xFF506070;     // rules values (tinted white, grey or yellow in play)
constexpr uint32_t kLabel = 0xFF404850;     // rules item labels

// One labelled rectangle from a table rectangle.
LabelledRect L(const vl::Rect& r, const char* words, uint32_t fill) {
  return LabelledRect{r.left, r.top, r.right, r.bottom, words, fill};
}

void Put(Canvas* c, const vl::Rect& r, const char* words, uint32_t fill) {
  LabelledRect q = L(r, words, fill);
  DrawLabelledRects(c, &q, 1);
}

// A frame with a clear inside: what lies under it in play stays visible.
void OpenFrame(Canvas* c, const vl::Rect& r, int thickness, uint32_t colour) {
  FillRect(c, r.left, r.top, r.right, r.top + thickness, colour);
  FillRect(c, r.left, r.bottom - thickness, r.right, r.bottom, colour);
  FillRect(c, r.left, r.top, r.left + thickness, r.bottom, colour);
  FillRect(c, r.right - thickness, r.top, r.right, r.bottom, colour);
}

uint32_t Tint(int i, uint32_t base) {
  // Neighbouring entries differ in colour so a wrong index shows.
  static const uint32_t kMix[6] = {0x402010, 0x104020, 0x201040, 0x403000, 0x003040, 0x300040};
  return base + kMix[i % 6];
}

Canvas Select04() {
  Canvas c(vl::kLargeSheetSize, vl::kLargeSheetSize, 0x00000000);
  // The slots and the centre button cover the panel's ground: it carries no words.
  Put(&c, vl::kPanelBackground, nullptr, 0xFF182430);
  // Versus and practice draw the same header.
  Put(&c, vl::kHeader, "SELECT", 0xFF204080);
  Put(&c, vl::kEmptyPlate, nullptr, 0xFF808080);
  Put(&c, vl::kTypeLabel, "TYPE", kPiece);
  Put(&c, vl::kLeftBracket, "[", kPiece);
  Put(&c, vl::kRightBracket, "]", kPiece);
  Put(&c, vl::kTypeMarks[0], "1P", 0xFFC04040);
  Put(&c, vl::kTypeMarks[1], "2P", 0xFF4040C0);
  Put(&c, vl::kTypeMarks[2], "CP", 0xFF40A040);
  Put(&c, vl::kComputerBadge, "COM", 0xFF40A040);
  Put(&c, vl::kPlayer1Badge, "1P", 0xFFC04040);
  Put(&c, vl::kPlayer2Badge, "2P", 0xFF4040C0);
  Put(&c, vl::kNameBar, nullptr, 0xFF506080);
  FillRect(&c, vl::kNameBar.left, vl::kNameBar.top, vl::kNameBar.left + 40, vl::kNameBar.bottom, 0xFFE0E0E0);
  Put(&c, vl::kLowerBar, nullptr, 0xFF405060);
  // A light corner marks the bar's unmirrored top left, so a flip shows.
  FillRect(&c, vl::kLowerBar.left, vl::kLowerBar.top, vl::kLowerBar.left + 40, vl::kLowerBar.top + 14, 0xFFE0E0E0);
  Put(&c, vl::kWeightLabel, "WT", kPiece);
  Put(&c, vl::kWeightPlates[0], "Light", 0xFF60A0C0);
  Put(&c, vl::kWeightPlates[1], "Middle", 0xFF60C0A0);
  Put(&c, vl::kWeightPlates[2], "Heavy", 0xFFC0A060);
  Put(&c, vl::kRandomWeightPlate, "?", 0xFF808080);
  Put(&c, vl::kHandicapLabel, "HC", kPiece);
  Put(&c, vl::kHandicapPip, nullptr, 0xFFFFC040);
  Put(&c, vl::kRandomNamePlate, "Random", 0xFF606060);
  for (int i = 0; i < vl::kFaceCount; ++i)
    Put(&c, vl::kNamePlateRects[i], VersusFaceWords(i).c_str(), Tint(i, 0xFF303030));
  return c;
}

// Textures 4 and 5: the slot frames of even or odd teams, and the rules screen's pieces.
Canvas Select0506(bool odd) {
  Canvas c(1024, 1024, 0x00000000);
  // The frames say their team by colour alone: the name plate, the badges and the cursor frame
  // lie over every place along their edges where words could go.
  static const uint32_t kTeamColour[4] = {0xFFC03030, 0xFF30A030, 0xFF3050C0, 0xFFC0C030};
  for (int slot = 0; slot < 4; ++slot) {
    OpenFrame(&c, vl::kFramesLowTeams[slot], 6, kTeamColour[odd ? 1 : 0]);
    OpenFrame(&c, vl::kFramesHighTeams[slot], 6, kTeamColour[odd ? 3 : 2]);
  }
  static const char* const kItemWords[vl::kRulesItemCount] = {
      "Stage", "Music", "Stock mode", "Stocks", "Placed items", "Time", "CPU level", "Magic regen",
      "Awakening gain", "Defaults", "Start"};
  for (int i = 0; i < vl::kRulesItemCount; ++i)
    if ((i == 4) == odd) Put(&c, vl::kRulesItems[i].label, kItemWords[i], kLabel);
  if (odd) {
    Put(&c, vl::kStockModeOptions[0], "Off", kValue);
    Put(&c, vl::kStockModeOptions[1], "On", kValue);
    static const char* const kPlaced[4] = {"0", "10", "15", "20"};
    for (int i = 0; i < 4; ++i) Put(&c, vl::kPlacedItemOptions[i], kPlaced[i], kValue);
    Put(&c, vl::kRulesArrow, "<", 0xFFE0A020);
  } else {
    static const char* const kDigits[5] = {"1", "2", "3", "4", "5"};
    for (int i = 0; i < 5; ++i) Put(&c, vl::kRulesDigitRects[i], kDigits[i], kValue);
    static const char* const kTimes[5] = {"100", "150", "200", "300", "none"};
    for (int i = 0; i < 5; ++i) Put(&c, vl::kTimeOptions[i], kTimes[i], kValue);
    static const char* const kGains[4] = {"Low", "Normal", "High", "Max"};
    for (int i = 0; i < 4; ++i) Put(&c, vl::kGainOptions[i], kGains[i], kValue);
    Put(&c, vl::kRulesStageBar, nullptr, 0xFFE0A020);
  }
  return c;
}

// The mask: one opaque window inside each slot's face area, a little smaller than the face,
// with a slanted inner edge so that a face cut by it is plain to see.
Canvas StencilMask() {
  Canvas c(1024, 1024, 0x00000000);
  for (int slot = 0; slot < 4; ++slot) {
    vl::Point face = vl::SlotPosition(vl::kElemFace, slot);
    // Screen frame to mask texture: the mask is drawn from (4, 11) at (30, 92).
    int left = int(face.x) - 26 + 10, top = int(face.y) - 81 + 8;
    int right = left + 340, bottom = top + 230;
    for (int y = top; y < bottom; ++y) {
      int slant = (bottom - y) / 4;  // the window narrows toward its top
      int l = (slot & 1) ? left : left + slant, r = (slot & 1) ? right - slant : right;
      FillRect(&c, l, y, r, y + 1, 0xFFFFFFFF);
    }
  }
  return c;
}

// A face shows only through its slot's mask window (see StencilMask): 10 to 350 across and 8
// to 238 down, narrowed by up to 57 on one side. Its words keep inside what every slot shows.
void PutFace(Canvas* c, const vl::Rect& r, const char* words, uint32_t fill) {
  LabelledRect q = L(r, words, fill);
  const int slant = 230 / 4;
  q.wordsInset[0] = 10 + slant;
  q.wordsInset[1] = 8;
  q.wordsInset[2] = (r.right - r.left) - 350 + slant;
  q.wordsInset[3] = (r.bottom - r.top) - 238;
  DrawLabelledRects(c, &q, 1);
}

Canvas CharaFace(bool second) {
  Canvas c(vl::kLargeSheetSize, vl::kLargeSheetSize, 0x00000000);
  char words[48];
  for (int i = 0; i < vl::kFaceCount; ++i) {
    std::snprintf(words, sizeof words, "%s face%s", VersusFaceWords(i).c_str(), second ? " B" : "");
    PutFace(&c, vl::kFaceRects[i], words, Tint(i, second ? 0xFF405060 : 0xFF604040));
  }
  PutFace(&c, vl::kRandomFace, "Random face", 0xFF505050);
  if (!second) {
    for (int i = 0; i < vl::kFaceCount; ++i)
      Put(&c, vl::kCardRects[i], VersusFaceWords(i).c_str(), Tint(i, 0xFF704030));
    Put(&c, vl::kRandomCard, "?", 0xFF707070);
    OpenFrame(&c, vl::kCardFrame, 8, 0xFFFFD040);
  }
  return c;
}

Canvas StageSam(bool second) {
  Canvas c(1024, 1024, 0x00000000);
  char words[32];
  for (int id = 0; id < vl::kStagePictureCount; ++id) {
    if ((id >= vl::kStagesOnFirstSheet) != second) continue;
    std::snprintf(words, sizeof words, "Stage %d", id);
    Put(&c, vl::kStagePictureRects[id], words, Tint(id, second ? 0xFF603030 : 0xFF306030));
  }
  if (!second) {
    Put(&c, vl::kRandomStagePicture, "Random stage", 0xFF505050);
    // Highlights are see-through so the piece under them stays readable.
    for (int row = 0; row < 4; ++row) Put(&c, vl::kRowHighlights[row], nullptr, 0x60FFE040);
    OpenFrame(&c, vl::kCursorFrame, 8, 0xFFFFD040);  // words on it would hide the team's frame
  }
  return c;
}

Canvas BgmName() {
  Canvas c(1024, 1024, 0x00000000);
  char words[32];
  for (int id = 0; id < vl::kMusicPlateCount; ++id) {
    std::snprintf(words, sizeof words, "BGM %d", id);
    Put(&c, vl::kMusicPlateRects[id], words, Tint(id, 0xFF303050));
  }
  Put(&c, vl::kUserMusicPlate, "User", 0xFF503030);
  Put(&c, vl::kRandomMusicPlate, "Random", 0xFF505050);
  for (int d = 0; d < 10; ++d) {
    std::snprintf(words, sizeof words, "%d", d);
    Put(&c, vl::kMusicDigitRects[d], words, 0xFF303030);
  }
  return c;
}

Canvas Disc(bool second) {
  Canvas c(512, 512, 0x00000000);
  FillDisc(&c, 256, 256, 252, 200, second ? 0xC0FFA060 : 0xC060A0FF);
  FillDisc(&c, 256, 256, 180, 168, 0xC0FFFFFF);
  return c;
}

bool Is(const std::string& name, const char* file) { return name == std::string("Texture\\Battle\\") + file; }

}  // namespace

std::string VersusFaceWords(int faceIndex) {
  char words[16];
  std::snprintf(words, sizeof words, "Chara%02d", faceIndex);
  return words;
}

Canvas DrawVersusSheet(const std::string& name) {
  if (Is(name, "Select_04.dds")) return Select04();
  if (Is(name, "Select_05.dds")) return Select0506(false);
  if (Is(name, "Select_06.dds")) return Select0506(true);
  if (Is(name, "StencilMask_01.dds")) return StencilMask();
  if (Is(name, "CharaFace_01.dds")) return CharaFace(false);
  if (Is(name, "CharaFace_02.dds")) return CharaFace(true);
  if (Is(name, "StageSam_01.dds")) return StageSam(false);
  if (Is(name, "StageSam_02.dds")) return StageSam(true);
  if (Is(name, "BgmName_01.dds")) return BgmName();
  if (Is(name, "Select_02.dds")) return Disc(false);
  if (Is(name, "Select_03.dds")) return Disc(true);
  return Canvas(0, 0, 0);
}

std::string VersusSheetDds(const std::string& name) {
  Canvas c = DrawVersusSheet(name);
  if (c.width == 0) return std::string();
  // Translucent highlights and discs need their alpha; the rest is one-bit.
  bool fullAlpha = Is(name, "StageSam_01.dds") || Is(name, "Select_02.dds") || Is(name, "Select_03.dds");
  return EncodeDds(c.width, c.height, fullAlpha ? DdsFormat::kA8R8G8B8 : DdsFormat::kDxt1, c.argb.data());
}

void DrawVersusSelect01Pieces(Canvas* c) {
  // The backdrop: a dark ground with diagonal bands, so its stretch over the screen shows.
  FillRect(c, vl::kBackdrop.left, vl::kBackdrop.top, vl::kBackdrop.right, vl::kBackdrop.bottom, 0xFF141C2C);
  for (int y = 0; y < vl::kBackdrop.bottom; ++y)
    for (int x = (y / 2) % 96; x < vl::kBackdrop.right; x += 96) FillRect(c, x, y, x + 24, y + 1, 0xFF1C2840);
  DrawLabel(c, 40, 300, 980, 460, "VORN", 0xFF283858);
  Put(c, vl::kCentreButtonRect, "READY", 0xFFE08020);
  // The corner piece lies over the face: a clear inside, a light mark at its unmirrored top left.
  FillRect(c, vl::kCornerPiece.left, vl::kCornerPiece.top, vl::kCornerPiece.right, vl::kCornerPiece.bottom, 0x00000000);
  OpenFrame(c, vl::kCornerPiece, 4, 0xFF6088B0);
  FillRect(c, vl::kCornerPiece.left, vl::kCornerPiece.top, vl::kCornerPiece.left + 60, vl::kCornerPiece.top + 20,
           0xFFE0E0E0);
  Put(c, vl::kRulesTitle0, "Rules", 0xFF204080);
  Put(c, vl::kRulesTitle1a, "Practice", 0xFF204080);
  // The second piece lies inside the options page's title (the sheet's other writer draws it
  // over this one and writes these words again): they read after "Practice" and after "Game".
  Put(c, vl::kRulesTitle1b, kRulesTitle1bWords, 0xFF204080);
}

}  // namespace sampledata
