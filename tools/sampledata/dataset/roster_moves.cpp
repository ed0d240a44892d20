#include "tools/sampledata/dataset/roster_moves.h"

#include <algorithm>
#include <cmath>

namespace sampledata {

namespace {

// Bone numbers of the sample humanoid.
constexpr uint8_t kChest = 1, kHead = 2, kLeftHand = 5, kRightHand = 8;

const uint8_t kChargeable[] = {0,  1,  2,  6,  7,  10, 11, 12, 15, 16, 17, 21, 25, 26, 31,
                               32, 36, 37, 46, 47, 48, 52, 53, 54, 55, 59};
const uint8_t kGuarding[] = {2, 7, 32, 37};

constexpr float kCloseInReach = 30.0f;
constexpr float kMiddleReach = 60.0f;
// As far as the farthest distance a computer profile keeps to its target.
constexpr float kFarReach = 160.0f;

// How far from its target the computer player uses a move: grabs and dashes close in,
// shots, beams, traps set at the target and units sent out from afar, the finishers from a
// middle distance.
float ReachOf(uint8_t move) {
  switch (move) {
    case 5: case 7: case 12: case 20: case 30: case 51: case 58: case 63:
      return kCloseInReach;
    case 2: case 32: case 37: case 22: case 27: case 35:
      return kMiddleReach;
    case 4: case 9: case 14: case 19: case 24: case 29: case 34: case 39: case 44: case 50: case 57:
    case 62: case 67:
      return 80.0f;
    default:
      return kFarReach;
  }
}

// The sample body's thirteen hit spheres: body spheres 0-2 and 4-8 (sphere 1 on the chest),
// the swing sphere 3 (group 1, the ground combo's; held by the right hand in front of the
// chest, as the sample fighter's) and the attack spheres 9-12, whose groups
// the entry chooses so that every mask its moves arm finds a sphere.
std::vector<RosterSphere> Spheres(std::array<uint8_t, 4> attackGroups) {
  return {
      {"kosi", 0.5f, 0, {0, 0, 0}},
      {"mune", 0.5f, 0, {0, 0, 0}},
      {"atama", 0.35f, 0, {0, 0, 0}},
      {"r_ude03", 0.45f, 1, {0.6f, -0.3f, -1.0f}},
      {"l_ude03", 0.3f, 0, {0, 0, 0}},
      {"l_asi03", 0.3f, 0, {0, 0, 0}},
      {"r_asi03", 0.3f, 0, {0, 0, 0}},
      {"l_ude02", 0.25f, 0, {0, 0, 0}},
      {"r_ude02", 0.25f, 0, {0, 0, 0}},
      {"r_ude03", 0.35f, attackGroups[0], {-0.2f, 0, 0}},
      {"l_ude03", 0.35f, attackGroups[1], {0.2f, 0, 0}},
      {"r_asi03", 0.35f, attackGroups[2], {0, -0.1f, -0.1f}},
      {"mune", 0.45f, attackGroups[3], {0, 0, -0.5f}},
  };
}

// Bone points 0-3 (right hand, left hand, head top, chest front); `count` above 4 adds
// points on a ring around the chest.
std::vector<RosterBonePoint> BonePoints(int count) {
  std::vector<RosterBonePoint> p = {
      {kRightHand, {-0.3f, 0, 0}}, {kLeftHand, {0.3f, 0, 0}}, {kHead, {0, 0.3f, 0}}, {kChest, {0, 0, -0.3f}}};
  for (int i = 4; i < count; ++i) {
    float a = 6.2831853f * float(i - 4) / float(count - 4);
    p.push_back({kChest, {0.6f * std::cos(a), 0.2f, 0.6f * std::sin(a)}});
  }
  return p;
}

std::vector<RosterUnit> Units(std::vector<const char*> frames, uint8_t shotType) {
  std::vector<RosterUnit> u;
  for (size_t i = 0; i < frames.size(); ++i)
    u.push_back({frames[i], {0.0f, i == 1 ? 15.0f : 0.0f, 0.0f}, shotType});
  return u;
}

RosterEntryMoves Character(uint8_t entry, const char* name, uint8_t portrait, std::array<uint8_t, 5> moves,
                           float rateBase) {
  RosterEntryMoves e;
  e.entry = entry;
  e.character = name;
  e.portraitIndex = portrait;
  int charged = 0;
  for (int s = 0; s < 5; ++s) {
    RosterSlot& slot = s < 3 ? e.normal[size_t(s)] : e.super[size_t(s - 3)];
    if (moves[size_t(s)] == 0xFF) continue;
    slot.moveId = moves[size_t(s)];
    slot.reach = ReachOf(slot.moveId);
    if (IsChargeableMove(slot.moveId)) {
      // About a second to a full charge; the slot charged last can store its charge.
      slot.chargeKind = 2;
      slot.chargeRate = rateBase + 0.05f * float(charged++);
    }
    // The computer picks a normal slot by its class: the moves of the middle and close
    // distances (0) up close, the shots and beams (1) from afar within their reach, the
    // guarding moves (2, 3) against shots and attacks. A move that strikes with its own spheres
    // stays in class 0, the only one they hit in.
    if (IsGuardingMove(slot.moveId)) {
      slot.variant = uint8_t(2 + entry % 2);
      // A guard is raised at once when something comes: a chargeable one charges only while
      // its button is held, and is never kept held for a charge of its own.
      if (slot.chargeKind) slot.chargeKind = 3;
    } else if (s < 3 && slot.reach > kMiddleReach) {
      slot.variant = 1;
    }
    if (s >= 3) slot.durability = 300;
  }
  for (int s = 2; s >= 0; --s)
    if (e.normal[size_t(s)].chargeKind == 2) {
      e.normal[size_t(s)].chargeKind = 4;
      break;
    }
  e.bonePoints = BonePoints(4);
  e.spheres = Spheres({2, 4, 8, 16});
  return e;
}

std::vector<RosterEntryMoves> MakeRoster() {
  std::vector<RosterEntryMoves> r(kRosterEntryCount);
  const uint8_t none = 0xFF;
  // Character numbers in card order: Velisse 0, Dravik 1, Feyla 2, Orlaine 3, Tobble 4,
  // Zelphine 5, Quoma 6, Caddrel 7, Pirrow 8, Hestrel 9, Skrell 10, Tamsel 11, Gorrin 12,
  // Velissex 13.
  r[0] = Character(0, "Velisse", 0, {0, 1, 2, 3, 4}, 0.95f);
  r[1] = Character(1, "Orlaine", 3, {25, 26, 27, 28, 29}, 1.0f);
  r[2] = Character(2, "Feyla", 2, {20, 21, 22, 23, 24}, 1.0f);
  r[3] = Character(3, "Zelphine", 5, {30, 31, 32, 33, 34}, 0.9f);
  r[4] = Character(4, "Quoma", 6, {35, 36, 37, 38, 39}, 1.0f);
  r[5] = Character(5, "Dravik", 1, {10, 11, 12, 13, 14}, 0.9f);
  r[6] = Character(6, "Pirrow", 8, {40, 41, 42, 43, 44}, 1.0f);
  r[7] = Character(7, "Hestrel", 9, {46, 47, 48, 49, 50}, 0.95f);
  r[8] = Character(8, "Tobble", 4, {5, 6, 7, 8, 9}, 1.0f);
  r[9] = Character(9, "Caddrel", 7, {15, 16, 17, 18, 19}, 0.9f);
  r[10] = Character(10, "Skrell", 10, {51, 52, none, none, none}, 1.0f);
  r[11] = Character(11, "Tamsel", 11, {53, 54, 55, 56, 57}, 0.9f);
  r[12] = Character(12, "Gorrin", 12, {58, 59, 60, 61, 62}, 1.0f);
  r[13] = Character(13, "Velissex", 13, {63, 64, 65, 66, 67}, 1.0f);
  r[14] = Character(14, "Orlaine", 3, {25, 26, 27, 28, 29}, 1.05f);
  r[15] = Character(15, "Hestrel", 9, {46, 47, 48, 49, 50}, 1.1f);
  r[16] = Character(16, "Velissex", 13, {63, 64, 65, 66, 67}, 1.0f);

  // Sizes span 1.7-2.3 tall before the world scale: Skrell the smallest, Gorrin the largest.
  const float size[kRosterEntryCount] = {0.95f, 1.0f, 0.9f, 0.92f, 1.05f, 1.1f,  0.88f, 1.0f, 0.97f,
                                         1.08f, 0.85f, 0.93f, 1.15f, 1.02f, 0.96f, 1.04f, 1.06f};
  const float build[kRosterEntryCount] = {0.8f, 0.85f, 0.75f, 0.8f,  1.0f, 1.1f,  0.8f, 0.9f, 0.9f,
                                          1.0f, 0.7f,  0.85f, 1.2f,  0.9f, 0.8f,  0.95f, 1.0f};
  const uint8_t weight[kRosterEntryCount] = {0, 1, 0, 1, 2, 2, 0, 1, 1, 2, 0, 1, 2, 1, 0, 1, 2};
  const uint8_t style[kRosterEntryCount] = {0, 2, 0, 2, 0, 0, 2, 0, 2, 0, 0, 2, 0, 2, 2, 0, 2};
  const uint8_t shot[kRosterEntryCount] = {0, 11, 0, 37, 49, 0, 11, 37, 0, 49, 0, 11, 37, 49, 11, 37, 49};
  const uint8_t guard[kRosterEntryCount] = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 0, 1, 2, 1, 2, 2, 1};
  for (int i = 0; i < kRosterEntryCount; ++i) {
    RosterEntryMoves& e = r[size_t(i)];
    e.size = size[i];
    e.build = build[i];
    e.weightClass = weight[i];
    e.shotStyle = style[i];
    e.shotType = shot[i];
    e.shotPart = i % 3 == 0 ? 0 : kRosterNone;
    e.releaseMargin = 0.1f + 0.02f * float(i % 5);
    e.guardKind = guard[i];
    e.guardEffect = 14;
    e.guardEffect2 = i % 2 ? 15 : -1;
    e.introMotions = i % 4 == 1;
  }
  // Orlaine's two forms differ by weight class: move 27 toggles between them.
  r[1].weightClass = 1;
  r[14].weightClass = 0;

