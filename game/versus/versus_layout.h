// The arithmetic of the versus screens, apart from any drawing so that it can be checked by
// itself: the intro and result banners' timed phases, the menu and confirmation panels, the
// battle viewports, the select screen's slot positions and the character ring's transforms.
// Also the sprite rectangle tables of those screens, which the sample data writer reads too, so
// the placeholder sheets hold every rectangle the drawing cuts out. Everything here is pure.
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "platform/gfx/gfx.h"

namespace versus_layout {

using Rect = plat::gfx::Rect;

// ---- textures of the select and rules screens ------------------------------------------------
enum : uint16_t {
  kTexSelect01 = 2,   // backdrop, centre button, corner piece, rules titles
  kTexSelect04 = 3,   // slot panel, badges, plates, bars
  kTexSelect05 = 4,   // frames of even teams, rules labels and values
  kTexSelect06 = 5,   // frames of odd teams, more rules labels and values
  kTexStencilMask = 7,
  kTexCharaFace01 = 12,
  kTexCharaFace02 = 13,
  kTexStageSam01 = 14,
  kTexStageSam02 = 15,
  kTexBgmName = 16,
  kTexSelect02 = 17,  // backdrop disc 1
  kTexSelect03 = 18,  // backdrop disc 2
  kTexConsole = 19,   // banners and menu panels over the battle
};

// ---- long tables, looked up by an index from the data -----------------------------------------
// The face sheets (12, 13) and texture 3 are 2048 pixels square so that every face index of the
// tables fits; the other sheets are 1024.
constexpr uint32_t kLargeSheetSize = 2048;
// Face pictures (textures 12 and 13: the definition's face sheet picks one) by face index.
inline constexpr Rect kFaceRects[] = {
    {0, 0, 400, 255}, {400, 0, 800, 255}, {0, 255, 400, 510},
    {400, 255, 800, 510}, {0, 510, 400, 765}, {0, 765, 400, 1020},
    {400, 765, 800, 1020}, {1024, 0, 1424, 255}, {1424, 0, 1824, 255},
    {1024, 255, 1424, 510}, {1424, 255, 1824, 510}, {1024, 510, 1424, 765},
    {1424, 510, 1824, 765}, {1024, 765, 1424, 1020}, {1424, 765, 1824, 1020},
    {1024, 1020, 1424, 1275}, {1424, 1020, 1824, 1275}, {1024, 1275, 1424, 1530},
    {1424, 1275, 1824, 1530}, {1024, 1530, 1424, 1785}, {1424, 1530, 1824, 1785},
    {1024, 1785, 1424, 2040}, {1424, 1785, 1824, 2040},
};
constexpr int kFaceCount = int(sizeof(kFaceRects) / sizeof(kFaceRects[0]));
constexpr Rect kRandomFace{400, 510, 800, 765};
// Ring cards (texture 12) by face index; the random card and the chosen card's frame.
inline constexpr Rect kCardRects[] = {
    {800, 126, 896, 223}, {800, 223, 896, 320}, {800, 320, 896, 417},
    {800, 417, 896, 514}, {800, 514, 896, 611}, {800, 611, 896, 708},
    {800, 708, 896, 805}, {922, 126, 1018, 223}, {922, 223, 1018, 320},
    {922, 320, 1018, 417}, {922, 417, 1018, 514}, {922, 514, 1018, 611},
    {922, 611, 1018, 708}, {922, 708, 1018, 805}, {800, 1024, 896, 1121},
    {800, 1121, 896, 1218}, {800, 1218, 896, 1315}, {800, 1315, 896, 1412},
    {800, 1412, 896, 1509}, {800, 1509, 896, 1606}, {800, 1606, 896, 1703},
    {800, 1703, 896, 1800}, {800, 1800, 896, 1897},
};
constexpr Rect kRandomCard{800, 812, 896, 909};
constexpr Rect kCardFrame{800, 0, 922, 123};
// Name plates (texture 3) by face index.
inline constexpr Rect kNamePlateRects[] = {
    {0, 765, 166, 803}, {1024, 0, 1190, 38}, {1190, 0, 1356, 38},
    {1356, 0, 1522, 38}, {1522, 0, 1688, 38}, {1688, 0, 1854, 38},
    {1854, 0, 2020, 38}, {1024, 38, 1190, 76}, {1190, 38, 1356, 76},
    {1356, 38, 1522, 76}, {1522, 38, 1688, 76}, {1688, 38, 1854, 76},
    {1854, 38, 2020, 76}, {1024, 76, 1190, 114}, {1190, 76, 1356, 114},
    {1356, 76, 1522, 114}, {1522, 76, 1688, 114}, {1688, 76, 1854, 114},
    {1854, 76, 2020, 114}, {1024, 114, 1190, 152}, {1190, 114, 1356, 152},
    {1356, 114, 1522, 152}, {1522, 114, 1688, 152},
};
constexpr Rect kRandomNamePlate{258, 808, 358, 853};
static_assert(sizeof(kCardRects) == sizeof(kFaceRects) && sizeof(kNamePlateRects) == sizeof(kFaceRects),
              "faces, cards and name plates share the face index");
// Weight-class plates (texture 3) by weight class; the random one.
inline constexpr Rect kWeightPlates[3] = {{501, 7, 637, 30}, {352, 7, 486, 30}, {648, 7, 784, 30}};
constexpr Rect kRandomWeightPlate{859, 5, 969, 29};
// Stage pictures by stage id: texture 14 for ids below kStagesOnFirstSheet, 15 from there.
inline constexpr Rect kStagePictureRects[] = {
    {0, 0, 426, 136}, {0, 136, 426, 272}, {0, 272, 426, 408},
    {0, 408, 426, 544}, {0, 544, 426, 680}, {0, 680, 426, 816},
    {440, 680, 866, 816}, {0, 0, 426, 136}, {426, 0, 852, 136},
    {0, 136, 426, 272}, {426, 136, 852, 272}, {0, 272, 426, 408},
    {426, 272, 852, 408}, {0, 408, 426, 544}, {426, 408, 852, 544},
    {0, 544, 426, 680}, {426, 544, 852, 680}, {0, 680, 426, 816},
    {426, 680, 852, 816}, {0, 816, 426, 952}, {426, 816, 852, 952},
};
constexpr int kStagePictureCount = int(sizeof(kStagePictureRects) / sizeof(kStagePictureRects[0]));
constexpr int kStagesOnFirstSheet = 7;
constexpr Rect kRandomStagePicture{0, 840, 426, 976};
// Music name plates (texture 16) by built-in music id; the user-file plate, the random plate
// and the digits 0..9 of a user file's number.
inline constexpr Rect kMusicPlateRects[] = {
    {304, 160, 456, 200}, {304, 200, 456, 240}, {304, 240, 456, 280},
    {304, 280, 456, 320}, {304, 320, 456, 360}, {304, 360, 456, 400},
    {304, 400, 456, 440}, {304, 440, 456, 480}, {304, 480, 456, 520},
    {304, 520, 456, 560}, {304, 560, 456, 600}, {304, 600, 456, 640},
    {304, 640, 456, 680}, {304, 680, 456, 720}, {304, 720, 456, 760},
    {304, 760, 456, 800},
};
constexpr int kMusicPlateCount = int(sizeof(kMusicPlateRects) / sizeof(kMusicPlateRects[0]));
constexpr Rect kUserMusicPlate{0, 0, 152, 40};
constexpr Rect kRandomMusicPlate{0, 80, 184, 120};
inline constexpr Rect kMusicDigitRects[] = {
    {424, 0, 456, 40}, {152, 0, 168, 40}, {168, 0, 200, 40},
    {200, 0, 232, 40}, {232, 0, 264, 40}, {264, 0, 296, 40},
    {296, 0, 328, 40}, {328, 0, 360, 40}, {360, 0, 392, 40},
    {392, 0, 424, 40},
};

// ---- fixed pieces of the select and rules screens ---------------------------------------------
constexpr Rect kBackdrop{0, 0, 1023, 767};          // texture 2, stretched over the screen
constexpr Rect kBackdropDisc{0, 0, 511, 511};       // textures 17 and 18
constexpr Rect kPanelBackground{4, 111, 976, 762};  // texture 3 at (30, 92)
constexpr Rect kHeader{0, 948, 442, 1023};          // texture 3 at (30, 15)
constexpr Rect kStencilMask{4, 11, 976, 662};       // texture 7 at (30, 92)
constexpr Rect kEmptyPlate{536, 1008, 592, 1023};   // texture 3
constexpr Rect kTypeLabel{792, 7, 849, 29};
constexpr Rect kLeftBracket{4, 0, 22, 35};
constexpr Rect kRightBracket{22, 0, 40, 35};
inline constexpr Rect kTypeMarks[3] = {{55, 46, 96, 102}, {108, 46, 155, 102}, {160, 46, 207, 102}};
constexpr Rect kComputerBadge{446, 975, 528, 1022};
constexpr Rect kPlayer1Badge{212, 42, 272, 101};
constexpr Rect kPlayer2Badge{282, 42, 351, 101};
constexpr Rect kNameBar{706, 947, 1020, 977};
constexpr Rect kLowerBar{703, 979, 1021, 1021};
constexpr Rect kWeightLabel{282, 6, 349, 32};
constexpr Rect kHandicapLabel{43, 4, 86, 35};
constexpr Rect kHandicapPip{92, 4, 128, 35};
constexpr Rect kCornerPiece{552, 858, 1023, 1023};   // texture 2
// Slot frames: teams 0 and 1, then teams 2 and 3, for slots 0..3 (texture 4 or 5).
inline constexpr Rect kFramesLowTeams[4] = {{5, 426, 489, 640}, {489, 426, 973, 640}, {5, 640, 489, 851}, {489, 640, 973, 851}};
inline constexpr Rect kFramesHighTeams[4] = {{5, 0, 489, 214}, {489, 0, 973, 214}, {5, 214, 489, 424}, {489, 214, 973, 424}};
// Row highlights 0..3 of an open panel and the cursor frame (texture 14).
inline constexpr Rect kRowHighlights[4] = {{832, 480, 960, 568}, {436, 331, 824, 605}, {828, 331, 940, 475}, {440, 608, 720, 664}};
constexpr Rect kCursorFrame{436, 0, 928, 329};
constexpr Rect kCentreButtonRect{0, 868, 192, 990};   // texture 2
// Rules screen titles (texture 2): variant 0, and the two pieces of variant 1.
constexpr Rect kRulesTitle0{408, 769, 696, 856};
constexpr Rect kRulesTitle1a{224, 944, 400, 1023};
constexpr Rect kRulesTitle1b{192, 776, 376, 856};
constexpr Rect kRulesArrow{903, 936, 936, 983};      // texture 5
constexpr Rect kRulesStageBar{13, 990, 629, 996};    // texture 4
inline constexpr Rect kRulesDigitRects[5] = {{5, 949, 16, 982}, {19, 949, 41, 982}, {43, 949, 68, 982}, {71, 949, 97, 982}, {100, 949, 125, 982}};

// ---- the console sheet's banner and panel pieces (texture 19) ---------------------------------
constexpr Rect kReadyBanner{96, 552, 512, 680};
constexpr Rect kGoBanner{96, 680, 384, 808};
constexpr Rect kDrawBanner{384, 680, 784, 808};
constexpr Rect kLoseBanner{520, 560, 832, 672};
constexpr Rect kWinBanner{96, 808, 384, 934};
constexpr Rect kPanelTop{648, 512, 824, 520};
constexpr Rect kPanelRow{648, 521, 824, 544};
constexpr Rect kPanelBottom{648, 544, 824, 552};
constexpr Rect kPanelCursor{824, 512, 992, 536};
constexpr int kMenuLabelCount = 18;
// Label k of the menu and confirmation panels; a menu item's code is its label. Outside 0..17:
// label 0.
constexpr Rect MenuLabel(int k) {
  if (k >= 1 && k <= 4) return Rect{832, 536 + 24 * k, 992, 560 + 24 * k};
  if (k == 5) return Rect{384, 888, 544, 912};
  if (k == 6) return Rect{832, 656, 992, 680};
  if (k == 7) return Rect{854, 992, 1014, 1016};
  if (k == 8) return Rect{856, 968, 1000, 992};
  if (k >= 9 && k <= 17) return Rect{832, 680 + 24 * (k - 9), 992, 704 + 24 * (k - 9)};
  return Rect{832, 536, 992, 560};
}

// ---- intro and result banners -----------------------------------------------------------------
// One sprite of texture 19: placed with its unscaled top left at (x, y), scaled about its centre.
struct BannerSprite {
  Rect src;
  float x, y;
  float scaleX, scaleY;
  uint8_t alpha;
};
// The ready and go banners of the intro at the intro timer t (ms) in sub-states 4 and 5 on a
// w x h screen; the count written to out (at most 6). Other sub-states: none.
int LayoutIntroBanner(uint8_t subState, uint32_t t, int32_t w, int32_t h, BannerSprite out[6]);

enum ResultBanner : uint8_t { kBannerDraw = 0, kBannerLose = 1, kBannerWin = 2 };
// Draw for winner 4, win when the winner is the viewer's team, else lose.
ResultBanner ChooseResultBanner(uint8_t winner, uint8_t viewerTeam);
// The result banner of one viewport at the result timer t (ms); false when nothing shows
// (at or before 4000 ms, after 6340 ms).
bool LayoutResultBanner(ResultBanner kind, uint32_t t, const Rect& viewport, BannerSprite* out);

// ---- menu and confirmation panels -------------------------------------------------------------
// Scales of the panel at one moment; shown false when neither panel is drawn.
struct PanelPhase {
  bool shown;
  bool confirm;     // the confirmation or level panel instead of the item list
  float scaleX, scaleY;
  float spread;     // factor of the row pitch and half height (u while opening, else 1)
};
// The item list while t < 300 ms or nothing is chosen; the confirmation panel from 300 ms with
// an item chosen, closing once its choice is made.
PanelPhase LayoutMenuPhase(uint32_t t, bool itemChosen, bool choiceMade);
// Where the pieces of an n-row panel go on a w x h screen (unscaled top lefts).
struct PanelPlace {
  float x;          // frame and rows; the label at x + 10, the cursor bar at x + 4
  float topY;       // the frame top
  float bottomY;    // the frame bottom
  float rowY0;      // row 0; row i at rowY0 + i x pitch
  float pitch;
};
PanelPlace LayoutPanel(int rows, int32_t w, int32_t h, float spread);

// ---- battle viewports -------------------------------------------------------------------------
// The viewport of viewer v: the whole screen with one human, else the upper (v 0) or lower
// (v 1) half. aspect is the perspective's width / height.
struct BattleViewport {
  Rect rect;     // left, top, right, bottom of the 2D parts
  uint32_t x, y, width, height;
  float aspect;
};
BattleViewport LayoutBattleViewport(uint8_t humanCount, uint8_t v, int32_t w, int32_t h);
// Which slot's fighter views through rig v: the slot of type v + 1; with one human and no
// type-1 slot the type-2 slot, through rig 1. Returns the slot (-1: none) and the rig.
struct ViewerChoice {
  int slot;
  uint8_t rig;
};
ViewerChoice ChooseViewer(const uint8_t slotTypes[4], uint8_t humanCount, uint8_t v);
// Whether a fighter at the given distance from the rig's eye goes through the depth-sorted path.
inline bool UsesSortedPath(float distanceToEye) { return distanceToEye <= 6.0f; }
// The stock row's viewport: the last viewport raised by 12 when the screen is split.
Rect StockRowViewport(const Rect& lastViewport, uint8_t humanCount);

// ---- select screen ----------------------------------------------------------------------------
// The 2D scale of the select and rules screens: 0.625 at 640 wide, 0.78125 at 800, else 1.
float ScreenScale(int32_t width);

enum SlotElement : uint8_t {
  kElemFace, kElemFrame, kElemBadge, kElemTypeLabel, kElemBrackets, kElemNamePlate, kElemNameBar,
  kElemLowerBar, kElemWeightLabel, kElemHandicapLabel, kElemCorner, kElemCursorFrame, kElemRow0,
  kElemRow1, kElemRow2, kElemRow3, kSlotElementCount
};
struct Point {
  float x, y;
};
// Slot positions by element, slots 0 (top left), 1 (top right), 2 (bottom left), 3 (bottom
// right). The two sides are not mirror images of each other: each piece has its own place.
inline constexpr Point kSlotPositions[kSlotElementCount][4] = {
    {{36, 143}, {624, 143}, {36, 436}, {624, 436}},    // face
    {{32, 95}, {516, 95}, {32, 528}, {516, 528}},      // frame
    {{418, 106}, {548, 106}, {418, 670}, {548, 670}},  // player badge / empty plate
    {{422, 175}, {547, 175}, {422, 634}, {547, 634}},  // type label
    {{403, 215}, {531, 215}, {403, 588}, {531, 588}},  // type brackets
    {{47, 102}, {965, 102}, {47, 694}, {965, 694}},    // name plate
    {{35, 144}, {678, 144}, {35, 662}, {678, 662}},    // name bar
    {{46, 359}, {666, 359}, {46, 435}, {666, 435}},    // lower bar
    {{40, 147}, {776, 147}, {40, 666}, {776, 666}},    // weight label
    {{50, 365}, {678, 365}, {50, 440}, {678, 440}},    // handicap label
    {{33, 139}, {527, 139}, {33, 532}, {527, 532}},    // corner piece
    {{19, 83}, {517, 83}, {19, 422}, {517, 422}},      // cursor frame
    {{376, 88}, {520, 88}, {376, 656}, {520, 656}},    // panel row 0
    {{23, 134}, {615, 134}, {24, 427}, {615, 427}},    // panel row 1
    {{391, 161}, {521, 161}, {391, 527}, {521, 527}},  // panel row 2
    {{36, 352}, {664, 352}, {36, 428}, {664, 428}},    // panel row 3
};
// Position of an element of slot 0..3 in the 1024 x 768 frame.
constexpr Point SlotPosition(SlotElement element, int slot) {
  return element < kSlotElementCount && slot >= 0 && slot < 4 ? kSlotPositions[element][slot] : Point{0, 0};
}
// The flips of a mirrored piece: odd slots horizontally, slots 2 and 3 vertically; the name bar
// only horizontally.
struct Flip {
  uint8_t h, v;
};
Flip SlotFlip(SlotElement element, int slot);
// The frame of a slot by its team (texture 4 for even teams, 5 for odd ones).
Rect SlotFrameRect(uint8_t team, int slot);
inline uint16_t SlotFrameTexture(uint8_t team) { return team % 2 ? kTexSelect06 : kTexSelect05; }
// The type mark of slot type 1..3 (texture 3).
Rect TypeMarkRect(uint8_t type);
// Row highlights 0..3 of an open panel (texture 14).
Rect RowHighlightRect(int row);
// Where a handicap pip k goes relative to the handicap label.
inline float HandicapPipOffset(int k) { return 52.0f + 42.0f * float(k); }
constexpr Point kCentreButton{416, 360};

// The face, card, plate and weight art of one character: a definition that is missing, a face
// index beyond the tables or a face sheet other than 0 or 1 shows the random pieces.
struct CharaArt {
  bool random;
  uint16_t faceTexture;
  Rect face, card, namePlate, weightPlate;
};
// definition: whether the choice is below the list and its definition exists.
CharaArt LookUpCharaArt(bool definition, uint8_t faceIndex, uint8_t faceSheet, uint8_t weightClass);

// ---- the character ring -----------------------------------------------------------------------
// Ring turn in degrees after t ms of a scroll: (t / 17, rounded down) x 8.
float RingTurn(uint32_t t);
// Card spacing of a list of n characters: 360 / (n + 1).
float RingSpacing(int n);
// The first timer value at which a scroll has turned one card's spacing.
uint32_t RingStepTime(int n);
// Radius of the ring during the panel animation: 0 to -3.2 over the 150 ms of the opening and
// back over the closing; -3.2 otherwise.
float RingRadius(uint32_t panelAnimation, uint32_t t);
// The angle of card j (scroll 1: right, 2: left, else none).
float RingCardAngle(int j, int choice, int n, uint32_t scroll, float turn);
// World transform of a card: scale, then to (0, 0, r) turned by angle about y and -90 about x,
// then by (0, 0, 20).
CMatrix RingCardWorld(float scale, float angle, float radius);

// ---- rules screen -----------------------------------------------------------------------------
struct RulesItem {
  Rect label;
  Point labelAt;
};
constexpr int kRulesItemCount = 11;
// Labels of items 0..10: texture 5 for item 4, texture 4 for the others.
inline constexpr RulesItem kRulesItems[kRulesItemCount] = {
    {{2, 849, 161, 895}, {140, 176}},   {{164, 849, 277, 895}, {160, 280}}, {{655, 949, 860, 995}, {140, 326}},
    {{495, 949, 655, 995}, {140, 372}}, {{0, 864, 272, 904}, {88, 418}},    {{281, 849, 438, 895}, {140, 464}},
    {{442, 849, 601, 895}, {140, 506}}, {{603, 849, 920, 895}, {60, 552}},  {{3, 899, 318, 943}, {60, 598}},
    {{322, 899, 598, 943}, {80, 644}},  {{602, 899, 685, 943}, {180, 690}},
};
inline uint16_t RulesLabelTexture(int item) { return item == 4 ? kTexSelect06 : kTexSelect05; }
// The options of items 2..8: rectangle, texture and position (the option's value is its index).
struct RulesOption {
  Rect src;
  uint16_t texture;
  Point at;
};
// Returns the count written to out (0 for items without options drawn this way).
int RulesOptions(int item, RulesOption out[5]);
// Option rectangles by item, for the sheets.
inline constexpr Rect kStockModeOptions[2] = {{10, 943, 290, 982}, {287, 943, 567, 982}};   // texture 5
inline constexpr Rect kPlacedItemOptions[4] = {{280, 864, 360, 904}, {368, 864, 488, 904}, {496, 864, 576, 904}, {584, 864, 664, 904}};  // texture 5
inline constexpr Rect kTimeOptions[5] = {{689, 907, 748, 939}, {757, 907, 811, 939}, {818, 907, 886, 939}, {953, 907, 1021, 939}, {897, 907, 946, 939}};  // texture 4
inline constexpr Rect kGainOptions[4] = {{129, 949, 205, 982}, {213, 949, 301, 982}, {309, 949, 392, 982}, {397, 949, 495, 982}};  // texture 4
// Colours: white, grey and yellow with the fade's alpha.
inline uint32_t White(uint8_t a) { return uint32_t(a) << 24 | 0xFFFFFF; }
inline uint32_t Grey(uint8_t a) { return uint32_t(a) << 24 | 0x808080; }
inline uint32_t Yellow(uint8_t a) { return uint32_t(a) << 24 | 0xFFFF00; }
// Whether the label of rules item i is white: the cursor is on it (item 3 only in stock mode).
bool RulesLabelLit(int item, int cursor, bool stockMode);

}  // namespace versus_layout
