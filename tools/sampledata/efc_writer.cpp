#include "tools/sampledata/efc_writer.h"

#include <cstdio>
#include <cstring>

namespace {

void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
}
void PutF(std::string& b, size_t at, float f) {
  uint32_t u;
  memcpy(&u, &f, 4);
  Put32(b, at, u);
}
void PutV(std::string& b, size_t at, const CVector3& v) {
  PutF(b, at, v.x);
  PutF(b, at + 4, v.y);
  PutF(b, at + 8, v.z);
}
void PutName(std::string& b, size_t at, const char* name) {
  size_t n = strnlen(name, kEfcNameSize - 1);
  memcpy(&b[at], name, n);
}

}  // namespace

EfcElementSource MakeEfcElement(const char* name, float start, float end) {
  EfcElementSource e;
  e.record = EffectElementRecord{};
  strncpy(e.record.name, name ? name : "", kEfcNameSize - 1);
  e.record.kind = kEfcKindTexture;
  e.record.billboard = 1;
  e.record.blendMode = 1;
  e.record.startTime = start;
  e.record.endTime = end;
  return e;
}

EffectKeyframe MakeEfcKeyframe(float t) {
  EffectKeyframe k{};
  k.time = t;
  k.scale = CVector3(1, 1, 1);
  k.alpha = k.red = k.green = k.blue = 255;
  for (int i = 0; i < 8; ++i) k.subsetMap[i] = uint8_t(i);
  return k;
}

EffectCueRecord MakeEfcCue(const char* soundName, float start) {
  EffectCueRecord c;
  memset(&c, 0, sizeof c);
  strncpy(c.name, soundName ? soundName : "", kEfcNameSize - 1);
  c.startTime = start;
  return c;
}

std::string WriteEfc(const EfcSource& src) {
  const float v = src.version;
  std::string out(6, '\0');
  PutF(out, 0, v);
  out[4] = char(src.elements.size());
  out[5] = char(src.cues.size());
  for (const EfcElementSource& es : src.elements) {
    const EffectElementRecord& e = es.record;
    std::string b(kEfcElementSizeMax, '\0');
    PutName(b, 0, e.name);
    b[261] = char(e.kind);
    b[262] = char(e.flags);
    Put32(b, 264, e.depthSorted);
    Put32(b, 268, e.billboard);
    Put32(b, 272, e.blendMode);
    PutF(b, 276, e.startTime);
    PutF(b, 280, e.endTime);
    PutF(b, 284, e.sortRadius);
    PutV(b, 288, e.sortCentre);
    Put32(b, 300, uint32_t(es.keyframes.size()));
    Put32(b, 308, e.particles);
    b[312] = char(e.particleCount);
    b[313] = char(e.particleCount >> 8);
    PutF(b, 316, e.minParticleSpeed);
    PutF(b, 320, e.maxParticleSpeed);
    Put32(b, 324, e.planar);
    b[328] = char(e.particleMotion);
    PutF(b, 332, e.speedScale);
    PutF(b, 336, e.spinRate);
    PutF(b, 340, e.gravity);
    Put32(b, 344, e.frameRecords);
    b[348] = char(es.frames.size());
    b[356] = char(e.segmentCount);
    PutF(b, 360, e.trailScale);
    PutF(b, 364, e.trailAlpha);
    PutF(b, 368, e.trailInterval);
    PutV(b, 372, e.pathEnd);
    PutV(b, 384, e.pathJitter);
    PutF(b, 396, e.curveAngle);
    PutV(b, 400, e.curveControl);
    b[412] = char(e.ribbonCount);
    b[413] = char(e.pathShape);
    b[416] = char(e.resourceSlot);
    b[417] = char(uint16_t(e.resourceSlot) >> 8);
    out += b.substr(0, EfcElementSize(v));
  }
  for (const EffectCueRecord& c : src.cues) {
    std::string b(kEfcCueSizeMax, '\0');
    PutName(b, 0, c.name);
    PutF(b, 264, c.startTime);
    Put32(b, 268, c.playFlags);
    PutF(b, 272, c.stopTime);
    Put32(b, 276, uint32_t(c.fadeStartVolume));
    Put32(b, 280, uint32_t(c.fade));
    Put32(b, 284, uint32_t(c.volume));
    b[288] = char(c.soundSlot);
    b[289] = char(c.soundSlot >> 8);
    out += b.substr(0, EfcCueSize(v));
  }
  for (const EfcElementSource& es : src.elements) {
    for (const EffectKeyframe& k : es.keyframes) {
      std::string b(kEfcKeyframeSizeMax, '\0');
      PutF(b, 0, k.time);
      PutV(b, 4, k.position);
      PutV(b, 16, k.rotation);
      PutV(b, 28, k.scale);
      b[40] = char(k.alpha);
      b[41] = char(k.red);
      b[42] = char(k.green);
      b[43] = char(k.blue);
      memcpy(&b[44], k.subsetMap, 8);
      PutF(b, 52, k.texOffsetU);
      PutF(b, 56, k.texOffsetV);
      out += b.substr(0, EfcKeyframeSize(v));
    }
  }
  for (const EfcElementSource& es : src.elements) {
    if (es.record.kind != kEfcKindTexture || !es.record.frameRecords) continue;
    for (const EffectFrameRecord& r : es.frames) {
      std::string b(kEfcFrameRecordSize, '\0');
      Put32(b, 0, uint32_t(r.left));
      Put32(b, 4, uint32_t(r.top));
      Put32(b, 8, uint32_t(r.right));
      Put32(b, 12, uint32_t(r.bottom));
      out += b;
    }
  }
  return out;
}

bool WriteEfcFile(const EfcSource& src, const std::string& posixPath) {
  std::string bytes = WriteEfc(src);
  FILE* f = fopen(posixPath.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}