  // The sphere masks the moves arm, beside the ground combo's weapon group.
  for (RosterEntryMoves& e : r) e.meleeMasks = {1};
  r[8].spheres = Spheres({2, 4, 8, 0x40});  // Tobble's grab hand holds the captive at sphere 12
  r[8].meleeMasks = {1, 0x40};
  r[5].meleeMasks = {1, 4};              // Dravik's field
  r[10].meleeMasks = {1, 4};             // Skrell's grab dash
  r[13].meleeMasks = r[16].meleeMasks = {1, 7};  // Velissex's charging dash
  r[2].meleeMasks = {1, 2};              // Feyla's grab
  r[3].meleeMasks = {1, 16};             // Zelphine's grab
  // Feyla's dash grabs with the sphere ahead of her chest as well as with her right hand: the
  // hand hangs at her side, and once the bodies stop each other it misses an opponent turned
  // side-on or of Gorrin's size.
  r[2].spheres = Spheres({2, 4, 8, 16 | 2});
  // Gorrin's blade strikes, and the grab of his dash at the chest sphere beside its own group.
  r[12].spheres = Spheres({2, 4, 8, 16 | 0x40});
  r[12].meleeMasks = {1, 6, 26, 0x40};

  // Quoma: 26 bone points, so that effects following selectors 22 and 30 take bone points 17
  // and 25; six units on body frames.
  r[4].bonePoints = BonePoints(26);
  r[4].units = Units({"atama", "mune", "l_ude02", "r_ude02", "l_asi02", "r_asi02"}, 43);
  // Velissex and its finisher form: four units each.
  r[13].units = Units({"l_ude01", "r_ude01", "l_asi01", "r_asi01"}, 95);
  r[16].units = r[13].units;

