// Effect definitions: one loaded .efc file (elements with keyframes, particles, trails and
// ribbon paths, plus sound cues), and the keyframe sampling every instance uses.
//
// Files of versions 1.02 to 1.09 are read field by field into zero-filled records, so
// fields a version does not store read as 0. A file is outside input: counts and names
// taken from it are bounded before use (see the reader).
#pragma once

#include <cstdint>

#include "engine/math.h"

class CPackFile;
class CEffectInstance;
struct MemoryStream;

// Stored sizes of each record by version; the in-memory records hold every field.
constexpr int kEfcElementSizeMax = 420;
constexpr int kEfcCueSizeMax = 292;
constexpr int kEfcKeyframeSizeMax = 60;
constexpr int kEfcFrameRecordSize = 16;
constexpr int kEfcNameSize = 260;
// Bytes each record takes in a file of version v.
int EfcElementSize(float v);
int EfcCueSize(float v);
int EfcKeyframeSize(float v);
// The shared ribbon buffers hold six ribbons of 100 vertices; a path of n segments
// writes n + 2 vertex pairs at its end, so 48 is the most a ribbon can have.
constexpr int kEfcMaxRibbons = 6;
constexpr int kEfcMaxRibbonSegments = 48;

// Element kinds.
enum : uint8_t { kEfcKindMesh = 1, kEfcKindTexture = 2 };
// Element flag bits.
enum : uint8_t {
  kEfcKeyPosition = 0x01,
  kEfcKeyRotation = 0x02,
  kEfcKeyScale = 0x04,
  kEfcKeyAlpha = 0x08,
  kEfcKeyColour = 0x10,
  kEfcTrail = 0x40,
  kEfcRibbonPath = 0x80,
};
// Particle motion bits.
enum : uint8_t {
  kEfcContractX = 0x01, kEfcContractY = 0x02, kEfcContractZ = 0x04,
  kEfcExpandX = 0x08, kEfcExpandY = 0x10, kEfcExpandZ = 0x20,
  kEfcSpin = 0x40, kEfcFaceOutward = 0x80,
};

struct EffectKeyframe {
  float time;
  CVector3 position;
  CVector3 rotation;  // degrees
  CVector3 scale;
  uint8_t alpha, red, green, blue;
  uint8_t subsetMap[8];
  float texOffsetU, texOffsetV;
};

struct EffectFrameRecord {
  int32_t left, top, right, bottom;
};

struct EffectElementRecord {
  char name[kEfcNameSize];
  uint8_t kind;
  uint8_t flags;
  uint32_t depthSorted;
  uint32_t billboard;
  uint32_t blendMode;
  float startTime;
  float endTime;
  float sortRadius;
  CVector3 sortCentre;
  uint32_t keyframeCount;
  EffectKeyframe* keyframes;
  uint32_t particles;
  uint16_t particleCount;
  float minParticleSpeed;
  float maxParticleSpeed;
  uint32_t planar;
  uint8_t particleMotion;
  float speedScale;
  float spinRate;
  float gravity;
  uint32_t frameRecords;
  uint8_t frameRecordCount;
  EffectFrameRecord* frameRecordArray;
  uint8_t segmentCount;
  float trailScale;
  float trailAlpha;
  float trailInterval;
  CVector3 pathEnd;
  CVector3 pathJitter;
  float curveAngle;
  CVector3 curveControl;
  uint8_t ribbonCount;
  uint8_t pathShape;
  int16_t resourceSlot;
};

struct EffectCueRecord {
  char name[kEfcNameSize];
  float startTime;
  uint32_t playFlags;  // 1 = looping
  float stopTime;
  int32_t fadeStartVolume;
  int32_t fade;
  int32_t volume;
  uint16_t soundSlot;
};

// The state of one element at one time: a keyframe without its time.
struct EffectSample {
  CVector3 position;
  CVector3 rotation;
  CVector3 scale;
  uint8_t alpha, red, green, blue;
  uint8_t subsetMap[8];
  float texOffsetU, texOffsetV;
};

class CEffectDefinition {
 public:
  char path[kEfcNameSize];
  float version;
  uint8_t elementCount;
  EffectElementRecord* elements;
  uint8_t cueCount;
  EffectCueRecord* cues;

  CEffectDefinition();
  ~CEffectDefinition();
  CEffectDefinition(const CEffectDefinition&) = delete;
  CEffectDefinition& operator=(const CEffectDefinition&) = delete;

  bool ReadFile(const char* filePath, bool resolve, const char* prefix);
  bool ReadMemory(const char* entryName, bool resolve, const char* prefix, CPackFile* pack);
  // Parses an .efc image; `name` becomes the path on success.
  bool ReadStream(MemoryStream* stream, const char* name, bool resolve, const char* prefix);

  void SetElementCount(uint8_t n);
  void SetCueCount(uint8_t n);
  bool ResolveAll(bool resolve, const char* prefix, char* message, uint8_t* failedIndex);

  CEffectInstance* CreateInstance(const CVector3* position, const CVector3* direction,
                                  uint32_t autoRemove);
};

void SetFrameRecordCount(uint8_t n, EffectElementRecord* element);
bool AddKeyframe(float time, EffectElementRecord* element);
// Samples an element at time t into out; false outside the keyed span. An element
// without keyframes samples as all zero (alpha 0, so it draws nothing).
bool SampleEffectElement(const EffectElementRecord* element, float t, EffectSample* out);
