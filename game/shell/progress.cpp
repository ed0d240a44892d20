#include "game/shell/progress.h"

#include <cstdio>
#include <cstdlib>

#include "engine/graphics.h"
#include "engine/pack.h"
#include "engine/renderstate.h"
#include "engine/sprite.h"
#include "engine/texture_slots.h"
#include "game/settings/settings.h"
#include "game/shell/settings_apply.h"
#include "game/shell/startup.h"
#include "platform/os/os.h"
#include "services/sound.h"

const char* const g_BattleBgmFiles[16] = {
    "Sound\\Battle\\BGM_Battle_12.ogg", "Sound\\Battle\\BGM_Battle_13.ogg",
    "Sound\\Battle\\BGM_Battle_11.ogg", "Sound\\Battle\\BGM_Battle_01.ogg",
    "Sound\\Battle\\BGM_Battle_02.ogg", "Sound\\Battle\\BGM_Battle_03.ogg",
    "Sound\\Battle\\BGM_Battle_04.ogg", "Sound\\Battle\\BGM_Battle_05.ogg",
    "Sound\\Battle\\BGM_Battle_06.ogg", "Sound\\Battle\\BGM_Battle_07.ogg",
    "Sound\\Battle\\BGM_Battle_08.ogg", "Sound\\Battle\\BGM_Battle_09.ogg",
    "Sound\\Battle\\BGM_Battle_10.ogg", "Sound\\Battle\\BGM_Battle_14.ogg",
    "Sound\\Battle\\BGM_Battle_15.ogg", "Sound\\Battle\\BGM_Battle_16.ogg",
};

const char* const g_LoadingPictures[46] = {
    "Texture\\Loading\\Loading_01.dds", "Texture\\Loading\\Loading_02.dds",
    "Texture\\Loading\\Loading_03.dds", "Texture\\Loading\\Loading_04.dds",
    "Texture\\Loading\\Loading_05.dds", "Texture\\Loading\\Loading_06.dds",
    "Texture\\Loading\\Loading_07.dds", "Texture\\Loading\\Loading_08.dds",
    "Texture\\Loading\\Loading_09.dds", "Texture\\Loading\\Loading_10.dds",
    "Texture\\Loading\\Loading_11.dds", "Texture\\Loading\\Loading_12.dds",
    "Texture\\Loading\\Loading_13.dds", "Texture\\Loading\\Loading_14.dds",
    "Texture\\Loading\\Loading_15.dds", "Texture\\Loading\\Loading_16.dds",
    "Texture\\Loading\\Loading_17.dds", "Texture\\Loading\\Loading_18.dds",
    "Texture\\Loading\\Loading_19.dds", "Texture\\Loading\\Loading_20.dds",
    "Texture\\Loading\\Loading_21.dds", "Texture\\Loading\\Loading_22.dds",
    "Texture\\Loading\\Loading_23.dds", "Texture\\Loading\\Loading_24.dds",
    "Texture\\Loading\\Loading_25.dds", "Texture\\Loading\\Loading_26.dds",
    "Texture\\Loading\\Loading_27.dds", "Texture\\Loading\\Loading_28.dds",
    "Illust\\Loading_Illust_01.dds",    "Illust\\Loading_Illust_02.dds",
    "Illust\\Loading_Illust_03.dds",    "Illust\\Loading_Illust_04.dds",
    "Illust\\Loading_Illust_05.dds",    "Illust\\Loading_Illust_06.dds",
    "Illust\\Loading_Illust_07.dds",    "Illust\\Loading_Illust_08.dds",
    "Illust\\Loading_Illust_09.dds",    "Illust\\Loading_Illust_10.dds",
    "Illust\\Loading_Illust_11.dds",    "Illust\\Loading_Illust_12.dds",
    "Illust\\Loading_Illust_13.dds",    "Illust\\Loading_Illust_14.dds",
    "Illust\\Loading_Illust_15.dds",    "Illust\\Loading_Illust_16.dds",
    "Illust\\Loading_Illust_17.dds",    "Illust\\Loading_Illust_18.dds",
};