  // Forms and companions, as the game loads them together.
  r[1].loadsWith = {14};
  r[14].loadsWith = {1};
  r[3].loadsWith = {4};
  r[4].loadsWith = {3};
  r[7].loadsWith = {15};
  r[15].loadsWith = {7};
  r[11].loadsWith = {0, 1, 14};
  r[13].loadsWith = {16};
  r[16].loadsWith = {13};
  r[1].becomes = {14};
  r[14].becomes = {1};
  r[3].becomes = {4};
  r[4].becomes = {3};
  r[7].becomes = {15};
  r[11].becomes = {0, 1};
  r[13].becomes = {16};
  r[2].becomes = {2};  // Feyla's borrowed form comes back to her own entry
  r[7].awakenedForm = 15;
  r[15].baseForm = 7;
  r[16].baseForm = 13;
  for (int i : {14, 15, 16}) r[size_t(i)].selectable = false;
  // Summoned entries and forms trail after-images.
  for (int i : {0, 1, 3, 4, 14, 15, 16}) r[size_t(i)].afterImageEffect = 19;
  r[12].variantTable5 = 4;  // Gorrin's hats, one effect each (335-338)
  return r;
}

}  // namespace

const std::vector<RosterEntryMoves>& RosterMoves() {
  static const std::vector<RosterEntryMoves> roster = MakeRoster();
  return roster;
}

const RosterEntryMoves& RosterMovesOf(int entry) {
  return RosterMoves()[size_t(std::clamp(entry, 0, kRosterEntryCount - 1))];
}

float RosterFigureScale(int entry) { return RosterMovesOf(entry).size * kSampleWorldScale; }

int RosterSlotOf(const RosterEntryMoves& e, uint8_t moveId) {
  for (int s = 0; s < 3; ++s)
    if (e.normal[size_t(s)].moveId == moveId) return s;
  for (int s = 0; s < 2; ++s)
    if (e.super[size_t(s)].moveId == moveId) return 3 + s;
  return -1;
}

bool IsChargeableMove(uint8_t moveId) {
  return std::find(std::begin(kChargeable), std::end(kChargeable), moveId) != std::end(kChargeable);
}

bool IsGuardingMove(uint8_t moveId) {
  return std::find(std::begin(kGuarding), std::end(kGuarding), moveId) != std::end(kGuarding);
}

}  // namespace sampledata
