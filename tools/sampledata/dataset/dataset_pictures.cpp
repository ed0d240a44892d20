// Pictures of the data set: the labelled sheets whose rectangles the layouts name, and small
// coloured discs for every other picture (particles, shadows, shot trails).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/shell/title.h"
#include "game/versus/versus_layout.h"
#include "tools/sampledata/console_sheet.h"
#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/dds_writer.h"
#include "tools/sampledata/select07_sheet.h"
#include "tools/sampledata/versus_sheets.h"

namespace sampledata {

namespace {

constexpr uint32_t kItem = 0xFF2050A0;      // menu item, normal
constexpr uint32_t kItemLit = 0xFFFFD040;   // menu item under the cursor
constexpr uint32_t kRow = 0xFF304870;       // options row label
constexpr uint32_t kChoice = 0xFF406080;    // options choice

}  // namespace

// The title sheet (texture 1): a dark ground, the pictures on it.
const LabelledRect kTitleSheetRects[] = {
    {0, 0, 1023, 767, nullptr, 0xFF101828},
    {0, 0, 760, 303, "VORN", 0xFF182850},
    {112, 304, 352, 344, "Ver1.51+ sample data", 0xFF303030},
    // Dark, although the splash shows it on white: the ending shows it over a darkened
    // screen too.
    {0, 344, 480, 576, "Splash logo", 0xFF182850},
    // Menu items, normal then under the cursor.
    {762, 300, 984, 350, "Story", kItem},
    {762, 350, 984, 400, "Story", kItemLit},
    {762, 0, 860, 50, "Versus", kItem},
    {857, 0, 955, 50, "Versus", kItemLit},
    {762, 50, 1022, 100, "Practice", kItem},
    {762, 100, 1022, 150, "Practice", kItemLit},
    {762, 400, 1023, 450, "Network", kItem},
    {762, 450, 1023, 500, "Network", kItemLit},
    {488, 312, 704, 362, "Survival", kItem},
    {488, 364, 704, 414, "Survival", kItemLit},
    {488, 416, 704, 466, "Mission", kItem},
    {488, 468, 704, 518, "Mission", kItemLit},
    {762, 150, 984, 200, "Options", kItem},
    {762, 200, 984, 250, "Options", kItemLit},
    {762, 250, 860, 300, "Quit", kItem},
    {857, 250, 955, 300, "Quit", kItemLit},
    // Options page: row labels.
    {0, 832, 168, 872, "Resolution", kRow},
    {0, 584, 240, 624, "Full screen", kRow},
    {736, 632, 976, 672, "Frame rate", kRow},
    {0, 672, 240, 712, "Stage boundary", kRow},
    {416, 632, 736, 672, "Load reduction", kRow},
    {504, 792, 648, 832, "Shake", kRow},
    {648, 792, 736, 832, "BGM", kRow},
    {736, 792, 840, 832, "Sound", kRow},
    {840, 792, 944, 832, "Voice", kRow},
    {0, 912, 264, 952, "Difficulty", kRow},
    {168, 832, 400, 872, "Defaults", kRow},
    {560, 672, 608, 712, "1P", kRow},
    {608, 672, 656, 712, "2P", kRow},
    {400, 832, 472, 872, "OK", kRow},
    // Options page: choices.
    {0, 632, 136, 664, "640x480", kChoice},
    {136, 632, 280, 664, "800x600", kChoice},
    {280, 632, 416, 664, "1024x768", kChoice},
    {240, 584, 304, 624, "On", kChoice},
    {304, 584, 376, 624, "Off", kChoice},
    {776, 584, 872, 624, "60 fps", kChoice},
    {872, 584, 968, 624, "30 fps", kChoice},
    {240, 672, 416, 712, "When near", kChoice},
    {416, 672, 560, 712, "Always", kChoice},
    {944, 792, 1016, 832, "Vol", kChoice},
    {376, 576, 768, 608, nullptr, 0xFF202020},
    {384, 612, 640, 628, nullptr, 0xFF40C040},
    {272, 912, 384, 952, "Easy", kChoice},
    {392, 912, 528, 952, "Normal", kChoice},
    {536, 912, 648, 952, "Hard", kChoice},
    {656, 912, 792, 952, "Lunatic", kChoice},
    {656, 672, 800, 712, nullptr, 0xFF8090A0},
    {784, 832, 800, 872, "<", 0xFFFFD040},
};
const size_t kTitleSheetRectCount = sizeof(kTitleSheetRects) / sizeof(kTitleSheetRects[0]);

namespace {

// The loading screen's sheet: a 1024 x 768 picture, and below it the label, one dot and the
// key prompt.
const LabelledRect kLoadingStripRects[] = {
    {0, 769, 264, 833, "Now loading", 0xFF203060},
    {264, 769, 280, 833, nullptr, 0x00000000},
    // The words keep to the strip's right part: the end-to-end runs find the prompt by its
    // ground at the strip's left.
    {0, 833, 384, 889, "Press Enter, Z or X", 0xFF605020, {64, 4, 4, 4}},
};

// The select sheet (texture 2); the options page title lies in its lower part. Its right part
// (from x 192) is also the practice rules title's second piece: "Game" goes on the left, and
// the shared words are written again over the right part afterwards.
const LabelledRect kSelectSheetRects[] = {
    {28, 769, 372, 858, "Game", 0xFF204080, {4, 4, 372 - 188, 4}},
    // The key page's titles: player 1's, player 2's, and the page's own.
    {700, 769, 772, 811, "1P", 0xFF204080},
    {776, 769, 848, 811, "2P", 0xFF204080},
    {852, 769, 1020, 811, "Keys", 0xFF204080},
};

std::string Dds(const Canvas& c, bool dxt1) {
  return EncodeDds(c.width, c.height, dxt1 ? DdsFormat::kDxt1 : DdsFormat::kA8R8G8B8, c.argb.data());
}

uint32_t HashColour(uint32_t h) {
  // Bright enough to see on a dark stage.
  uint32_t r = 96 + (h & 0x9F), g = 96 + ((h >> 8) & 0x9F), b = 96 + ((h >> 16) & 0x9F);
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

Canvas Disc(uint32_t size, uint32_t colour, float inner) {
  Canvas c(size, size, colour & 0x00FFFFFF);
  float half = size / 2.0f;
  FillDisc(&c, half, half, half - 1, inner * half, colour);
  return c;
}

// An effect's sprite: a glow that fades out to a clear edge, white at its heart; or a thin
// ring of the same glow. Drawn added onto the scene, it reads as a spark, a flash or a ring.
Canvas Glow(uint32_t size, uint32_t colour, bool ring) {
  Canvas c(size, size, colour & 0x00FFFFFF);
  const float half = size / 2.0f;
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      const float d = std::hypot(x + 0.5f - half, y + 0.5f - half) / half;  // 0 centre, 1 edge
      float a = ring ? 1.0f - std::min(1.0f, std::fabs(d - 0.7f) / 0.25f) : 1.0f - std::min(1.0f, d);
      a = a * a;
      const float white = ring ? 0.0f : std::max(0.0f, 1.0f - d / 0.3f);
      auto mix = [&](uint32_t shift) {
        const float v = float((colour >> shift) & 255);
        return uint32_t(v + (255.0f - v) * white) << shift;
      };
      c.argb[size_t(y) * size + x] = (uint32_t(a * 255.0f + 0.5f) << 24) | mix(16) | mix(8) | mix(0);
    }
  return c;
}

}  // namespace

uint32_t NameHash(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char ch : s) h = (h ^ ch) * 16777619u;
  return h;
}

