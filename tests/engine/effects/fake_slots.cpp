// A fake resource table for the reader tests: names registered here resolve, others fail.
#include <cstdint>
#include <map>
#include <string>

#include "engine/mesh_slots.h"
#include "engine/texture_slots.h"
#include "services/sound.h"

std::map<std::string, int>& FakeSlots() {
  static std::map<std::string, int> slots;
  return slots;
}

static int Find(const char* name) {
  auto it = FakeSlots().find(name);
  return it == FakeSlots().end() ? -1 : it->second;
}

int16_t FindXMesh(const char* path) { return int16_t(Find(path)); }
int16_t FindTexture(const char* path) { return int16_t(Find(path)); }
int FindSoundByName(const char* name) { return Find(name); }
