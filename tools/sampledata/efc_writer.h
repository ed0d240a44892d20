// Writes .efc effect files in any version from 1.02 to 1.09: the sample data set and the
// tests build their effects with it. Fields a version does not store are left out.
#pragma once

#include <string>
#include <vector>

#include "engine/effectdef.h"

struct EfcElementSource {
  EffectElementRecord record;               // keyframes / frame records come from below
  std::vector<EffectKeyframe> keyframes;    // written when not empty (count from here)
  std::vector<EffectFrameRecord> frames;    // written for kind 2 with the frame-record flag
};

struct EfcSource {
  float version = 1.09f;
  std::vector<EfcElementSource> elements;
  std::vector<EffectCueRecord> cues;
};

// A zero-filled element with sensible defaults: kind 2 billboard, span 0..1, blend mode 1.
EfcElementSource MakeEfcElement(const char* name, float start, float end);
// A keyframe at time t, white, opaque, unit scale.
EffectKeyframe MakeEfcKeyframe(float t);
EffectCueRecord MakeEfcCue(const char* soundName, float start);

std::string WriteEfc(const EfcSource& src);
bool WriteEfcFile(const EfcSource& src, const std::string& posixPath);