Canvas DrawTitleSheet() {
  Canvas c(1024, 1024, 0xFF000000);
  DrawLabelledRects(&c, kTitleSheetRects, kTitleSheetRectCount);
  return c;
}

Canvas DrawOptionsBackdrop() {
  // A plain ground for the page's pictures: dark blue, lighter towards the bottom, no words.
  Canvas c(1024, 1024, 0xFF000000);
  for (uint32_t y = 0; y < 768; ++y) {
    const uint32_t t = y * 48 / 767;
    FillRect(&c, 0, int(y), 1024, int(y) + 1, 0xFF000000 | (16 + t / 3) << 16 | (24 + t / 2) << 8 | (40 + t));
  }
  return c;
}

Canvas DrawLoadingSheet(int picture) {
  Canvas c(1024, 1024, 0xFF000000);
  char words[64];
  uint32_t fill = 0xFF182838;
  if (picture < 0) {
    std::snprintf(words, sizeof words, "Vorn");
  } else {
    std::snprintf(words, sizeof words, picture < 28 ? "Loading picture %d" : "Illustration %d",
                  picture < 28 ? picture + 1 : picture - 27);
    fill = HashColour(NameHash(words)) & 0xFF7F7F7F;
  }
  const LabelledRect picture_rect[] = {{2, 0, 1020, 768, words, fill}};
  DrawLabelledRects(&c, picture_rect, 1);
  DrawLabelledRects(&c, kLoadingStripRects, sizeof(kLoadingStripRects) / sizeof(kLoadingStripRects[0]));
  // The dot: no frame, only a round dot level with the label's baseline, on a clear ground.
  FillRect(&c, 264, 769, 280, 833, 0x00000000);
  FillDisc(&c, 272, 769 + 46, 5, 0, 0xFFFFFFFF);
  return c;
}