namespace {

constexpr uint16_t kBattleBgmSlot = 3;

// Fills `list` with the ids whose flag is set, the rest with 255; the count of ids.
template <int N>
uint8_t FillList(uint8_t (&list)[N], const bool (&open)[N]) {
  uint8_t count = 0;
  for (int id = 0; id < N; ++id)
    if (open[id]) list[count++] = uint8_t(id);
  for (int i = count; i < N; ++i) list[i] = 255;
  return count;
}

void StreamBuiltinTrack(uint8_t track) {
  if (track >= 16) return;
  CPackFile* packs = GetPackFiles();
  const char* name = g_BattleBgmFiles[track];
  // The expansion pack's copy of a track wins over the original's.
  CPackFile* pack = packs[kPackExData02].FindEntry(name) ? &packs[kPackExData02]
                                                                : &packs[kPackSoundData];
  LoadStreamSoundFromPack(pack, name, kBattleBgmSlot, 1);
}

void StreamUserFile(int u) {
  char path[32];
  UserBgmPath(u, path, sizeof path);
  LoadStreamSound(path, kBattleBgmSlot, 1);
}

// Both entry points: a built-in choice j plays track trackOf(j).
template <typename TrackOf>
uint8_t PlayBgm(uint8_t i, uint8_t n, TrackOf trackOf) {
  const uint8_t builtin = g_GameState.BuiltinBgmCount;
  const uint8_t total = g_GameState.TotalBgmCount;
  uint8_t result;
  if (i < n) {
    result = trackOf(i);
    StreamBuiltinTrack(result);
  } else if (i < total) {
    StreamUserFile(i - builtin + 1);
    result = 16;
  } else if (total == 0) {
    // Nothing to choose from before the lists are built.
    return 255;
  } else {
    int r = rand() % total;
    if (r < builtin) {
      result = trackOf(uint8_t(r));
      StreamBuiltinTrack(result);
    } else {
      StreamUserFile(r - builtin + 1);
      result = 16;
    }
  }
  SetSoundVolumeOffset(kBattleBgmSlot, GetBgmVolume());
  return result;
}

}  // namespace

int RebuildUnlockLists() {
  GameState& st = g_GameState;
  const uint32_t stories = st.UnlockFlags & 0x3FF;
  const bool any = stories != 0;
  const bool story8 = (stories & 0x100) != 0;
  const bool story9 = (stories & 0x200) != 0;
  const int k = st.MissionProgressCount;

  bool chara[14] = {true, true, true, true, true, true, true, true,
                    any, story8, story9, k >= 10, k >= 20, k >= 30};
  st.SelectableCharaCount = FillList(st.CharaList, chara);

  st.StoryCount = story8 || story9 ? 10 : any ? 9 : 8;
  st.TitleMenuSize = any ? 8 : 6;

  bool stage[9] = {true, true, true, true, true, true,
                   story8, st.SurvivalBest > 4, st.SurvivalBest > 9};
  st.SelectableStageCount = FillList(st.StageList, stage);

  bool bgm[16];
  for (int i = 0; i < 11; ++i) bgm[i] = true;
  bgm[11] = any;
  bgm[12] = story8;
  bgm[13] = k >= 10;
  bgm[14] = k >= 20;
  bgm[15] = k >= 30;
  const uint8_t builtin = FillList(st.BgmList, bgm);
  // The total counts the user files on top of the built-in tracks.
  st.TotalBgmCount = uint8_t(st.TotalBgmCount - st.BuiltinBgmCount + builtin);
  st.BuiltinBgmCount = builtin;
  return 1;
}

void UserBgmPath(int u, char* out, int size) {
  std::snprintf(out, size_t(size), u <= 9 ? "BGM\\Bgm0%d.wav" : "BGM\\Bgm%d.wav", u);
}

void CountUserBgm() {
  for (int u = 1; u <= 21; ++u) {
    char path[32];
    UserBgmPath(u, path, sizeof path);
    FILE* f = plat::OpenFile(path, "rb");
    if (!f) return;
    std::fclose(f);
    ++g_GameState.TotalBgmCount;
  }
}

uint8_t PlayBattleBgm(uint8_t i, uint8_t n) {
  return PlayBgm(i, n, [](uint8_t j) { return j; });
}

uint8_t PlaySelectableBgm(uint8_t i, uint8_t n) {
  return PlayBgm(i, n, [](uint8_t j) { return j < 16 ? g_GameState.BgmList[j] : uint8_t(255); });
}

int UnlockedIllustrations(int k) {
  int u = k <= 30 ? (k + 1) / 2 : k - 15;
  return u > 18 ? 18 : u;
}

int ChooseLoadingPicture(int32_t setting, int k, int r) {
  int count = 0, offset = 28;
  if (setting & 1) {
    count = 28;
    offset = 0;
  }
  if (setting & 2) count += UnlockedIllustrations(k);
  if (count == 0) {
    count = 28;
    offset = 0;
  }
  return offset + r % count;
}

bool DrawLoadingPicture() {
  const int index =
      ChooseLoadingPicture(g_Settings.LoadingPictures, g_GameState.MissionProgressCount, rand());
  CPackFile* packs = GetPackFiles();
  CPackFile* pack = index >= 28   ? &packs[kPackLoading]
                    : index >= 22 ? &packs[kPackExData01]
                                  : &packs[kPackGameData];
  LoadTextureFromPack(pack, g_LoadingPictures[index], 0);

  RECT screen{0, 0, 1024, 768};
  GetScreenRect(&screen);
  const float s = screen.right == 640 ? 0.625f : screen.right == 800 ? 0.78125f : 1.0f;
  BeginFrame();
  Begin2D();
  const RECT picture{2, 0, 1020, 768};
  DrawSpriteStretched(&screen, &picture, 0xFFFFFFFF, 0, 0);
  const RECT label{0, 769, 264, 833};
  DrawSpriteScaled(16 * s, 696 * s, &label, s, 0xFFFFFFFF, 0, 0, 0);
  return EndFrame();
}
