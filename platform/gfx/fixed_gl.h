// platform/gfx internals: the fixed-function emulation programs. One general program reads
// every fixed-function choice from uniforms; the programs specialised per state have those
// choices compiled in, which a software rasteriser runs much faster, since it cannot fold a
// uniform into its generated code. Both are made from the same source, so they compute the
// same values. Nothing outside platform/gfx includes this.
#pragma once

#include <cstdint>

#include "platform/gfx/gl_internal.h"

namespace plat {
namespace gfx {

// What a fixed-function draw reads from the device.
struct FixedInputs {
  const uint32_t* rs;        // render states, kRsCount of them
  const uint32_t* tss0;      // texture stage 0 states
  const Matrix* world;
  const Matrix* view;
  const Matrix* proj;
  const Light* lights;       // kMaxLights
  const bool* lightOn;
  const Material* material;
  bool hasTexture;           // stage 0 has a texture
  uint32_t fvf;
  Viewport vp;
  bool flipped;              // drawing into a render target
};

// Groups of uniform values; the device says which group changed, and each program takes
// a group again only after such a change.
enum FixedGroup : uint32_t {
  kFixedTransforms, kFixedViewport, kFixedLights, kFixedMaterial, kFixedFog, kFixedFactor,
  kFixedGroupCount
};
void TouchFixedGroup(FixedGroup group);
void TouchAllFixedGroups();

// Builds the general program; false when it does not compile (the device cannot work).
bool CreateFixedPrograms();
void DestroyFixedPrograms();
// The program for the draw `in` describes, built on first use.
GLuint SelectFixedProgram(const FixedInputs& in);
// Sends what the selected program (bound by the caller) has not seen yet.
void UploadFixedUniforms(const FixedInputs& in);
// Tests: draw everything through the general program.
void SetFixedSpecialisation(bool on);
uint32_t FixedProgramCount();

}  // namespace gfx
}  // namespace plat
