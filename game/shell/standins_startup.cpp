// STAND-INS of the start-up branch (see standins_startup.h); removed when the owners land.
#include <cstdlib>
#include <cstring>

#include "engine/task.h"
#include "game/settings/settings.h"
#include "game/shell/standins_startup.h"

bool LoadGameConfig() {
  GameSettings& s = *GetSettings();
  memset(&s, 0, sizeof s);
  s.Fps60 = 1;
  s.BoundaryDisplay = 1;
  s.ScreenShake = 1;
  s.BgmVolume = -1600;
  s.SeVolume = -1600;
  s.OpeningMovie = 0;
  s.LoadingPictures = 3;
  *GetEditSettings() = s;
  return true;
}
int SaveGameConfig() { return 1; }
void ApplyVolumes() {}
void SetAllSoundVolumeOffsets(int32_t) {}
void RebuildUnlockLists() {}
void CountUserBgm() {}
void GetScreenRect(RECT* rect) {
  static const int32_t kWidth[3] = {640, 800, 1024}, kHeight[3] = {480, 600, 768};
  int r = GetSettings()->Resolution <= 2 ? GetSettings()->Resolution : 0;
  *rect = RECT{0, 0, kWidth[r], kHeight[r]};
}

void ReleaseCharaDataResources(uint8_t) {}
void ReleaseStageResources(uint8_t) {}
void FreeCharaTable() {}
void FreeStageTable() {}
void FreeMissionTables() {}


static int TitleUpdate(TaskNode*) { return 0; }
static void TitleDraw(TaskNode*) {}
void InitTitleScene() { AddTask(5, TitleUpdate, nullptr, TitleDraw); }
int IsExitDialogOpen() { return 0; }
void CloseExitDialog() {}
void DrawExitDialog() {}

int GateNetClientFrame(int tick) { return tick; }
uint8_t GetNetSceneState(uint8_t) { return 0; }
int SendChatLine() { return 0; }
