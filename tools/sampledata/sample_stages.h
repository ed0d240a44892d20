// The arenas of the sample data set: each stage's description for the stage file writer and
// the model, texture and effect files it names, built with the .x, dmf, efc and picture
// writers. Between them they show everything a stage can do: .x stages with a collision
// model of floor and inward walls, dmf scenes, a second model under the shader fog, objects
// of every kind (a textured quad, a mesh with a scrolling texture, a spinning mesh, an
// effect emitter, the sun with its flare, a preloaded obstacle mesh) and a sun that the
// title camera sees when it faces +z.
//
// Sizes follow the fighters (about 2 × kSampleWorldScale tall): each arena is its theme
// grown by the world scale, and further where its narrower half-extent would fall below 300
// (the placed-shot scatter needs the room); the last, the largest, holds the mission crowd's
// circle of radius 450 with room to spare. The floor at -hy, the camera's eye height 0 above
// the floor's middle in the title.
#pragma once

#include <string>
#include <vector>

#include "tools/sampledata/pack_writer.h"
#include "tools/sampledata/stage_writer.h"

namespace sampledata {

struct SampleStage {
  std::string Name;               // "Stage00" ...: a name for the stage file
  StageDesc Desc;                 // the stage file's contents (WriteStageFile)
  std::vector<PackSource> Files;  // what it loads, under the names it uses
};

// The number of sample stages (the stage list needs at least 11).
constexpr int kSampleStageCount = 11;

// Stage 0 is the showcase: a .x arena with collision walls, a fogged second model and one
// object of every kind (the largest stage, for benchmarks). Stage 1 is a dmf scene. The
// others vary size, colours, fog, light and objects, some of them dmf scenes.
SampleStage MakeSampleStage(int index);
std::vector<SampleStage> SampleStages();

// Files outside the stage packs that the stages rely on: the obstacle mesh is the preloaded
// mesh slot 12 (its object finds it loaded and reuses the slot), and the emitters' effect
// names the preloaded effect texture below.
extern const char* const kSampleStageObstacleMesh;   // "Model\Stage\Stage_Obstacle_01.x"
extern const char* const kSampleStageEffectTexture;  // "Effect\Efc_smoke_01.dds"

// Appends a stage's files to a pack's entries, skipping names already there (stages that
// share a pack share their common files, which have the same bytes).
void AddSampleStageFiles(const SampleStage& stage, std::vector<PackSource>* entries);

}  // namespace sampledata
