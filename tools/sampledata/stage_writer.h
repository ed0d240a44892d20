// Writes stage files from a readable description: the model paths, the objects and the
// tail (arena box, fog, light, spawn points). 1672 + 324 n bytes, little-endian; the
// run-time fields are written as zeros.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sampledata {

struct StageObjectDesc {
  std::string Path;
  uint8_t Kind = 0;  // 0 quad, 1 mesh, 2 effect emitter, 3 sun, 4 spinning mesh
  std::array<float, 3> Position{}, Rotation{};
  uint32_t BlendMode = 1;
  uint32_t Colour = 0xFFFFFFFF;
  std::array<float, 2> ScrollSpeed{};
  float Period = 1;
  uint32_t Visible = 1;
};

struct StageDesc {
  std::string MainModelPath;       // "....dmf" makes a dmf stage
  std::string CollisionModelPath;
  std::string SecondModelPath;     // empty: none
  uint32_t CollisionFlag = 0;
  std::vector<StageObjectDesc> Objects;  // at most 255
  std::array<float, 3> HalfExtents{1000, 400, 1000};
  uint32_t FogColour = 0xFF808080;
  float FogStart = 500, FogEnd = 3000;
  float ShaderFogStart = -1, ShaderFogEnd = 0;  // negative start: shader fog off
  std::array<float, 3> LightDirection{0, -1, 1};
  uint32_t LightDiffuse = 0xFFFFFFFF, LightSpecular = 0xFF000000, LightAmbient = 0xFF404040;
  std::array<std::array<float, 3>, 32> SpawnPositions{};
  std::array<std::array<float, 3>, 32> SpawnRotations{};  // pitch, yaw, roll in degrees
};

constexpr size_t kStageFileFixedSize = 1672;
constexpr size_t kStageFileObjectSize = 324;
// Offset of the tail in a file with n objects.
inline size_t StageTailOffset(size_t n) { return 836 + kStageFileObjectSize * n; }

std::string WriteStageFile(const StageDesc& desc);

}  // namespace sampledata
