#include "tools/sampledata/sample_fighter.h"

#include <cstdio>

#include "tools/sampledata/wav_writer.h"
#include "tools/sampledata/xfile_writer.h"

namespace sampledata {

namespace {

// Bone numbers of the humanoid (the skin lists its bones in this order).
constexpr uint8_t kBoneHips = 0, kBoneChest = 1, kBoneHead = 2, kBoneLeftHand = 5,
                  kBoneRightHand = 8, kBoneLeftFoot = 11, kBoneRightFoot = 14;

// Set order: the action entries first, then 44-46 and the intro entries 93 and 94, so that
// adding those kept every other entry's set and length.
std::vector<uint8_t> MakeMotionEntries() {
  std::vector<uint8_t> e;
  for (int i = 0; i <= 96; ++i)
    if (!((i >= 44 && i <= 46) || i == 93 || i == 94)) e.push_back(uint8_t(i));
  for (uint8_t i : {44, 45, 46, 93, 94}) e.push_back(i);
  return e;
}

int SetIndexOf(uint8_t entry) {
  const std::vector<uint8_t>& e = SampleFighterMotionEntries();
  for (size_t i = 0; i < e.size(); ++i)
    if (e[i] == entry) return int(i);
  return -1;
}

std::string TwoDigits(int n) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}

}  // namespace

const std::vector<uint8_t>& SampleFighterMotionEntries() {
  static const std::vector<uint8_t> entries = MakeMotionEntries();
  return entries;
}

float SampleFighterAnimationSeconds(uint8_t entry) {
  int i = SetIndexOf(entry);
  if (i < 0) return 0.0f;
  // Motions that the special moves time against: each long enough for the latest point a move
  // reads from it (the grab combo's last hit at 2.98 s on entry 67, the flurry's last cut at
  // 1.94 s on 88, the sixth blow at 2.05 s on 69, a cast 0.93 s before the end of 83, strikes
  // resumed at 0.6 s on 61-63), with time left over. Every length stays distinct: the extras
  // lift these past every plain length and differ among themselves.
  float extra = 0.0f;
  switch (entry) {
    case 61: case 62: case 63: extra = 0.5f; break;
    case 67: extra = 2.5f; break;
    case 69: extra = 1.5f; break;
    case 82: extra = 0.4f; break;
    case 83: extra = 0.5f; break;
    case 88: extra = 1.1f; break;
    default: break;
  }
  return 0.3f + 0.01f * float(i) + extra;
}

