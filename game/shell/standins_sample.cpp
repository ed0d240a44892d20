// STAND-IN (branch sample): the start-up's pack set, loader lock and loading-screen end, only
// until the start-up module lands; remove this file when merging it.
#include <mutex>

#include "engine/pack.h"
#include "game/shell/preload.h"

namespace {
CPackFile g_StandinPacks[kPackFileCount];
std::recursive_mutex g_StandinLock;
}  // namespace

bool OpenPackFiles() {
  for (int i = 0; i < kPackFileCount; ++i)
    if (!g_StandinPacks[i].Open(kPackFileNames[i])) return false;
  return true;
}

CPackFile* GetPackFiles() { return g_StandinPacks; }
void LockLoader() { g_StandinLock.lock(); }
void UnlockLoader() { g_StandinLock.unlock(); }
void EndLoadingScreen() { g_StandinLock.unlock(); }
