// The sample fighter: a character definition and its models and voices, made up from a few
// parameters so that a whole roster of distinct characters can be generated. Every listed
// character stands, moves and attacks with it, and the fighter tests run on it.
//
// The body is a rigged humanoid with one animation set per entry 0-96 of the motion table
// (all of different lengths, so that each action can be told apart by its length), seven hit
// spheres (sphere 1 on the chest), a weapon part held in the right hand with the weapon
// trail along it, a three-hit ground combo, guard kind 1 by default.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/xfile.h"
#include "tools/sampledata/chara_writer.h"

namespace sampledata {

// How much larger the sample world is than a figure two units tall: fighters stand about
// 2 × kSampleWorldScale, and the stages and start points grow by the same factor.
constexpr float kSampleWorldScale = 4.0f;

struct SampleFighterOptions {
  std::string name = "Sample";
  // Game paths as the definition names them (the loader reads them from a pack or loose).
  std::string bodyMeshFile = "Chara\\Sample\\Body.x";
  std::string partPrefix = "Chara\\Sample\\Weapon";  // + index + ".x"
  std::string soundPrefix = "Chara\\Sample\\Voice";  // + two digits + ".wav"
  uint8_t portraitIndex = 0;
  uint8_t selectIndex = 0;
  // Body and weapon colours, r, g, b in 0..1.
  std::array<float, 3> bodyColour{0.3f, 0.4f, 0.8f};
  std::array<float, 3> weaponColour{0.8f, 0.8f, 0.2f};
  float scale = kSampleWorldScale;  // the whole figure: about 2 × scale tall
  float build = 1.0f;  // thickness of the limbs
  uint8_t weaponParts = 1;  // 0-3 weapon parts; part 0 is held at battle start
  uint8_t weightClass = 0;
  uint8_t guardKind = 1;
  uint8_t sphereCount = 7;  // 2-7
  uint8_t voiceCount = 17;
  int16_t maxLife = 600;
  uint8_t slot0Move = 0;  // move id of normal slot 0; 0xFF leaves the slot empty
  // Animation entries 93 and 94 (the intro) get sets of their own; else they play set 0.
  bool introMotions = true;
  // Part 0 is a skinned mesh with five animations (at rest, venting, loading, two more).
  bool skinnedWeapon = false;
  // One remote unit hung on each of these frames of the body (none by default).
  std::vector<std::string> remoteUnitFrames;
};

struct SampleFighter {
  CharaDesc definition;
  plat::XFile body;                // written to definition.BodyMeshFile
  std::vector<plat::XFile> parts;  // written to definition.Parts[i].MeshFile
  std::vector<std::string> voices;  // WAV bytes, written to definition.Sounds[i].FileName
};

// The motion entries the fighter plays, each with its own animation set.
const std::vector<uint8_t>& SampleFighterMotionEntries();
// The length in seconds of the set that motion entry e plays (distinct for every entry).
float SampleFighterAnimationSeconds(uint8_t entry);

SampleFighter MakeSampleFighter(const SampleFighterOptions& options);

// Every file of the fighter as (game path, bytes): the definition under definitionPath, the
// body and part models (.x text) and the voices. The caller stores them loose or in a pack.
std::vector<std::pair<std::string, std::string>> SampleFighterFiles(const SampleFighter& fighter,
                                                                    const std::string& definitionPath);

}  // namespace sampledata
