// The offline versus scene's globals, shared tables, task callbacks and the battle's end
// tests. The state handlers live in versus_load.cpp (loading, intro), versus_battle.cpp
// (battle, result) and versus_select.cpp / versus_menu.cpp (the input of select, rules and
// menus).
#include "game/versus/versus_scene.h"

CChara* g_VersusCharas[kVersusSlots];
uint8_t g_VersusState;
uint8_t g_VersusSubState;
uint8_t g_VersusOverlayFade;
uint8_t g_VersusSelectFade;
uint32_t g_VersusCursor;
uint32_t g_VersusRow;
uint32_t g_VersusItemChosen;
uint32_t g_VersusChoiceMade;
BattleSetup g_VersusSetup;
uint8_t& g_VersusVariant = g_VersusSetup.Variant;
uint32_t g_VersusPanelAnimation;
CStage* g_VersusStage;
float g_VersusTimeLeft;
uint32_t g_VersusMenuOpen;
uint8_t g_VersusMenuOwner;
uint32_t g_VersusTimer;
CameraRig g_VersusCameras[2];
uint8_t g_VersusWinner = kNoWinner;

namespace {

CameraKey MakeKey(float distance, float pitch, float yaw, float x, float y, float z, int32_t upFollows, float time) {
  CameraKey k;
  k.Distance = distance;
  k.Pitch = pitch;
  k.Yaw = yaw;
  k.Offset = CVector3(x, y, z);
  k.UpFollows = upFollows;
  k.Time = time;
  return k;
}

}  // namespace

const CameraKey g_IntroCameraKeys[kIntroCameraKeyCount] = {
    MakeKey(14.0f, -30.0f, 35.0f, 1.0f, 3.0f, 0.5f, 0, 0.0f),
    MakeKey(12.0f, 20.0f, -62.0f, -0.2f, 3.5f, -1.5f, 0, 1.43f),
    MakeKey(21.9f, 8.0f, -175.0f, 0.2f, 4.8f, -14.2f, 0, 2.6f),
    MakeKey(21.9f, 8.0f, -175.0f, 0.2f, 4.8f, -14.2f, 0, 4.5f),
};

const float kBattleBgmLoopStarts[16] = {0.0f,   0.0f,   0.0f,   28.42f, 18.529f, 16.375f, 23.333f, 10.774f,
                                        17.327f, 18.346f, 21.167f, 15.223f, 38.228f, 7.59f, 15.46f, 17.078f};

float BattleBgmLoopStart(uint8_t musicId) { return musicId < 16 ? kBattleBgmLoopStarts[musicId] : 0.0f; }

namespace {
const uint8_t kBattleItems0[] = {kMenuResume, kMenuRematch, kMenuBackToSelect, kMenuLeave};
const uint8_t kBattleItems1[] = {kMenuResume, kMenuRetry, kMenuComputerLevel, kMenuBackToSelect, kMenuLeave};
const uint8_t kResultItems[] = {kMenuRematch, kMenuBackToSelect, kMenuLeave};
}  // namespace

int GetVersusMenuItems(uint8_t state, uint8_t variant, const uint8_t** items) {
  if (state == kVersusResult) {
    *items = kResultItems;
    return int(sizeof kResultItems);
  }
  if (variant == 1) {
    *items = kBattleItems1;
    return int(sizeof kBattleItems1);
  }
  *items = kBattleItems0;
  return int(sizeof kBattleItems0);
}
