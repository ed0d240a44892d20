// The story scene's draw callback and its screens: the background and select screen (shared
// with the survival scene), the prologue, the intro card, the battle view, the banners and
// menus over it, and the ending.
#include "game/solo/story_draw.h"

#include <algorithm>

#include "engine/camera.h"
#include "engine/renderstate.h"
#include "engine/sprite.h"
#include "game/fighter/chara_data.h"
#include "game/shell/menu_draw.h"
#include "game/shell/options.h"
#include "game/shell/settings_apply.h"
#include "game/shell/unity.h"
#include "game/solo/story_scene.h"

namespace sl = story_layout;
namespace gfx = plat::gfx;

namespace {

uint32_t White(uint8_t alpha) { return uint32_t(alpha) << 24 | 0xFFFFFF; }

RECT Screen() {
  RECT r{0, 0, 640, 480};
  GetScreenRect(&r);
  return r;
}

float Scale() {
  const RECT r = Screen();
  return sl::ScreenScale(r.right - r.left);
}

void Put(const sl::Sprite& p) { DrawSpriteScaled(p.x, p.y, &p.src, p.scale, White(p.alpha), 0, 0, p.texture); }

// The portrait of a character id, or -1 without a definition.
int PortraitOf(uint8_t id) {
  const CCharaData* def = GetCharaData(id);
  return def ? int(def->PortraitIndex) : -1;
}

}  // namespace

// ---- background and select -------------------------------------------------------------------

void DrawStoryBackground(uint8_t fadeAlpha) {
  const RECT screen = Screen();
  Begin2D();
  DrawSpriteStretched(&screen, &sl::kFullScreen, White(fadeAlpha), 0, sl::kTexFrame);

  CVector3 eye(0, 1, 0), look(0, 1, 1), up(0, 1, 0);
  SetCameraLookAt(0, 1, &eye, &look, &up, 0);
  GetCurrentCamera()->ApplyView();
  SetPerspective(60, -1.0f, 0.1f, 20000.0f, 0);
  Begin3D();
  ::SetRenderState(gfx::kRsZWriteEnable, 0);
  SetBlendMode(kBlendAlpha);
  static constexpr sl::Rect kRing{0, 0, 511, 511};
  const uint16_t textures[2] = {sl::kTexRing1, sl::kTexRing2};
  const uint8_t ringAlpha = uint8_t(uint32_t(fadeAlpha) * 160 / 255);
  for (int i = 0; i < 2; ++i) {
    CMatrix scale, turn, at;
    scale.SetScalingUniform(14.0f);
    turn.SetRotationZXY(g_BackdropDiscs[i].angles);
    at.SetTranslation(&g_BackdropDiscs[i].position);
    const CMatrix world = scale * turn * at;
    DrawBillboard(&world, &kRing, White(ringAlpha), textures[i]);
  }
  ::SetRenderState(gfx::kRsZWriteEnable, 1);
  Begin2D();
}

void DrawStorySelect(const sl::SelectView& view, const uint8_t* ids, int count, int cursor) {
  if (!ids || count <= 0) return;
  cursor = ((cursor % count) + count) % count;
  int portraits[9];
  for (int i = 0; i < 9; ++i) {
    const int entry = (((cursor - 4 + i) % count) + count) % count;
    portraits[i] = PortraitOf(ids[entry]);
  }
  sl::SelectView v = view;
  v.narrowZoom = ids[cursor] == 7;
  sl::Sprite sprites[sl::kSelectSpriteMax];
  const int n = sl::LayoutSelect(v, portraits, Scale(), sprites);
  Begin2D();
  for (int i = 0; i < n; ++i) Put(sprites[i]);
}

// ---- the scene's draw callback -------------------------------------------------------------

namespace {

// The story's select list: story i is told by character i.
const uint8_t kStoryCharas[kStoryFileCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

int SelectableStories() { return std::clamp<int>(GetGameState()->StoryCount, 1, kStoryFileCount); }

void DrawSceneSelect() {
  const StoryScene& s = g_StoryScene;
  sl::SelectView v{s.SubState, s.SelectStep, s.SelectTimer, s.FadeAlpha, s.PanelAlpha, true, false};
  DrawStorySelect(v, kStoryCharas, SelectableStories(), s.Cursor);
}

}  // namespace

void DrawStoryScene(TaskNode*) {
  const StoryScene& s = g_StoryScene;
  switch (s.State) {
    case kStorySelect:
      DrawStoryBackground(s.FadeAlpha);
      DrawSceneSelect();
      break;
    case kStoryEventsBefore:
    case kStoryEventsAfter:
      DrawStoryEventOverlay();
      break;
    default:
      break;
  }
}
