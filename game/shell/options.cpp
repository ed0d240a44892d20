#include "game/shell/options.h"

#include <cstdio>
#include <cstring>

#include "engine/app.h"
#include "engine/camera.h"
#include "engine/geometry.h"
#include "engine/renderstate.h"
#include "engine/sprite.h"
#include "engine/textcache.h"
#include "engine/texture_slots.h"
#include "game/settings/settings.h"
#include "game/shell/exit_dialog.h"
#include "game/shell/menu_draw.h"
#include "game/shell/settings_apply.h"
#include "game/shell/title.h"
#include "services/input.h"
#include "services/sound.h"

BackdropDisc g_BackdropDiscs[2] = {
    {CVector3(3.5f, -3.5f, 8.0f), CVector3(35.0f, 35.0f, 0.0f)},
    {CVector3(3.5f, -3.5f, 8.0f), CVector3(35.0f, 35.0f, 0.0f)},
};

const uint8_t kKeyRowCommand[10] = {255, 3, 0, 1, 2, 4, 5, 7, 6, 9};

uint8_t g_KeyConfigPlayer = 0;
uint8_t g_KeyCursor = 0;

namespace {

constexpr int kPageFadeStep = 15;
constexpr uint32_t kBlinkPeriodMs = 510;
constexpr uint32_t kVolumeStepMs = 17;
constexpr uint8_t kPadButtons = 12;
constexpr uint16_t kDiscTextures[2] = {17, 18};
constexpr uint16_t kPageTitleTexture = 2;
constexpr const char* kNoPadLine = "No game pad is connected";

GameSettings& Edit() { return *GetEditSettings(); }
bool HasPad() { return GetPadCount() > 0; }

void FadeOptionsMusicOut() { FadeSoundVoice(kOptionsMusic, 0, kSoundFadeDown, 0, -10000, 100); }

// An on/off row: left sets 1, right 0, with the move sound only when the value changes.
void SetFlag(int32_t* field, int32_t value) {
  if (*field == value) return;
  *field = value;
  PlaySoundOnFreeVoice(kSoundMenuSelect, 0, true);
}

int32_t* VolumeOfRow(uint8_t row) {
  if (row == kRowBgmVolume) return &Edit().BgmVolume;
  if (row == kRowSeVolume) return &Edit().SeVolume;
  if (row == kRowVoiceVolume) return &Edit().VoiceVolume;
  return nullptr;
}

void LeftRightOnOptionsRow(const PlayerInput* in) {
  uint8_t row = g_Title.cursor;
  bool left = in->held & kInputLeft, right = in->held & kInputRight;
  if (!left && !right) return;
  bool pressLeft = in->pressed & kInputLeft, pressRight = in->pressed & kInputRight;
  GameSettings& e = Edit();
  switch (row) {
    case kRowResolution:
      if (pressLeft && e.Resolution > 0) {
        --e.Resolution;
        PlaySoundOnFreeVoice(kSoundMenuSelect, 0, true);
      } else if (pressRight && e.Resolution < 2) {
        ++e.Resolution;
        PlaySoundOnFreeVoice(kSoundMenuSelect, 0, true);
      }
      break;
    case kRowFullScreen: SetFlag(&e.FullScreen, left ? 1 : 0); break;
    case kRowFps60: SetFlag(&e.Fps60, left ? 1 : 0); break;
    case kRowBoundary: SetFlag(&e.BoundaryDisplay, left ? 1 : 0); break;
    case kRowLoadReduction: SetFlag(&e.LoadReduction, left ? 1 : 0); break;
    case kRowScreenShake: SetFlag(&e.ScreenShake, left ? 1 : 0); break;
    case kRowBgmVolume:
    case kRowSeVolume:
    case kRowVoiceVolume: {
      // The page timer runs twice per pass here, so a held volume steps about every 8.5 ms.
      g_Title.timer += GetFrameMs();
      if (g_Title.timer >= kVolumeStepMs) {
        g_Title.timer = 0;
        float held = in->heldTime[left ? 2 : 3];
        int32_t* v = VolumeOfRow(row);
        *v = StepVolume(*v, left, held);
      }
      break;
    }
    case kRowDifficulty:
      if (pressLeft && e.Difficulty > 0) {
        --e.Difficulty;
        PlaySoundOnFreeVoice(kSoundMenuSelect, 0, true);
      } else if (pressRight && e.Difficulty < 3) {
        ++e.Difficulty;
        PlaySoundOnFreeVoice(kSoundMenuSelect, 0, true);
      }
      break;
    case kRowKeys1:
      if (right) {
        g_Title.cursor = kRowKeys2;
        PlaySoundOnFreeVoice(kSoundMenuSelect, 0, true);
      }
      break;
    case kRowKeys2:
      if (left) {
        g_Title.cursor = kRowKeys1;
        PlaySoundOnFreeVoice(kSoundMenuSelect, 0, true);
      }
      break;
    default: break;
  }
}

void LeaveToMenu(uint16_t sound) {
  g_Title.state = kOptionsToMenu;
  g_Title.timer = 0;
  PlaySoundOnFreeVoice(sound, 0, true);
  FadeOptionsMusicOut();
}

void OptionsInput() {
  g_Title.timer += GetFrameMs();
  if (g_Title.timer >= kBlinkPeriodMs) g_Title.timer = 0;
  if (IsExitDialogOpen()) {
    if (UpdateExitDialog() == -1) {
      g_Title.state = kOptionsToMenu;
      g_Title.timer = 0;
      FadeOptionsMusicOut();
    }
    return;
  }
  const PlayerInput* in = GetPlayerInput(0);
  bool sm2 = HasShaderModel2() != 0;
  if (in->pressed & kInputUp) {
    g_Title.cursor = OptionsRowUp(g_Title.cursor, sm2);
    PlaySoundOnFreeVoice(kSoundMenuSelect, 0, true);
  }
  if (in->pressed & kInputDown) {
    g_Title.cursor = OptionsRowDown(g_Title.cursor, sm2);
    PlaySoundOnFreeVoice(kSoundMenuSelect, 0, true);
  }
  LeftRightOnOptionsRow(in);
  if (in->pressed & kInputButton1) {
    uint8_t row = g_Title.cursor;
    if (row == kRowDefaults) {
      SetDefaultEditSettings();
      PlaySoundOnFreeVoice(kSoundMenuDecide, 0, true);
    } else if (row == kRowKeys1 || row == kRowKeys2) {
      g_KeyConfigPlayer = row == kRowKeys1 ? 0 : 1;
      g_Title.state = kOptionsToKeys;
      g_Title.timer = 0;
      CopyKeyConfigToEdit(g_KeyConfigPlayer);
      PlaySoundOnFreeVoice(kSoundMenuDecide, 0, true);
    } else if (row == kRowAccept) {
      LeaveToMenu(kSoundMenuDecide);
      // A display mode that cannot be set leaves the live settings and the file as they
      // were; the page still closes, and the old mode stays on screen. A save that fails
      // is told, and the game goes on with the settings.
      if (!ApplySettings(1)) TellFailedOptionsSave();
    }
  } else if (in->pressed & kInputCancel) {
    // The edit copy is simply dropped; the next opening copies the live settings again.
    LeaveToMenu(kSoundMenuCancel);
  } else if (IsKeyDown(kKeyEscape)) {
    OpenExitDialog();
  }
}

void KeyInput() {
  if (IsExitDialogOpen()) {
    if (UpdateExitDialog() == -1) {
      g_Title.state = kKeysToMenu;
      g_Title.timer = 0;
      FadeOptionsMusicOut();
    }
    return;
  }
  const uint8_t player = g_KeyConfigPlayer;
  const PlayerInput* own = GetPlayerInput(player);
  const PlayerInput* first = GetPlayerInput(0);
  uint16_t press = own->pressed | first->pressed;
  uint16_t hold = own->held | first->held;
  bool pad = HasPad();
  if (press & kInputUp) {
    g_KeyCursor = KeyRowUp(g_KeyCursor, pad);
    PlaySoundOnFreeVoice(kSoundMenuSelect, 0, true);
  }
  if (press & kInputDown) {
    g_KeyCursor = KeyRowDown(g_KeyCursor, pad);
    PlaySoundOnFreeVoice(kSoundMenuSelect, 0, true);
  }
  GameSettings& e = Edit();
  if (g_KeyCursor == kKeyRowDevice) {
    if (hold & kInputLeft) e.UseKeyboard[player] = 0;
    if ((hold & kInputRight) && pad) e.UseKeyboard[player] = 1;
  } else if (g_KeyCursor >= 1 && g_KeyCursor <= 9) {
    for (uint8_t b = 0; b < kPadButtons; ++b) {
      if (IsPadButtonDown(player, b) || IsPadButtonDown(0, b)) {
        AssignCommandButton(e.PadButtons[player], kKeyRowCommand[g_KeyCursor], b);
        break;
      }
    }
  }
  if (press & kInputButton1) {
    if (g_KeyCursor == kKeyRowAccept) {
      g_Title.state = kKeysToOptions;
      g_Title.timer = 0;
      ApplyKeyConfig(player, 1);
      PlaySoundOnFreeVoice(kSoundMenuDecide, 0, true);
    } else if (g_KeyCursor == kKeyRowDefaults) {
      SetDefaultKeyMap(player, 1);
      PlaySoundOnFreeVoice(kSoundMenuDecide, 0, true);
    }
  } else if ((press & kInputCancel) && (g_KeyCursor == kKeyRowDefaults || g_KeyCursor == kKeyRowAccept)) {
    // The edited keys stay in the edit copy; accepting the options page applies them.
    g_Title.state = kKeysToOptions;
    g_Title.timer = 0;
    PlaySoundOnFreeVoice(kSoundMenuCancel, 0, true);
  } else if (IsKeyDown(kKeyEscape)) {
    OpenExitDialog();
  }
}

bool FadePageIn() {
  bool done = FadeInStep(&g_Title.menuAlpha, &g_Title.timer, kPageFadeStep);
  if (g_Title.screenAlpha < 255) g_Title.screenAlpha = g_Title.menuAlpha;
  return done;
}

bool FadePageOut() { return FadeOutStep(&g_Title.menuAlpha, &g_Title.timer, kPageFadeStep); }

void BackToTitleMenu() {
  FadeSoundVoice(kTitleMusic, 0, kSoundFadeUp, -10000, 0, 200);
  PlayStreamSound(kTitleMusic, 0, GetSettings()->OpeningMovie ? -1.0f : 0.0f);
  g_Title.state = 0;
  g_Title.timer = 0;
  g_Title.subScene = kTitleMenu;
  g_Title.cursor = uint8_t(TitleMenuSize() - 2);
}

void StateFadeIn() {
  if (FadePageIn()) g_Title.state = kOptionsInput;
}
void StateToKeys() {
  if (!FadePageOut()) return;
  g_Title.state = kKeysFadeIn;
  // Without a pad only the defaults and accept rows mean anything.
  g_KeyCursor = HasPad() ? 0 : kKeyRowDefaults;
}
void StateToMenu() {
  if (FadePageOut()) BackToTitleMenu();
}
void StateKeysFadeIn() {
  if (FadePageIn()) g_Title.state = kKeysInput;
}
void StateKeysToOptions() {
  if (!FadePageOut()) return;
  g_Title.state = kOptionsFadeIn;
  g_Title.cursor = g_KeyConfigPlayer == 1 ? kRowKeys2 : kRowKeys1;
}

using OptionsStep = void (*)();
constexpr OptionsStep kOptionsStates[] = {StateFadeIn,     OptionsInput, StateToKeys,        StateToMenu,
                                          StateKeysFadeIn, KeyInput,     StateKeysToOptions, StateToMenu};
static_assert(sizeof kOptionsStates / sizeof kOptionsStates[0] == kOptionsStateCount, "one step per state");

// ---- drawing -------------------------------------------------------------------------------

struct Placed {
  RECT pic;
  int16_t x, y;
};

constexpr uint8_t kOptionsRowCount = 15;
// Row labels by row (row 13 has none: a zero picture).
constexpr Placed kRowLabels[kOptionsRowCount] = {
    {{0, 832, 168, 872}, 140, 120},   {{0, 584, 240, 624}, 104, 164},   {{736, 632, 976, 672}, 104, 208},
    {{0, 672, 240, 712}, 104, 252},   {{416, 632, 736, 672}, 64, 296},  {{504, 792, 648, 832}, 152, 340},
    {{648, 792, 736, 832}, 144, 392}, {{736, 792, 840, 832}, 128, 436}, {{840, 792, 944, 832}, 128, 480},
    {{0, 912, 264, 952}, 84, 528},    {{168, 832, 400, 872}, 108, 576}, {{560, 672, 608, 712}, 96, 632},
    {{608, 672, 656, 712}, 356, 632}, {{0, 0, 0, 0}, 0, 0},             {{400, 832, 472, 872}, 188, 688},
};
constexpr RECT kResolutionPics[3] = {{0, 632, 136, 664}, {136, 632, 280, 664}, {280, 632, 416, 664}};
constexpr int16_t kResolutionX[3] = {496, 648, 808};
constexpr RECT kOnPic = {240, 584, 304, 624}, kOffPic = {304, 584, 376, 624};
constexpr RECT k60Pic = {776, 584, 872, 624}, k30Pic = {872, 584, 968, 624};
constexpr RECT kShowPic = {240, 672, 416, 712}, kHidePic = {416, 672, 560, 712};
constexpr RECT kVolumeMarker = {944, 792, 1016, 832}, kBarFrame = {376, 576, 768, 608}, kBarFill = {384, 612, 640, 628};
constexpr RECT kDifficultyPics[4] = {{272, 912, 384, 952}, {392, 912, 528, 952}, {536, 912, 648, 952},
                                     {656, 912, 792, 952}};
constexpr int16_t kDifficultyX[4] = {448, 568, 728, 856};
constexpr RECT kButtonFrame = {656, 672, 800, 712}, kBlinkMarker = {784, 832, 800, 872};
constexpr RECT kPageTitle = {28, 769, 372, 858};
// Key page titles on texture 2: player 1's, player 2's, and the page's own.
constexpr RECT kKeyPageTitles[2] = {{700, 769, 772, 811}, {776, 769, 848, 811}};
constexpr RECT kKeyPageTitle2 = {852, 769, 1020, 811};

struct PageDraw {
  float s;
  uint8_t alpha;
  uint32_t Colour(bool bright) const { return (uint32_t(alpha) << 24) | (bright ? 0x00FFFFFF : 0x00808080); }
  void Pic(const RECT& pic, float x, float y, bool bright, uint16_t texture = kTitleTexture) const {
    DrawSpriteScaled(x * s, y * s, &pic, s, Colour(bright), 0, 0, texture);
  }
  void Text(float x, float y, bool bright, const char* text) const {
    // On a plate of their own, as the options page's picture labels are, and outlined: the
    // background is the title sheet, whose own words would otherwise run through these.
    RECT plate = {int32_t((x - 8) * s), int32_t((y - 4) * s), int32_t((x + 16.0f * float(strlen(text)) + 8) * s),
                  int32_t((y + 34) * s)};
    FillRect(&plate, (uint32_t(alpha) * 3 / 4) << 24 | 0x00101828);
    if (CTextCache* cache = GetTextCache())
      cache->DrawTextOutlined(x * s, y * s, (uint32_t(alpha) << 24) | (bright ? 0x00FFFFFF : 0x00A8A8A8),
                              uint32_t(alpha) << 24, s * 1.4f, 2 * s, 0, "%s", text);
  }
};

void DrawButtonRow(const PageDraw& d, uint8_t row) {
  const Placed& l = kRowLabels[row];
  bool selected = g_Title.cursor == row;
  float w = float(kButtonFrame.right - kButtonFrame.left);
  float x = l.x + float(l.pic.right - l.pic.left) / 2 - w / 2;
  d.Pic(kButtonFrame, x, l.y, selected);
  if (selected && g_Title.timer >= kBlinkPeriodMs / 2) d.Pic(kBlinkMarker, x + w + 4, l.y, true);
}

void DrawOptionsRows(const PageDraw& d) {
  const GameSettings& e = *GetEditSettings();
  d.Pic(kPageTitle, 32, 17, true, kPageTitleTexture);
  DrawButtonRow(d, kRowKeys1);
  DrawButtonRow(d, kRowKeys2);
  DrawButtonRow(d, kRowAccept);
  for (uint8_t row = 0; row < kOptionsRowCount; ++row) {
    if (row == 13) continue;
    d.Pic(kRowLabels[row].pic, kRowLabels[row].x, kRowLabels[row].y, g_Title.cursor == row);
  }
  for (int i = 0; i < 3; ++i) d.Pic(kResolutionPics[i], kResolutionX[i], 124, e.Resolution == i);
  d.Pic(kOnPic, 600, 164, e.FullScreen != 0);
  d.Pic(kOffPic, 772, 164, e.FullScreen == 0);
  d.Pic(k60Pic, 584, 208, e.Fps60 != 0);
  d.Pic(k30Pic, 760, 208, e.Fps60 == 0);
  d.Pic(kShowPic, 550, 252, e.BoundaryDisplay != 0);
  d.Pic(kHidePic, 742, 252, e.BoundaryDisplay == 0);
  d.Pic(kOnPic, 600, 296, e.LoadReduction != 0);
  d.Pic(kOffPic, 772, 296, e.LoadReduction == 0);
  d.Pic(kOnPic, 600, 340, e.ScreenShake != 0);
  d.Pic(kOffPic, 772, 340, e.ScreenShake == 0);
  const int32_t volumes[3] = {e.BgmVolume, e.SeVolume, e.VoiceVolume};
  for (int k = 0; k < 3; ++k) {
    float y = 392.0f + 44.0f * k;
    d.Pic(kVolumeMarker, 232, y, g_Title.cursor == kRowBgmVolume + k);
    d.Pic(kBarFrame, 516, y + 4, true);
    RECT fill = kBarFill;
    int32_t v = volumes[k] < -10000 ? -10000 : volumes[k] > 0 ? 0 : volumes[k];
    fill.right = fill.left + int32_t(int64_t(kBarFill.right - kBarFill.left) * (v + 10000) / 10000);
    if (fill.right > fill.left) d.Pic(fill, 580, y + 12, true);
  }
  for (int i = 0; i < 4; ++i) d.Pic(kDifficultyPics[i], kDifficultyX[i], 528, e.Difficulty == i);
}

float KeyRowY(uint8_t row) { return 120.0f + 48.0f * row; }

void DrawKeyRows(const PageDraw& d) {
  const GameSettings& e = *GetEditSettings();
  const uint8_t player = g_KeyConfigPlayer < 2 ? g_KeyConfigPlayer : 0;
  d.Pic(kKeyPageTitles[player], 32, 17, true, kPageTitleTexture);
  d.Pic(kKeyPageTitle2, 112, 17, true, kPageTitleTexture);
  bool pad = HasPad();
  static const char* const kCommandNames[10] = {"Button 1", "Button 2", "Button 3", "Button 4",  "Button 5",
                                                "Button 6", "Button 7", "Button 8", "Button 9", "Button 10"};
  d.Text(140, KeyRowY(0), g_KeyCursor == 0, "Controller");
  d.Text(496, KeyRowY(0), e.UseKeyboard[player] == 0, "Pad");
  d.Text(648, KeyRowY(0), e.UseKeyboard[player] != 0, "Keyboard");
  for (uint8_t row = 1; row <= 9; ++row) {
    uint8_t command = kKeyRowCommand[row];
    d.Text(140, KeyRowY(row), g_KeyCursor == row, kCommandNames[command]);
    if (!pad) continue;
    d.Pic(kButtonFrame, 658, KeyRowY(row), g_KeyCursor == row);
    char number[8];
    snprintf(number, sizeof number, "%u", unsigned(e.PadButtons[player][command]) + 1);
    d.Text(722, KeyRowY(row) + 4, true, number);
  }
  d.Pic(kRowLabels[kRowDefaults].pic, 108, KeyRowY(kKeyRowDefaults), g_KeyCursor == kKeyRowDefaults);
  d.Pic(kRowLabels[kRowAccept].pic, 188, KeyRowY(kKeyRowAccept), g_KeyCursor == kKeyRowAccept);
  // Without a pad the button rows cannot be chosen; say why rather than leave them dim.
  if (!pad) d.Text(140, KeyRowY(kKeyRowAccept) + 56, true, kNoPadLine);
}

void DrawDiscs() {
  CVector3 eye(0, 0, 0), look(0, 0, 1), up(0, 1, 0);
  SetCameraLookAt(0, 1, &eye, &look, &up, 0);
  GetCurrentCamera()->ApplyView();
  SetPerspective(60, -1.0f, 0.1f, 20000.0f, 0);
  Begin3D();
  SetRenderState(uint32_t(plat::gfx::kRsZWriteEnable), 0u);
  SetBlendMode(kBlendAlpha);
  uint32_t alpha = uint32_t(g_Title.menuAlpha) * 160 / 255;
  for (int i = 0; i < 2; ++i) {
    const BackdropDisc& disc = g_BackdropDiscs[i];
    CMatrix scale, turn, at;
    scale.SetScalingUniform(14.0f);
    turn.SetRotationZXY(disc.angles);
    at.SetTranslation(&disc.position);
    CMatrix world = scale * turn * at;
    DrawBillboard(&world, nullptr, (alpha << 24) | 0x00FFFFFF, kDiscTextures[i]);
  }
  SetRenderState(uint32_t(plat::gfx::kRsZWriteEnable), 1u);
}

}  // namespace