Canvas DrawSelectSheet() {
  Canvas c(1024, 1024, 0x00000000);
  DrawVersusSelect01Pieces(&c);
  DrawLabelledRects(&c, kSelectSheetRects, sizeof(kSelectSheetRects) / sizeof(kSelectSheetRects[0]));
  const versus_layout::Rect& shared = versus_layout::kRulesTitle1b;
  DrawLabel(&c, shared.left + 4, shared.top + 4, 372 - 4, shared.bottom - 4, kRulesTitle1bWords, 0xFFFFFFFF);
  return c;
}

std::string PictureForEntry(const std::string& name) {
  if (name == "Texture\\Title\\Title_01.dds") return Dds(DrawTitleSheet(), true);
  if (name == kOptionsBackdropEntry) return Dds(DrawOptionsBackdrop(), true);
  if (name == "Texture\\Title\\Message_01.dds") return Dds(DrawLoadingSheet(-1), true);
  if (name == "Texture\\Battle\\Console_01.dds") return ConsoleSheetDds();
  if (name == "Texture\\Battle\\Select_07.dds") return Select07SheetDds();
  if (name == "Texture\\Battle\\Select_01.dds") return Dds(DrawSelectSheet(), true);
  // The versus sheets, and the turning circles of the options page and the versus backdrop.
  std::string versus = VersusSheetDds(name);
  if (!versus.empty()) return versus;
  if (name == "Texture\\Trace\\Shadow.dds") return Dds(Disc(64, 0x80000000, 0), false);
  uint32_t h = NameHash(name);
  if (name.rfind("Effect\\", 0) == 0) return Dds(Glow(64, HashColour(h), (h >> 24) % 2 != 0), false);
  // A soft particle: a disc, every other one with a hole.
  Canvas c = Disc(64, HashColour(h), (h >> 24) % 2 ? 0.45f : 0.0f);
  FillDisc(&c, 32, 32, 10, 0, 0xFFFFFFFF);
  return Dds(c, false);
}

const char* const kBattleBgmEntries[16] = {
    "Sound\\Battle\\BGM_Battle_12.ogg", "Sound\\Battle\\BGM_Battle_13.ogg", "Sound\\Battle\\BGM_Battle_11.ogg",
    "Sound\\Battle\\BGM_Battle_01.ogg", "Sound\\Battle\\BGM_Battle_02.ogg", "Sound\\Battle\\BGM_Battle_03.ogg",
    "Sound\\Battle\\BGM_Battle_04.ogg", "Sound\\Battle\\BGM_Battle_05.ogg", "Sound\\Battle\\BGM_Battle_06.ogg",
    "Sound\\Battle\\BGM_Battle_07.ogg", "Sound\\Battle\\BGM_Battle_08.ogg", "Sound\\Battle\\BGM_Battle_09.ogg",
    "Sound\\Battle\\BGM_Battle_10.ogg", "Sound\\Battle\\BGM_Battle_14.ogg", "Sound\\Battle\\BGM_Battle_15.ogg",
    "Sound\\Battle\\BGM_Battle_16.ogg",
};

std::string LoadingPictureEntry(int picture) {
  char name[64];
  if (picture < 28)
    std::snprintf(name, sizeof name, "Texture\\Loading\\Loading_%02d.dds", picture + 1);
  else
    std::snprintf(name, sizeof name, "Illust\\Loading_Illust_%02d.dds", picture - 27);
  return name;
}

int LoadingPicturePack(int picture) {
  if (picture >= 28) return 8;   // Loading
  if (picture >= 22) return 6;   // ExData01
  return 0;                      // GameData
}

}  // namespace sampledata
