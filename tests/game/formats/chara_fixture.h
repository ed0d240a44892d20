// A character description with every section non-empty and a different count in each.
#pragma once

#include "tools/sampledata/chara_writer.h"

namespace formats_test {

inline sampledata::CharaDesc FullChara() {
  sampledata::CharaDesc d;
  d.Name = "Tester";
  d.BodyMeshFile = "Model\\Chara\\Tester.x";
  d.SubTrackCount = 2;
  d.RemapAnimationCount = 9;
  d.AimFrame = "r_ude02";
  d.SpinBone1 = "mune";
  d.SpinBone2 = "kosi";
  for (int t = 0; t < 7; ++t)
    for (int e = 0; e <= t; ++e) d.Variants[t].push_back("Texture\\V" + std::to_string(t) + "_" + std::to_string(e) + ".png");
  for (int i = 0; i < 3; ++i)
    d.HitSpheres.push_back({"bone" + std::to_string(i), 0.5f + i, uint8_t(i), {float(i), 1, 2}});
  for (int i = 0; i < 4; ++i) d.BonePoints.push_back({uint8_t(i + 1), {0.25f * i, 3, 4}});
  for (int i = 0; i < 5; ++i)
    d.Parts.push_back({"Model\\Part" + std::to_string(i) + ".x", uint8_t(i), {1, 2, float(i)}, {4, 5, 6}, {7, 8, 9}, i % 2});
  for (int i = 0; i < 6; ++i)
    d.RemoteUnits.push_back({"unit" + std::to_string(i), {1, 0, 0}, {0, float(i), 0}, 30.0f + i, 90, uint8_t(40 + i), 0.5f});
  for (int i = 0; i < 8; ++i)
    d.Sounds.push_back({"Sound\\S" + std::to_string(i) + ".wav", 1.5f + i, {uint8_t(i), uint8_t(i + 1), uint8_t(i + 2)}, uint8_t(i * 3)});
  for (int i = 0; i < 104; ++i) d.Motion[i] = uint8_t(i * 2 + 1);
  d.TrackRemap = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1}};
  d.KeyTracks[0] = {{{1, 0}, {2, 0.5f}}};
  d.KeyTracks[1] = {{{3, 0}}, {{4, 0}, {5, 1}, {6, 2}}};
  d.KeyTracks[2] = {{}, {{7, 0.25f}}, {{8, 0}, {9, 0.1f}, {10, 0.2f}, {11, 0.3f}}};
  return d;
}

}  // namespace formats_test
