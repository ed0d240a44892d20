#include "game/shell/exit_dialog.h"

#include "engine/app.h"
#include "engine/renderstate.h"
#include "engine/sprite.h"
#include "game/shell/menu_draw.h"
#include "game/shell/settings_apply.h"
#include "services/input.h"
#include "services/sound.h"

int g_ExitDialogOpen = 0;
uint32_t g_ExitDialogTimer = 0;
int g_ExitDialogDecided = 0;
int g_ExitDialogChoice = 1;

const ExitDialogPictures kExitDialogPictures = {
    {648, 512, 824, 520},
    {648, 521, 824, 544},
    {648, 544, 824, 552},
    {824, 512, 992, 536},
    {{854, 992, 1014, 1016}, {832, 704, 992, 728}, {832, 728, 992, 752}},
};

namespace {

constexpr uint32_t kOpenedAt = 300;
constexpr uint32_t kUnfoldedAt = 450;
constexpr uint32_t kClosedAt = 600;
// The box is 176 pixels wide, centred on the screen.
constexpr float kHalfWidth = 88.0f;
constexpr float kRowPitch = 23.0f;
constexpr float kEdgeHeight = 8.0f;

RECT Rect4(const int32_t r[4]) { return RECT{r[0], r[1], r[2], r[3]}; }

}  // namespace

bool OpenExitDialog() {
  g_ExitDialogTimer = kOpenedAt;
  g_ExitDialogDecided = 0;
  g_ExitDialogChoice = 1;
  g_ExitDialogOpen = 1;
  return true;
}

int IsExitDialogOpen() { return g_ExitDialogOpen; }

void CloseExitDialog() { g_ExitDialogOpen = 0; }

int UpdateExitDialog() {
  if (g_ExitDialogTimer <= kUnfoldedAt) {
    g_ExitDialogTimer += GetFrameMs();
    return 0;
  }
  if (!g_ExitDialogDecided) {
    uint16_t press = GetPlayerInput(0)->pressed;
    if ((press & kInputUp) && g_ExitDialogChoice == 2) {
      g_ExitDialogChoice = 1;
      PlaySoundOnFreeVoice(kSoundMenuSelect, 0, true);
    }
    if ((press & kInputDown) && g_ExitDialogChoice == 1) {
      g_ExitDialogChoice = 2;
      PlaySoundOnFreeVoice(kSoundMenuSelect, 0, true);
    }
    if (press & kInputButton1) {
      g_ExitDialogTimer = kUnfoldedAt;
      g_ExitDialogDecided = 1;
      PlaySoundOnFreeVoice(kSoundMenuDecide, 0, true);
    } else if (press & (kInputButton1 << 1)) {
      // Cancel means staying, confirmed with the decide sound like a choice.
      g_ExitDialogTimer = kUnfoldedAt;
      g_ExitDialogDecided = 1;
      g_ExitDialogChoice = 2;
      PlaySoundOnFreeVoice(kSoundMenuDecide, 0, true);
    } else {
      return 0;
    }
  }
  if (g_ExitDialogDecided && g_ExitDialogTimer <= kClosedAt) {
    g_ExitDialogTimer += GetFrameMs();
    if (g_ExitDialogTimer > kClosedAt - 1) {
      g_ExitDialogOpen = 0;
      return g_ExitDialogChoice == 1 ? -1 : 0;
    }
  }
  return 0;
}

bool LayoutExitDialog(uint32_t timer, int decided, float cy, ExitDialogLayout* out) {
  float r = 1.0f;
  out->scaleX = 1.0f;
  if (decided) {
    if (timer >= kClosedAt) return false;
    float o = timer > kUnfoldedAt ? float(timer - kUnfoldedAt) / 150.0f : 0.0f;
    r = 1.0f - o;
    out->scaleX = 1.0f + o;
  } else if (timer < kUnfoldedAt) {
    float o = timer > kOpenedAt ? float(timer - kOpenedAt) / 150.0f : 0.0f;
    r = o;
    out->scaleX = 2.0f - o;
  }
  out->scaleY = r;
  float p = kRowPitch * r;
  out->topY = cy - kEdgeHeight * r - 1.5f * p;
  out->bottomY = cy + 1.5f * p;
  for (int i = 0; i < 3; ++i) out->rowY[i] = cy + p * (float(i) - 1.5f);
  return true;
}

void DrawExitDialog() {
  RECT screen;
  GetScreenRect(&screen);
  float x = float(screen.right / 2) - kHalfWidth;
  ExitDialogLayout l;
  if (!LayoutExitDialog(g_ExitDialogTimer, g_ExitDialogDecided, float(screen.bottom / 2), &l)) return;
  Begin2D();
  SetBlendMode(kBlendAlpha);
  const ExitDialogPictures& pic = kExitDialogPictures;
  RECT top = Rect4(pic.topEdge), row = Rect4(pic.rowBackground), bottom = Rect4(pic.bottomEdge);
  RECT cursor = Rect4(pic.cursor);
  DrawSpriteScaledXY(x, l.topY, &top, l.scaleX, l.scaleY, 0xFFFFFFFF, 0, 0, 0, kExitDialogTexture);
  for (int i = 0; i < 3; ++i) {
    RECT label = Rect4(pic.rowLabels[i]);
    DrawSpriteScaledXY(x, l.rowY[i], &row, l.scaleX, l.scaleY, 0xFFFFFFFF, 0, 0, 0, kExitDialogTexture);
    DrawSpriteScaledXY(x + 10, l.rowY[i], &label, l.scaleX, l.scaleY, 0xFFFFFFFF, 0, 0, 0, kExitDialogTexture);
    if (i == g_ExitDialogChoice)
      DrawSpriteScaledXY(x + 4, l.rowY[i], &cursor, l.scaleX, l.scaleY, 0xFFFFFFFF, 0, 0, 0, kExitDialogTexture);
  }
  DrawSpriteScaledXY(x, l.bottomY, &bottom, l.scaleX, l.scaleY, 0xFFFFFFFF, 0, 0, 0, kExitDialogTexture);
}
