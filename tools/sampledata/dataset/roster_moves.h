// What each entry of the sample roster carries: the character it is, its move slots, voices,
// bone points, hit spheres and their attack groups, remote units, forms and companions. The
// data set's writer builds every character file from this table and the data check reads the
// written files back against it, so the two cannot drift apart.
//
// Lengths (sphere radii and offsets, bone point offsets) are given for a figure two units
// tall; the writer multiplies them by RosterFigureScale (entry). Reaches are world units.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/sampledata/sample_fighter.h"

namespace sampledata {

constexpr int kRosterEntryCount = 17;
constexpr uint8_t kRosterNone = 255;  // no form, no shooting part

struct RosterSlot {
  uint8_t moveId = 0xFF;  // empty
  uint8_t chargeKind = 0;
  uint8_t variant = 0;
  float chargeRate = 0;  // charge units per second (full at 1)
  float reach = 0;
  int16_t durability = 0;  // the magic wall's, on super slots
};

struct RosterSphere {
  const char* frame;
  float radius;
  uint8_t group;  // 0: a body sphere that can be hit; else a mask of attack groups
  std::array<float, 3> offset;
};

struct RosterBonePoint {
  uint8_t bone;  // bone number of the sample humanoid
  std::array<float, 3> offset;
};

struct RosterUnit {
  const char* frame;  // a frame of the body
  std::array<float, 3> facingOffset;  // degrees
  uint8_t shotType;
};

struct RosterEntryMoves {
  uint8_t entry = 0;
  const char* character = "";
  uint8_t portraitIndex = 0;  // the character's number; forms share it
  bool selectable = true;     // false for forms and summoned-only entries
  uint8_t weightClass = 0;
  float size = 1.0f;   // figure height / 2 before the world scale
  float build = 1.0f;  // limb thickness
  std::array<RosterSlot, 3> normal{};
  std::array<RosterSlot, 2> super{};
  uint8_t voiceCount = 42;
  std::vector<RosterBonePoint> bonePoints;
  std::vector<RosterSphere> spheres;    // 13
  std::vector<uint8_t> meleeMasks;      // the sphere masks its moves arm
  std::vector<RosterUnit> units;
  uint8_t baseForm = kRosterNone, awakenedForm = kRosterNone;
  std::vector<uint8_t> loadsWith;  // entries the game loads together with this one
  std::vector<uint8_t> becomes;    // entries its moves summon or change it into
  int16_t afterImageEffect = -1;
  // What another character's move may read of it as a captive.
  uint8_t shotStyle = 0;       // VolleyKind
  uint8_t shotType = 0;        // its +1 and +2 exist too
  uint8_t shotPart = kRosterNone;
  float releaseMargin = 0.1f;  // VolleyInterval2
  uint8_t guardKind = 1;
  int16_t guardEffect = 14, guardEffect2 = -1;
  uint8_t variantTable5 = 0;  // entries of texture-variant table 5 (costume hats)
  bool introMotions = false;  // animation entries 93 and 94 have sets
};

// The entry's fighter as the data set writes it: the builder's options varied by the entry
// (look, size, build, weapon parts, life), then what the table says it carries.
SampleFighterOptions RosterFighterOptions(int entry);
void ApplyRosterEntry(int entry, const SampleFighterOptions& options, CharaDesc* definition);
SampleFighter MakeRosterFighter(int entry);

// All 17 entries, indexed by entry number.
const std::vector<RosterEntryMoves>& RosterMoves();
const RosterEntryMoves& RosterMovesOf(int entry);  // entry clamped into 0..16
// Height / 2 of the entry's figure in world units.
float RosterFigureScale(int entry);

// The slot holding move `moveId` as 0-2 normal, 3-4 super; -1 when the entry has none.
int RosterSlotOf(const RosterEntryMoves& e, uint8_t moveId);

// The moves whose slots charge while their button is held.
bool IsChargeableMove(uint8_t moveId);
// The guarding moves: their slots carry variant 2 or 3.
bool IsGuardingMove(uint8_t moveId);

}  // namespace sampledata
