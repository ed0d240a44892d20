// platform/gfx/xfile.h: our own reader of DirectX .x model files.
//
// Does: text ("txt ") and binary ("bin ") files with 32- or 64-bit floats, from a file or
// from memory; frames with their transformation matrices, meshes with normals, texture
// coordinates, materials (inline or by reference) and texture file names, the skin mesh
// header and skin weights, animation sets with rotation, scale, position and matrix keys
// and options, and the ticks per second (4800 when the file has none). Polygons are kept
// as written; the mesh layer triangulates them. Templates and data objects it does not
// know are skipped whole.
// Does not: read compressed files ("tzip", "bzip": refused), vertex colours, declaration
// data or vertex duplication indices. The reader bounds every count by the bytes that are
// left and every index by what it indexes: a bad file fails with a message, never reads
// outside the buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/xmath.h"

namespace plat {

struct XMaterial {
  float diffuse[4] = {0, 0, 0, 0};  // r, g, b, a
  float power = 0;
  float specular[3] = {0, 0, 0};
  float emissive[3] = {0, 0, 0};
  bool hasTexture = false;
  std::string texture;  // as written in the file
};

struct XSkinWeights {
  std::string bone;  // the frame the bone follows
  std::vector<uint32_t> vertices;
  std::vector<float> weights;
  xm::Mat offset = xm::Identity();
};

struct XMesh {
  std::string name;
  std::vector<xm::Vec3> positions;
  std::vector<std::vector<uint32_t>> faces;  // polygons of position indices
  // Normals are indexed per face corner; empty when the file has none.
  std::vector<xm::Vec3> normals;
  std::vector<std::vector<uint32_t>> normalFaces;
  std::vector<float> texcoords;  // u, v per position; empty when the file has none
  std::vector<XMaterial> materials;
  std::vector<uint32_t> faceMaterials;  // one per face; empty without a material list
  bool hasSkinHeader = false;
  uint16_t maxVertexInfluences = 0, maxFaceInfluences = 0, boneCount = 0;
  std::vector<XSkinWeights> skin;
};

struct XFrame {
  std::string name;
  xm::Mat transform = xm::Identity();
  std::vector<XMesh> meshes;
  std::vector<std::unique_ptr<XFrame>> children;
};

// Key types as the file numbers them.
enum XKeyType : uint32_t { kXKeyRotation = 0, kXKeyScale = 1, kXKeyPosition = 2, kXKeyMatrix = 4 };

struct XAnimationKey {
  uint32_t type = 0;
  std::vector<uint32_t> times;  // ticks
  // Values per key: rotation 4 (w, x, y, z as written), scale and position 3, matrix 16.
  std::vector<float> values;
};

struct XAnimation {
  std::string name;
  std::string frame;  // the frame it animates
  std::vector<XAnimationKey> keys;
  bool hasOptions = false;
  uint32_t openClosed = 1, positionQuality = 1;
};

struct XAnimationSet {
  std::string name;
  std::vector<XAnimation> animations;
};

struct XFile {
  uint32_t ticksPerSecond = 4800;
  // Top-level frames in file order; top-level meshes sit in an unnamed frame of their own.
  std::vector<std::unique_ptr<XFrame>> frames;
  std::vector<XAnimationSet> animationSets;
};

// Parses a whole .x file held in memory. On failure returns false and writes a short
// English reason (for the console and tests; the game shows its own text).
bool ParseXFile(const void* data, size_t size, XFile* out, std::string* error);
bool LoadXFile(const char* gamePath, XFile* out, std::string* error);

// Frame lookup by exact name, depth first in file order; null when absent.
XFrame* FindXFrame(XFile& file, const std::string& name);

}  // namespace plat
