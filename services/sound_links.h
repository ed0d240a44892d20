// What the sound module takes from the engine core: the frame clock, the memory stream, the
// pack archive and the current camera.
#pragma once

#include <cstdint>
#include <string>

#include "engine/app.h"
#include "engine/math.h"
#include "engine/pack.h"
#include "engine/util.h"

// The bytes of a pack entry (found by exact name); false when missing or unreadable.
bool ReadSoundPackEntry(CPackFile* pack, const char* name, std::string* bytes);
// The eye of the current camera; false while there is none.
bool GetSoundCameraEye(CVector3* eye);
