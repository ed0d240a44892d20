// The shot list: spawning with serials, the walks of the battle pass and the small queries
// of the computer player and the HUD.
#include <new>

#include "game/battle/shot.h"
#include "game/fighter/chara.h"

// Serials run 0..32766: 32767 is never given, so a peer's 16-bit field never holds it for
// a local shot.
constexpr uint16_t kSerialWrap = 32767;

// Weak, so that a fighter test can record the spawns its moves ask for over it.
__attribute__((weak)) CShot* SpawnShot(const CVector3* position, const CVector3* direction, float power, uint8_t id,
                 CChara* owner, CChara* target, int16_t serial) {
  // The id may come from a peer's message: refuse it before anything is made.
  if (id >= kShotTypeCount || !g_ShotListHead || !g_ShotListTail) return nullptr;
  CShot* shot = new (std::nothrow) CShot();
  if (!shot) return nullptr;
  if (serial == -1) {
    if (!shot->InitFromType(position, direction, power, id, owner, target, g_NextShotSerial)) {
      delete shot;
      return nullptr;
    }
    if (++g_NextShotSerial >= kSerialWrap) g_NextShotSerial = 0;
  } else if (!shot->InitFromType(position, direction, power, id, owner, target, uint16_t(serial))) {
    delete shot;
    return nullptr;
  }
  CShot* last = g_ShotListTail->GetPrev();
  shot->SetPrev(last);
  shot->SetNext(g_ShotListTail);
  last->SetNext(shot);
  g_ShotListTail->SetPrev(shot);
  return shot;
}

CShot* SpawnFollowUpShot(const CVector3* position, float power, uint8_t id, CChara* owner, CChara* target) {
  return SpawnShot(position, nullptr, power, id, owner, target, -1);
}

void ClearShots() {
  if (!g_ShotListHead || !g_ShotListTail) return;
  for (CShot* s = g_ShotListHead->GetNext(); s && s->GetNext();) {
    CShot* next = s->GetNext();
    s->Destroy();
    s = next;
  }
  g_NextShotSerial = 0;
}

// The walks: the next shot is read before the current one is handled, so the current one may
// destroy itself; the tail sentinel (Next null) ends the walk and is never handled.
template <typename F>
static void ForEachShot(F handle) {
  if (!g_ShotListHead) return;
  for (CShot* s = g_ShotListHead->GetNext(); s && s->GetNext();) {
    CShot* next = s->GetNext();
    handle(s);
    s = next;
  }
}

CShot* FindShotBySerial(int16_t serial) {
  if (!g_ShotListHead || !g_ShotListTail) return nullptr;
  for (CShot* s = g_ShotListHead->GetNext(); s && s->GetNext(); s = s->GetNext())
    if (s->GetSerial() == uint16_t(serial)) return s;
  return nullptr;
}

CShot* FindIncomingShot(CChara* chara, float margin) {
  if (!g_ShotListHead || !chara) return nullptr;
  CVector3 centre;
  chara->GetCenter(&centre);
  for (CShot* s = g_ShotListHead->GetNext(); s && s->GetNext(); s = s->GetNext()) {
    if (s->Target != chara) continue;
    CVector3 to = centre - s->Position;
    if (to.Length() > margin + s->Type.Radius) continue;
    if (s->Step.Dot(&to) > 0.0f) return s;
  }
  return nullptr;
}

bool CShot::IsApproaching(CChara* chara) const {
  if (Type.HitType == 15 || !chara || chara == Owner) return false;
  CVector3 centre;
  chara->GetCenter(&centre);
  CVector3 to = centre - Position;
  return Step.Dot(&to) > 0.0f;
}

void ForgetShotChara(CChara* chara) {
  if (!chara) return;
  ForEachShot([chara](CShot* s) {
    if (s->Owner == chara) s->Owner = nullptr;
    if (s->Target == chara) s->Target = nullptr;
  });
}

uint8_t GetShotTypeOf(const CShot* shot) { return shot ? shot->Type.Id : 255; }

void UpdateShots() {
  ForEachShot([](CShot* s) { s->Update(); });
}

void ApplyShotsToCharaMotion(CChara* chara) {
  if (!chara || !chara->IsVulnerable()) return;
  ForEachShot([chara](CShot* s) { s->ApplyToCharaMotion(chara); });
}

bool TestShotsAgainstChara(CChara* chara) {
  if (!chara || !chara->IsVulnerable()) return false;
  bool any = false;
  ForEachShot([chara, &any](CShot* s) { any |= s->HitChara(chara); });
  return any;
}

bool TestOwnShotsAgainstChara(CChara* chara) {
  bool any = false;
  ForEachShot([chara, &any](CShot* s) {
    if (s->Target != chara) return;
    uint8_t id = s->Type.Id;
    if (id == 82 || id == 83 || id == 84 || id == 96 || id == 97) any |= s->TestHitChara(chara, 1);
  });
  return any;
}

void TestShotsAgainstStage(CStage* stage) {
  ForEachShot([stage](CShot* s) { s->HitStage(stage); });
}

void WalkShotPairs(bool host, int (*pair)(CShot* a, CShot* b, bool host)) {
  if (!g_ShotListHead) return;
  for (CShot* a = g_ShotListHead->GetNext(); a && a->GetNext();) {
    CShot* nextA = a->GetNext();
    for (CShot* b = nextA; b && b->GetNext();) {
      CShot* nextB = b->GetNext();
      int bits = pair(a, b, host);
      // The outer walk must not step onto a shot this pair has just freed.
      if ((bits & 4) && b == nextA) nextA = nextB;
      if (bits & 2) break;
      b = nextB;
    }
    a = nextA;
  }
}

void TestShotsAgainstShots(bool host) {
  WalkShotPairs(host, [](CShot* a, CShot* b, bool h) { return a->HitShot(b, h); });
}
