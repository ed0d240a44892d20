// A fake resource table for the reader tests: names registered here resolve, others fail.
#include <map>
#include <string>

std::map<std::string, int>& FakeSlots() {
  static std::map<std::string, int> slots;
  return slots;
}

static int Find(const char* name) {
  auto it = FakeSlots().find(name);
  return it == FakeSlots().end() ? -1 : it->second;
}

int FindXMesh(const char* path) { return Find(path); }
int FindTexture(const char* path) { return Find(path); }
int FindSoundByName(const char* name) { return Find(name); }