// ---- arithmetic ----------------------------------------------------------------------------

uint8_t OptionsRowUp(uint8_t row, bool shaderModel2) {
  if (row == kRowResolution) return kRowAccept;
  if (row == kRowLoadReduction) return shaderModel2 ? kRowBoundary : kRowFps60;
  if (row == kRowAccept) return kRowKeys1;
  return uint8_t(row - 1);
}

uint8_t OptionsRowDown(uint8_t row, bool shaderModel2) {
  if (row == kRowAccept) return kRowResolution;
  if (row == kRowFps60) return shaderModel2 ? kRowBoundary : kRowLoadReduction;
  if (row == kRowKeys1 || row == kRowKeys2) return kRowAccept;
  return uint8_t(row + 1);
}

uint8_t KeyRowUp(uint8_t row, bool hasPad) {
  if (row == kKeyRowDevice) return kKeyRowAccept;
  if (row == kKeyRowDefaults && !hasPad) return kKeyRowAccept;
  return uint8_t(row - 1);
}

uint8_t KeyRowDown(uint8_t row, bool hasPad) {
  if (row == kKeyRowAccept) return hasPad ? kKeyRowDevice : kKeyRowDefaults;
  if (row == kKeyRowDevice) return hasPad ? 1 : kKeyRowDefaults;
  return uint8_t(row + 1);
}

