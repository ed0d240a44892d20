// dmf scene models: the game's own text format for one indexed mesh in parts by material,
// bones and bone animations, attached objects placed along keyframed tracks (textures,
// .x meshes and .efc effects) and hit geometry, plus the device data that draws it.
//
// The reader fails only on a bad header or on more blocks than a list declared; anything
// else that does not match is skipped. A model file is outside input: counts taken from
// it never exceed what the text can hold, and the vertex indices of its faces are checked
// before they reach the device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math.h"

class CTextReader;
class CPackFile;

// Vertex format bits of the Vertex block.
enum : uint32_t {
  kDmfPosition = 0x001,
  kDmfNormal = 0x002,
  kDmfColour = 0x004,
  kDmfUV = 0x008,
  kDmfWeightMask = 0x070,
  kDmfIndices = 0x080,
  kDmfTangent = 0x100,
  kDmfExtra = 0x200,
};

struct DmfVertex {
  CVector3 position, normal, tangent;
  float colour[4];
  uint8_t boneIndices[4];
  float weights[4];
  float u, v;
  uint16_t o;
};

struct DmfFace {
  std::vector<int32_t> indices;
};

struct DmfMaterial {
  std::string name;
  float diffuse[4];
  float specular[4];
  float emissive[4];
  float power;
  int32_t blendMode;
  std::string textureName;
  std::string technique;
  std::vector<DmfFace> faces;
  std::vector<int32_t> extras;
};

struct DmfBoneWeight {
  float weight;
  int32_t vertex;
};

struct DmfGravityControl {
  std::vector<int32_t> points;
  std::vector<std::pair<int32_t, float>> pairs;
};

struct DmfBone {
  std::string name, parentName;
  uint32_t reserved;
  DmfBone* firstChild;
  DmfBone* nextSibling;
  CMatrix transform, offset;
  CVector3 translation, scale;
  CQuaternion rotation;
  uint8_t index;
  uint32_t ordinal;
  std::vector<DmfBoneWeight> weights;
  std::vector<DmfGravityControl> gravity;
};

struct DmfVectorKey {
  int32_t time;
  CVector3 value;
};
struct DmfQuaternionKey {
  int32_t time;
  CQuaternion value;
};

struct DmfAnimationBone {
  std::string boneName;
  DmfBone* bone;
  std::vector<DmfVectorKey> keysA;
  std::vector<DmfQuaternionKey> rotationKeys;
  std::vector<DmfVectorKey> keysB;
};

struct DmfAnimation {
  std::string name;
  std::vector<DmfAnimationBone> bones;
  uint32_t filled;  // animation bones filled by BONEKEYS so far
};

// One sampled or stored state of an attached object.
struct CPlacement {
  uint32_t time;
  CVector3 position, angles, scale;
  float colour[4];
};

struct DmfPlacement {
  CVector3 position, angles, scale;
  float colour[4];
  int32_t blendMode;
  int32_t viewSort;
  int32_t billboard;
  std::vector<CPlacement> keys;
};

struct DmfObjectList {
  std::string name;
  std::vector<DmfPlacement> placements;
};

struct DmfHitData {
  std::string name, boneName;
  uint8_t shapeType;
  CVector3 a, b;  // type 0: centre in a; types 1 and 2: the two points
  float radius;   // types 0 and 2
};

struct DmfHitSector {
  std::string name;
  std::vector<DmfFace> faces;
  std::vector<DmfHitData> hitData;
  CVector3 rangeMin, rangeMax;
};

struct DmfModelData {
  float version = 0;
  std::string name;
  std::string shader;
  uint32_t vertexFormat = 0;
  uint32_t vertexStride = 0;
  std::vector<DmfVertex> vertices;
  std::vector<DmfMaterial> materials;
  uint32_t materialsRead = 0;
  std::vector<DmfBone> bones;
  uint32_t bonesRead = 0;
  DmfBone* rootBone = nullptr;
  uint32_t animationCount = 0;
  int32_t animationListValue = 0;
  std::vector<DmfAnimation> animations;
  uint32_t animationsRead = 0;
  int32_t keyRate = 0;
  std::vector<DmfObjectList> objects;
  uint32_t objectsRead = 0;
  std::vector<CVector3> hitVertices;
  std::vector<DmfHitSector> hitSectors;
  std::vector<DmfHitData> hitData;
};

// Parses dmf text into `data` (cleared first). False for a bad header, a version above 0.1,
// or a Material, Bone, Animation or Object block beyond its list's declared count.
bool ParseDmf(const char* text, int size, DmfModelData* data);
// Samples a placement's keyframed track at key time t; false for null arguments.
bool SampleDmfTrack(const DmfPlacement* placement, float t, CPlacement* out);
