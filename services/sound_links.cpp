/*
 * Connects the sound module to the engine core. It copies a pack entry's bytes into a string and
 * reads the current camera's eye, but only when the camera header is part of the build.
 */
#include "services/sound_links.h"

#include <cstdlib>

// The camera module joins the distance attenuation once it is part of the build.
#if __has_include("engine/camera.h")
#include "engine/camera.h"
#define VORN_SOUND_HAVE_CAMERA 1
#endif

bool ReadSoundPackEntry(CPackFile* pack, const char* name, std::string* bytes) {
  if (!pack || !name) return false;
  const PackEntry* entry = pack->FindEntry(name);
  if (!entry) return false;
  uint8_t* data = pack->ReadEntry(entry);
  if (!data) return false;
  bytes->assign(reinterpret_cast<const char*>(data), entry->size);
  // The bytes were copied into the string, so the buffer ReadEntry returned is freed at once.
  std::free(data);
  return true;
}

bool GetSoundCameraEye(CVector3* eye) {
#ifdef VORN_SOUND_HAVE_CAMERA
  const CCamera* c = GetCurrentCamera();
  if (!c) return false;
  *eye = c->eye;
  return true;
#else
  (void)eye;
  return false;
#endif
}
