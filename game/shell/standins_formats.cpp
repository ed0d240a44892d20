// STAND-IN (branch formats): the pack set belongs to the start-up code; this copy lets the
// unity tables build and be tested until it lands. Remove at merge.

#include "engine/pack.h"

CPackFile* GetPackFiles() {
  static CPackFile packs[10];
  return packs;
}
