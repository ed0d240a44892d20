// What the fighter calls of its sibling modules: the network echo senders and the shot
// accessor.
#pragma once

#include <cstdint>

class CChara;
class CShot;
class CVector3;
struct RemoteUnit;

// The network echo senders (Broadcast*) are declared with the other senders.
#include "game/versus/net_senders.h"

// ---- shots ----
// The shot type id of a live shot; 255 while the shot module is not there.
uint8_t GetShotTypeOf(const CShot* shot);
