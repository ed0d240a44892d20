// Meshes of the data set: coloured boxes of many proportions for the effects and shots, the
// arena wall turned inwards, and rigged figures for the two skinned meshes.
#include <string>

#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/xfile_writer.h"

namespace sampledata {

std::string MeshForEntry(const std::string& name) {
  BoxOptions box;
  uint32_t h = NameHash(name);
  if (name == "Model\\Stage\\StageWall.x") {
    // The walls and the ceiling only: a bottom would lie in the stage's floor and fight it.
    box.inward = true;
    box.bottom = false;
    box.materials.push_back(MakeXMaterial(0.3f, 0.6f, 1.0f, 0.5f));
    return WriteXText(MakeBoxX(box));
  }
  // Beams stretch their mesh from the root along local -z by their length: a unit bar.
  const bool beam = name.rfind("Model\\Shot\\", 0) == 0 && name.find("beem") != std::string::npos;
  if (beam) {
    box.half[0] = box.half[1] = 0.5f, box.half[2] = 0.5f;
    box.materials.push_back(MakeXMaterial(0.5f + float(h % 5) * 0.1f, 1.0f, 0.5f + float((h >> 3) % 5) * 0.1f, 0.8f));
    plat::XFile x = MakeBoxX(box);
    for (auto& frame : x.frames)
      for (auto& mesh : frame->meshes)
        for (auto& p : mesh.positions) p.z -= 0.5f;
    return WriteXText(x);
  }
  box.half[0] = 0.3f + float(h % 8) * 0.1f;
  box.half[1] = 0.3f + float((h >> 3) % 8) * 0.1f;
  box.half[2] = 0.3f + float((h >> 6) % 8) * 0.25f;
  float r = 0.4f + float((h >> 9) % 7) * 0.1f, g = 0.4f + float((h >> 12) % 7) * 0.1f,
        b = 0.4f + float((h >> 15) % 7) * 0.1f;
  box.materials.push_back(MakeXMaterial(r, g, b, 1.0f));
  box.materials.push_back(MakeXMaterial(r * 0.6f, g * 0.6f, b * 0.6f, 1.0f));
  return WriteXText(MakeBoxX(box));
}

std::string SkinMeshForEntry(const std::string& name, int sets) {
  uint32_t h = NameHash(name);
  std::vector<FigureAnimation> anims = {
      {"wait", 1.2f, 8.0f},
      {"move", 0.8f, 30.0f + float(h % 20)},
      {"attack", 0.6f, 60.0f},
      {"rise", 1.5f, 45.0f},
      {"stomp", 0.9f, 20.0f},
  };
  anims.resize(size_t(sets < 1 ? 1 : sets > 5 ? 5 : sets));
  return WriteXText(MakeRiggedFigureX(HumanoidFigureBones(), anims, 0.2f + float(h % 3) * 0.05f));
}

}  // namespace sampledata
