// STAND-IN of the start-up branch: the shot list's ClearShots, until the shots branch lands.
#include "game/battle/shot.h"

void ClearShots() {
  if (!g_ShotListHead || !g_ShotListTail) return;
  for (CShot* s = g_ShotListHead->GetNext(); s && s != g_ShotListTail;) {
    CShot* next = s->GetNext();
    delete s;
    s = next;
  }
  g_ShotListHead->SetNext(g_ShotListTail);
  g_ShotListTail->SetPrev(g_ShotListHead);
  g_NextShotSerial = 0;
}