SampleFighter MakeSampleFighter(const SampleFighterOptions& o) {
  SampleFighter f;
  CharaDesc& d = f.definition;
  const float s = o.scale;

  // ---- body ----
  std::vector<FigureBone> bones = HumanoidFigureBones();
  for (FigureBone& b : bones) b.offset = b.offset * s;
  std::vector<FigureAnimation> sets;
  for (uint8_t entry : SampleFighterMotionEntries()) {
    int i = SetIndexOf(entry);
    sets.push_back({"Motion" + TwoDigits(entry), SampleFighterAnimationSeconds(entry), 10.0f + float(i % 5) * 5.0f});
  }
  f.body = MakeRiggedFigureX(bones, sets, 0.2f * o.build * s);
  for (auto& mesh : f.body.frames[0]->meshes)
    for (plat::XMaterial& m : mesh.materials) {
      m.diffuse[0] = o.bodyColour[0];
      m.diffuse[1] = o.bodyColour[1];
      m.diffuse[2] = o.bodyColour[2];
      m.diffuse[3] = 1.0f;
    }

  d.Name = o.name;
  d.BodyMeshFile = o.bodyMeshFile;
  d.PortraitIndex = o.portraitIndex;
  d.SelectIndex = o.selectIndex;
  d.WeightClass = o.weightClass;
  d.MaxLife = o.maxLife;
  d.SlotGaugeRate = {0.1f, 0.08f, 0.06f};
  d.WalkSpeed = 12.0f * s;
  d.MoveSpeed = 30.0f * s;
  d.BoostCost = 12.0f;
  for (uint8_t entry : SampleFighterMotionEntries()) d.Motion[entry] = uint8_t(SetIndexOf(entry));
  // Without intro motions entries 93 and 94 stay at 0: the intro plays the idle set.
  if (!o.introMotions) d.Motion[93] = d.Motion[94] = 0;

  // ---- hit spheres and bone points ----
  const CharaHitSphereDesc spheres[7] = {
      {"kosi", 0.5f * s, 0, {0, 0, 0}},
      {"mune", 0.5f * s, 0, {0, 0, 0}},
      {"atama", 0.35f * s, 0, {0, 0, 0}},
      // The swing's reach: attack group 1, held by the right hand in front of the chest, so
      // that a combo at body contact connects with a fighter straight ahead.
      {"r_ude03", 0.45f * s, 1, {0.6f * s, -0.3f * s, -1.0f * s}},
      {"l_ude03", 0.3f * s, 0, {0, 0, 0}},
      {"l_asi03", 0.3f * s, 0, {0, 0, 0}},
      {"r_asi03", 0.3f * s, 0, {0, 0, 0}},
  };
  uint8_t n = o.sphereCount < 2 ? 2 : (o.sphereCount > 7 ? 7 : o.sphereCount);
  d.HitSpheres.assign(spheres, spheres + n);
  d.BonePoints = {{kBoneRightHand, {-0.3f * s, 0, 0}}, {kBoneLeftHand, {0.3f * s, 0, 0}}};

  // ---- weapon parts, held in the right hand, with the trail along the first ----
  uint8_t parts = o.weaponParts > 3 ? 3 : o.weaponParts;
  for (uint8_t i = 0; i < parts; ++i) {
    BoxOptions box;
    box.half[0] = (0.5f + 0.15f * i) * s;
    box.half[1] = box.half[2] = 0.06f * s;
    box.materials = {MakeXMaterial(o.weaponColour[0], o.weaponColour[1], o.weaponColour[2])};
    plat::XFile part;
    bool skinned = i == 0 && o.skinnedWeapon;
    if (skinned) {
      // A two-bone blade with five animations: 0 at rest, 1 venting, 2 loading a
      // cartridge, 3 and 4 opened and closed.
      std::vector<FigureBone> blade = {{"grip", -1, {0, 0, 0}}, {"blade", 0, {-box.half[0], 0, 0}}};
      std::vector<FigureAnimation> anims;
      for (int a = 0; a < 5; ++a)
        anims.push_back({"Part" + TwoDigits(a), 0.4f + 0.1f * float(a), a == 0 ? 0.0f : 20.0f + 10.0f * float(a)});
      part = MakeRiggedFigureX(blade, anims, 0.06f * s);
      for (auto& mesh : part.frames[0]->meshes) mesh.materials = box.materials;
    } else {
      part = MakeBoxX(box);
      part.frames[0]->transform = plat::xm::Translation(-box.half[0], 0, 0);
    }
    f.parts.push_back(std::move(part));
    CharaPartDesc pd;
    pd.MeshFile = o.partPrefix + std::to_string(i) + ".x";
    pd.AttachBone = kBoneRightHand;
    pd.Offset = {-0.1f * s, 0, 0};
    pd.Skinned = skinned ? 1 : 0;
    d.Parts.push_back(pd);
  }
  d.StartPart = d.NeutralPart = parts ? 0 : 255;
  d.FarPart = parts > 1 ? 1 : d.NeutralPart;
  d.AwakenedPart = parts > 2 ? 2 : 255;
  d.TrailLength = 10;
  d.TrailBaseFrame = kBoneRightHand;
  d.TrailBaseOffset = {-0.2f * s, 0, 0};
  d.TrailTipFrame = kBoneRightHand;
  d.TrailTipOffset = {-1.1f * s, 0, 0};
  d.TrailTexture = 26;

  // ---- attacks: a three-hit combo and the four special attacks ----
  d.ComboLength = d.ComboLengthAwakened = 3;
  const int16_t damage[3] = {40, 40, 70};
  // Knock is the reaction's slide speed (slowing by a fixed 10 a second) and the length of its
  // stun, not a length: it stays as it is at any figure size. The light hits push the victim
  // a little over a unit, so that the combo goes on; the last one sends it away.
  const float knock[3] = {5, 5, 20};
  for (int a = 0; a < 14; ++a) {
    bool used = a < 3 || a >= 10;
    d.AttackDamage[a] = used ? (a < 3 ? damage[a] : 60) : 0;
    d.AttackKnock[a] = used ? (a < 3 ? knock[a] : 15.0f) : 0;
    d.AttackHitStart[a] = 0.1f;
    d.AttackRecovery[a] = 0.2f;
    d.AttackCost[a] = a >= 10 ? 10.0f : 0.0f;
    d.AttackSpheres[a] = used ? 1 : 0;
    d.AttackHitsPerTarget[a] = 1;
    d.AttackRehitInterval[a] = 0.5f;
    d.AttackGuardBreak[a] = 1;
    d.AttackPart[a] = 255;
    d.AttackHitSound[a] = 21;
    d.AttackHitEffect[a] = 7;
    d.AttackStartEffect[a] = -1;
    d.AttackStartSound[a] = -1;
    d.AttackTrail[a] = parts ? 1 : 0;
  }

  // ---- shots and guard ----
  d.ShotsPerVolley = 3;
  d.ShotsPerVolleyAwakened = 5;
  d.ShotCost = 10.0f;
  d.VolleyInterval = 0.2f;
  d.VolleyInterval2 = 0.1f;
  d.CanAim = 1;
  d.AimFrame = "mune";
  d.GuardKind = o.guardKind;
  d.GuardCost = 5.0f;
  d.GuardArc = 90.0f;
  d.GuardRadius = 2.0f * s;
  d.GuardOffset = {0, 1.0f * s, -0.8f * s};
  d.GuardCounterTime = 0.2f;
  d.GuardAnimEffect = 14;

  // ---- special moves: normal slot 0 only, started at once (no charge) ----
  d.NormalSlot[0].MoveId = o.slot0Move;
  d.NormalSlot[0].Reach = 10.0f * s;
  for (const std::string& frame : o.remoteUnitFrames) {
    CharaRemoteUnitDesc u;
    u.FrameName = frame;
    u.TravelSpeed = 30.0f * s;
    u.TurnRate = 360.0f;
    u.FireDelay = 0.5f;
    d.RemoteUnits.push_back(u);
  }

  d.Height = 2.0f * s;
  d.Radius = 0.5f * o.build * s;
  d.HalfExtents = {0.5f * o.build * s, 1.0f * s, 0.5f * o.build * s};

  // ---- voices: short tones of different lengths ----
  for (uint8_t v = 0; v < o.voiceCount; ++v) {
    CharaSoundDesc sd;
    sd.FileName = o.soundPrefix + TwoDigits(v) + ".wav";
    sd.Duration = 0.5f + 0.05f * float(v % 17);
    d.Sounds.push_back(sd);
    WavSpec wav;
    wav.channels = 1;
    wav.rate = 22050;
    uint32_t frames = uint32_t(sd.Duration * 22050.0f);
    f.voices.push_back(WriteWav(wav, Pcm16Bytes(ToneSamples(frames, 1, 22050, 300.0 + 40.0 * v, 4000.0))));
  }
  return f;
}

std::vector<std::pair<std::string, std::string>> SampleFighterFiles(const SampleFighter& f,
                                                                    const std::string& definitionPath) {
  std::vector<std::pair<std::string, std::string>> files;
  files.emplace_back(definitionPath, WriteCharaFile(f.definition));
  files.emplace_back(f.definition.BodyMeshFile, WriteXText(f.body));
  for (size_t i = 0; i < f.parts.size() && i < f.definition.Parts.size(); ++i)
    files.emplace_back(f.definition.Parts[i].MeshFile, WriteXText(f.parts[i]));
  for (size_t i = 0; i < f.voices.size() && i < f.definition.Sounds.size(); ++i)
    files.emplace_back(f.definition.Sounds[i].FileName, f.voices[i]);
  return files;
}

}  // namespace sampledata
