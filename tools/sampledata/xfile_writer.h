// Writers of .x model files for tests and the sample data set: any parsed model back out as
// text or binary, and builders for the models the game needs (boxes, a box arena with
// inward faces, a three-material box, rigged figures with named bones and animation sets).
#pragma once

#include <string>
#include <vector>

#include "platform/gfx/xfile.h"

namespace sampledata {

// The whole model as a .x file. AnimTicksPerSecond is written only when it is not 4800.
// With `declareTemplates`, the text starts with the declarations of the templates it uses,
// open ("[...]"), restricted ("[Material <uuid>]") and closed, as exporters write them.
std::string WriteXText(const plat::XFile& file, bool declareTemplates = false);
std::string WriteXBinary(const plat::XFile& file);

plat::XMaterial MakeXMaterial(float r, float g, float b, float a = 1,
                              const char* texture = nullptr);

struct BoxOptions {
  float half[3] = {1, 1, 1};
  bool inward = false;     // faces turned inside, for an arena wall
  bool bottom = true;      // the -y side; an arena wall leaves it out, the stage has a floor there
  bool normals = true;     // one normal per side, vertices split per side
  bool texcoords = true;
  // Side s (+x, -x, +y, -y, +z, -z) uses material s % count; none: no material list.
  std::vector<plat::XMaterial> materials;
};
// One mesh "Box" inside a frame "Box": 24 vertices (4 per side), 12 triangles (20 and 10
// without the bottom).
plat::XFile MakeBoxX(const BoxOptions& options);
// Red, green and blue sides with the given texture names (null: no texture).
plat::XFile MakeThreeMaterialBoxX(const char* tex0, const char* tex1, const char* tex2);

struct FigureBone {
  std::string name;
  int parent;            // index of an earlier bone, -1 for a child of the figure's root
  plat::xm::Vec3 offset;  // origin relative to the parent at rest
};
struct FigureAnimation {
  std::string name;
  float seconds;          // period
  float degrees;          // every bone turns about z from 0 to this at mid-period and back
};
// A humanoid of 15 bones with the names the game's models use: kosi (hips, 1 above the
// ground), mune (chest), atama (head), arms l_/r_ude01..03, legs l_/r_asi01..03.
std::vector<FigureBone> HumanoidFigureBones();

// A frame "Figure" holding the skinned mesh "FigureMesh" and the bone frames. Each bone
// owns a box of half-size `boxHalf` around its origin; the box's upper four corners are
// shared 0.6 / 0.4 with the bone's first child, so vertices blend two bones.
plat::XFile MakeRiggedFigureX(const std::vector<FigureBone>& bones,
                              const std::vector<FigureAnimation>& animations,
                              float boxHalf = 0.2f);

}  // namespace sampledata