int32_t VolumeHoldStep(float heldSeconds) {
  if (heldSeconds >= 3.0f) return 100;
  if (heldSeconds >= 1.0f) return 50;
  if (heldSeconds >= 0.2f) return 10;
  return 1;
}

int32_t StepVolume(int32_t volume, bool left, float heldSeconds) {
  int32_t step = VolumeHoldStep(heldSeconds);
  int32_t v = left ? volume - step : volume + step;
  if (v < -10000) v = -10000;
  if (v > 0) v = 0;
  return v;
}

void AssignCommandButton(uint8_t buttons[10], uint8_t command, uint8_t button) {
  if (command >= 10) return;
  uint8_t old = buttons[command];
  for (uint8_t c = 0; c < 10; ++c)
    if (c != command && buttons[c] == button) buttons[c] = old;
  buttons[command] = button;
}

// ---- the sub-scene -------------------------------------------------------------------------

int UpdateOptionsPage() {
  float seconds = GetFrameSeconds();
  g_BackdropDiscs[0].angles.z += 20.0f * seconds;
  g_BackdropDiscs[1].angles.z -= 20.0f * seconds;
  if (g_Title.state < kOptionsStateCount) kOptionsStates[g_Title.state]();
  return 0;
}

void DrawOptionsPage() {
  RECT screen;
  GetScreenRect(&screen);
  PageDraw d{LayoutScale(screen.right), g_Title.menuAlpha};
  Begin2D();
  SetBlendMode(kBlendAlpha);
  const RECT background{0, 0, 1023, 767};
  DrawSpriteStretched(&screen, &background, (uint32_t(g_Title.screenAlpha) << 24) | 0x00FFFFFF, 0,
                      kOptionsBackdropTexture);
  DrawDiscs();
  Begin2D();
  SetBlendMode(kBlendAlpha);
  if (g_Title.state <= kOptionsToMenu)
    DrawOptionsRows(d);
  else
    DrawKeyRows(d);
}
