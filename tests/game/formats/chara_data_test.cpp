// The character file reader: every header field at its offset, every section's records,
// refusals of damaged files, and the key-track sampling.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "game/fighter/chara_data.h"
#include "tests/game/formats/chara_fixture.h"
#include "tests/support/core_scratch.h"
#include "tools/sampledata/le_writer.h"

namespace {

using vorn_test::ScratchFolder;

enum class F { U8, I16, U16, I32, F32 };
struct HeaderField {
  const char* name;
  size_t offset;
  F type;
  std::function<double(const CCharaData&)> get;
};

#define G(expr) [](const CCharaData& d) { return double(d.expr); }
const HeaderField kFields[] = {
    {"PortraitIndex", 292, F::U8, G(PortraitIndex)},
    {"SelectIndex", 293, F::U8, G(SelectIndex)},
    {"WeightClass", 294, F::U8, G(WeightClass)},
    {"SlotGaugeRate[0]", 300, F::F32, G(SlotGaugeRate[0])},
    {"SlotGaugeRate[2]", 308, F::F32, G(SlotGaugeRate[2])},
    {"WalkSpeed", 312, F::F32, G(WalkSpeed)},
    {"MoveSpeed", 316, F::F32, G(MoveSpeed)},
    {"BoostCost", 320, F::F32, G(BoostCost)},
    {"StartPart", 324, F::U8, G(StartPart)},
    {"NeutralPart", 325, F::U8, G(NeutralPart)},
    {"FarPart", 326, F::U8, G(FarPart)},
    {"AwakenedPart", 327, F::U8, G(AwakenedPart)},
    {"AwakeningEffect", 328, F::U16, G(AwakeningEffect)},
    {"BaseFormChara", 330, F::U8, G(BaseFormChara)},
    {"AwakenedFormChara", 331, F::U8, G(AwakenedFormChara)},
    {"AfterImageEffect", 332, F::I16, G(AfterImageEffect)},
    {"WeaponOutTime", 336, F::F32, G(WeaponOutTime)},
    {"ComboLength", 340, F::U8, G(ComboLength)},
    {"ComboLengthAwakened", 341, F::U8, G(ComboLengthAwakened)},
    {"PoseEffect", 342, F::I16, G(PoseEffect)},
    {"AttackDamage[0]", 344, F::I16, G(AttackDamage[0])},
    {"AttackDamage[13]", 370, F::I16, G(AttackDamage[13])},
    {"AttackKnock[0]", 372, F::F32, G(AttackKnock[0])},
    {"AttackKnock[13]", 424, F::F32, G(AttackKnock[13])},
    {"AttackHitStart[0]", 428, F::F32, G(AttackHitStart[0])},
    {"AttackHitStart[13]", 480, F::F32, G(AttackHitStart[13])},
    {"AttackRecovery[0]", 484, F::F32, G(AttackRecovery[0])},
    {"AttackRecovery[13]", 536, F::F32, G(AttackRecovery[13])},
    {"AttackCost[0]", 540, F::F32, G(AttackCost[0])},
    {"AttackCost[13]", 592, F::F32, G(AttackCost[13])},
    {"AttackSpheres[0]", 596, F::U8, G(AttackSpheres[0])},
    {"AttackSpheres[13]", 609, F::U8, G(AttackSpheres[13])},
    {"AttackHitsPerTarget[0]", 610, F::U8, G(AttackHitsPerTarget[0])},
    {"AttackHitsPerTarget[13]", 623, F::U8, G(AttackHitsPerTarget[13])},
    {"AttackRehitInterval[0]", 624, F::F32, G(AttackRehitInterval[0])},
    {"AttackRehitInterval[13]", 676, F::F32, G(AttackRehitInterval[13])},
    {"AttackGuardBreak[0]", 680, F::U8, G(AttackGuardBreak[0])},
    {"AttackGuardBreak[13]", 693, F::U8, G(AttackGuardBreak[13])},
    {"AttackPart[0]", 694, F::U8, G(AttackPart[0])},
    {"AttackPart[13]", 707, F::U8, G(AttackPart[13])},
    {"AttackHitSound[0]", 708, F::I16, G(AttackHitSound[0])},
    {"AttackHitSound[13]", 734, F::I16, G(AttackHitSound[13])},
    {"AttackHitEffect[0]", 736, F::I16, G(AttackHitEffect[0])},
    {"AttackHitEffect[13]", 762, F::I16, G(AttackHitEffect[13])},
    {"AttackStartEffect[0]", 764, F::I16, G(AttackStartEffect[0])},
    {"AttackStartEffect[13]", 790, F::I16, G(AttackStartEffect[13])},
    {"AttackStartSound[0]", 792, F::I16, G(AttackStartSound[0])},
    {"AttackStartSound[13]", 818, F::I16, G(AttackStartSound[13])},
    {"AttackTrail[0]", 820, F::U8, G(AttackTrail[0])},
    {"AttackTrail[13]", 833, F::U8, G(AttackTrail[13])},
    {"ShotsPerVolley", 836, F::I16, G(ShotsPerVolley)},
    {"ShotsPerVolleyAwakened", 838, F::I16, G(ShotsPerVolleyAwakened)},
    {"ShotCost", 840, F::F32, G(ShotCost)},
    {"VolleyInterval", 844, F::F32, G(VolleyInterval)},
    {"VolleyInterval2", 848, F::F32, G(VolleyInterval2)},
    {"CanAim", 852, F::I32, G(CanAim)},
    {"VolleyKind", 856, F::U8, G(VolleyKind)},
    {"ShotTypeId", 857, F::U8, G(ShotTypeId)},
    {"ShotPart", 858, F::U8, G(ShotPart)},
    {"GuardKind", 924, F::U8, G(GuardKind)},
    {"GuardCost", 928, F::F32, G(GuardCost)},
    {"GuardArc", 932, F::F32, G(GuardArc)},
    {"GuardRadius", 936, F::F32, G(GuardRadius)},
    {"GuardOffset.x", 940, F::F32, G(GuardOffset.x)},
    {"GuardOffset.z", 948, F::F32, G(GuardOffset.z)},
    {"GuardCounterTime", 952, F::F32, G(GuardCounterTime)},
    {"GuardAnimEffect", 956, F::I16, G(GuardAnimEffect)},
    {"GuardAnimEffect2", 958, F::I16, G(GuardAnimEffect2)},
    {"GuardEndEffect", 960, F::I16, G(GuardEndEffect)},
    {"SpinAxis1.x", 1028, F::F32, G(SpinAxis1.x)},
    {"SpinAxis1.z", 1036, F::F32, G(SpinAxis1.z)},
    {"SpinFactor1", 1040, F::F32, G(SpinFactor1)},
    {"SpinAxis2.y", 1112, F::F32, G(SpinAxis2.y)},
    {"SpinFactor2", 1120, F::F32, G(SpinFactor2)},
    {"NormalSlot[0].MoveId", 1124, F::U8, G(NormalSlot[0].MoveId)},
    {"NormalSlot[0].ChargeKind", 1125, F::U8, G(NormalSlot[0].ChargeKind)},
    {"NormalSlot[0].Variant", 1126, F::U8, G(NormalSlot[0].Variant)},
    {"NormalSlot[0].Reach", 1128, F::F32, G(NormalSlot[0].Reach)},
    {"NormalSlot[0].ChargeRate", 1132, F::F32, G(NormalSlot[0].ChargeRate)},
    {"NormalSlot[0].Durability", 1136, F::I16, G(NormalSlot[0].Durability)},
    {"NormalSlot[2].MoveId", 1156, F::U8, G(NormalSlot[2].MoveId)},
    {"SuperSlot[0].MoveId", 1172, F::U8, G(SuperSlot[0].MoveId)},
    {"SuperSlot[0].Durability", 1184, F::I16, G(SuperSlot[0].Durability)},
    {"SuperSlot[1].Reach", 1192, F::F32, G(SuperSlot[1].Reach)},
    {"TrailLength", 1204, F::U8, G(TrailLength)},
    {"TrailBaseFrame", 1205, F::U8, G(TrailBaseFrame)},
    {"TrailBaseOffset.x", 1208, F::F32, G(TrailBaseOffset.x)},
    {"TrailBaseOffset.z", 1216, F::F32, G(TrailBaseOffset.z)},
    {"TrailTipFrame", 1220, F::U8, G(TrailTipFrame)},
    {"TrailTipOffset.y", 1228, F::F32, G(TrailTipOffset.y)},
    {"TrailTexture", 1236, F::U8, G(TrailTexture)},
    {"Height", 1240, F::F32, G(Height)},
    {"Radius", 1244, F::F32, G(Radius)},
    {"HalfExtents.x", 1248, F::F32, G(HalfExtents.x)},
    {"HalfExtents.z", 1256, F::F32, G(HalfExtents.z)},
};
#undef G

void Patch(std::string* file, size_t at, F type, double v) {
  std::string b;
  switch (type) {
    case F::U8: sampledata::PutU8(&b, uint8_t(v)); break;
    case F::I16: sampledata::PutI16(&b, int16_t(v)); break;
    case F::U16: sampledata::PutU16(&b, uint16_t(v)); break;
    case F::I32: sampledata::PutI32(&b, int32_t(v)); break;
    case F::F32: sampledata::PutF32(&b, float(v)); break;
  }
  file->replace(at, b.size(), b);
}

bool Load(CCharaData* d, const std::string& bytes, uint8_t kind = 3) {
  ScratchFolder::Write("c.bin", bytes);
  return d->LoadFromFile("c.bin", kind) == 1;
}

TEST(CharaFile, EveryHeaderFieldAtItsOffset) {
  ScratchFolder dir;
  std::string file = sampledata::WriteCharaFile(formats_test::FullChara());
  // Distinct values, with the signed fields negative and the floats fractional.
  std::vector<double> values;
  for (size_t i = 0; i < std::size(kFields); ++i) {
    const HeaderField& f = kFields[i];
    double v = f.type == F::F32 ? 0.5 + i * 1.25 : f.type == F::I16 ? -100.0 - i : f.type == F::I32 ? 100000.0 + i
                                                                                                      : double(10 + i);
    values.push_back(v);
    Patch(&file, f.offset, f.type, v);
  }
  Patch(&file, 298, F::I16, 1234);  // MaxLife
  CCharaData d;
  ASSERT_TRUE(Load(&d, file, 7));
  for (size_t i = 0; i < std::size(kFields); ++i) EXPECT_EQ(kFields[i].get(d), values[i]) << kFields[i].name;
  EXPECT_EQ(d.MaxLife, 1234);
  EXPECT_STREQ(d.Name, "Tester");
  EXPECT_STREQ(d.BodyMeshFile, "Model\\Chara\\Tester.x");
  EXPECT_EQ(d.SubTrackCount, 2);
  EXPECT_EQ(d.RemapAnimationCount, 9);
  EXPECT_STREQ(d.AimFrame, "r_ude02");
  EXPECT_STREQ(d.SpinBone1, "mune");
  EXPECT_STREQ(d.SpinBone2, "kosi");
  EXPECT_EQ(d.CharaKind, 7);
  EXPECT_EQ(d.GetKind(), 7);
  EXPECT_EQ(d.ResourcesLoaded, 0);
  EXPECT_EQ(d.BodyMesh, 255);
  d.Unload();
}

void ExpectEverySectionsRecords(size_t trailing) {
  ScratchFolder dir;
  const sampledata::CharaDesc desc = formats_test::FullChara();
  CCharaData d;
  ASSERT_TRUE(Load(&d, sampledata::WriteCharaFile(desc) + std::string(trailing, char(0xEE))));
  EXPECT_STREQ(d.Name, "Tester");
  EXPECT_EQ(d.MaxLife, desc.MaxLife);
  for (int t = 0; t < kVariantTableCount; ++t) {
    ASSERT_EQ(d.VariantCount[t], desc.Variants[t].size());
    for (int e = 0; e < d.VariantCount[t]; ++e) {
      EXPECT_EQ(d.VariantTable[t][e].FileName, desc.Variants[t][e]);
      EXPECT_EQ(d.VariantTable[t][e].Texture, nullptr);
    }
  }
  ASSERT_EQ(d.GetHitSphereCount(), 3);
  for (int i = 0; i < 3; ++i) {
    const HitSphereDef& h = d.GetHitSphereDefs()[i];
    EXPECT_EQ(h.FrameName, desc.HitSpheres[i].FrameName);
    EXPECT_EQ(h.Radius, desc.HitSpheres[i].Radius);
    EXPECT_EQ(h.Group, i);
    EXPECT_EQ(h.Offset.x, float(i));
    EXPECT_EQ(h.Offset.z, 2.0f);
  }
  ASSERT_EQ(d.BonePointCount, 4);
  EXPECT_EQ(d.BonePoints[3].Frame, 4);
  EXPECT_EQ(d.BonePoints[3].Offset.x, 0.75f);
  EXPECT_EQ(d.BonePoints[3].Offset.z, 4.0f);
  ASSERT_EQ(d.PartCount, 5);
  for (int i = 0; i < 5; ++i) {
    const PartDef& p = d.Parts[i];
    EXPECT_EQ(p.MeshFile, desc.Parts[i].MeshFile);
    EXPECT_EQ(p.AttachBone, i);
    EXPECT_EQ(p.Offset.z, float(i));
    EXPECT_EQ(p.Rotation.y, 5.0f);
    EXPECT_EQ(p.BonePointRotation.z, 9.0f);
    EXPECT_EQ(p.Skinned, i % 2);
    EXPECT_EQ(p.HasUnitFrames, 0);
  }
  ASSERT_EQ(d.GetRemoteUnitCount(), 6);
  for (int i = 0; i < 6; ++i) {
    const RemoteUnitDef& u = d.RemoteUnitDefs[i];
    EXPECT_EQ(u.FrameName, desc.RemoteUnits[i].FrameName);
    EXPECT_EQ(u.Frame, nullptr);
    EXPECT_EQ(u.FrameMesh, nullptr);
    EXPECT_EQ(u.SecondOffset.x, 1.0f);
    EXPECT_EQ(u.FacingOffset.y, float(i));
    EXPECT_EQ(u.TravelSpeed, 30.0f + i);
    EXPECT_EQ(u.TurnRate, 90.0f);
    EXPECT_EQ(u.ShotType, 40 + i);
    EXPECT_EQ(u.FireDelay, 0.5f);
  }
  ASSERT_EQ(d.SoundCount, 8);
  for (int i = 0; i < 8; ++i) {
    const SoundDef* s = d.GetSoundDef(uint16_t(i));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->FileName, desc.Sounds[i].FileName);
    EXPECT_EQ(s->Duration, 1.5f + i);
    EXPECT_EQ(s->FaceTrack[2], i + 2);
    EXPECT_EQ(s->SummonFace, i * 3);
  }
  EXPECT_EQ(d.GetSoundDef(8), nullptr);
  for (int i = 0; i < kMotionCount; ++i) EXPECT_EQ(d.GetAnimationTable()[i], uint8_t(i * 2 + 1));
  ASSERT_NE(d.TrackRemap, nullptr);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 9; ++c) EXPECT_EQ(d.TrackRemap[r][c], desc.TrackRemap[r][c]);
  for (int ch = 0; ch < 3; ++ch) {
    ASSERT_EQ(d.KeyTrackCount[ch], desc.KeyTracks[ch].size());
    for (size_t t = 0; t < desc.KeyTracks[ch].size(); ++t) {
      const KeyTrack& k = d.KeyTracks[ch][t];
      ASSERT_EQ(k.Count, desc.KeyTracks[ch][t].size());
      for (int i = 0; i < k.Count; ++i) {
        EXPECT_EQ(k.Keys[i].Value, desc.KeyTracks[ch][t][i].Value);
        EXPECT_EQ(k.Keys[i].Time, desc.KeyTracks[ch][t][i].Time);
      }
    }
  }
  d.Unload();
  EXPECT_EQ(d.HitSpheres, nullptr);
  EXPECT_EQ(d.KeyTrackCount[2], 0);
}

// Bytes after the last key track are padding another tool may have left: they change nothing.
TEST(CharaFile, EverySectionsRecordsWithOrWithoutTrailingBytes) {
  for (size_t trailing : {0, 1, 4, 100}) {
    SCOPED_TRACE(trailing);
    ExpectEverySectionsRecords(trailing);
  }
}

// A refused file leaves the record as a fresh one, even one that held a good file before.
void ExpectEmpty(const CCharaData& d) {
  EXPECT_EQ(d.HitSphereCount, 0);
  EXPECT_EQ(d.HitSpheres, nullptr);
  EXPECT_EQ(d.SoundCount, 0);
  EXPECT_EQ(d.Sounds, nullptr);
  EXPECT_EQ(d.TrackRemap, nullptr);
  EXPECT_EQ(d.KeyTracks[0], nullptr);
  EXPECT_EQ(d.VariantTable[6], nullptr);
  EXPECT_EQ(d.MaxLife, 0);
  EXPECT_EQ(d.Name[0], 0);
  EXPECT_EQ(d.BodyMesh, 255);
}

TEST(CharaFile, TruncatedAtEverySectionBoundaryIsRefused) {
  ScratchFolder dir;
  sampledata::CharaLayout layout;
  const std::string file = sampledata::WriteCharaFile(formats_test::FullChara(), &layout);
  ASSERT_EQ(layout.sectionStarts.size(), 12u);
  EXPECT_EQ(layout.sectionStarts[1], kCharaHeaderSize);
  CCharaData d;
  for (size_t i = 1; i < layout.sectionStarts.size(); ++i)
    for (size_t cut : {layout.sectionStarts[i] - 1, layout.sectionStarts[i], layout.sectionStarts[i] + 1}) {
      ASSERT_TRUE(Load(&d, file));
      EXPECT_FALSE(Load(&d, file.substr(0, cut))) << "cut at " << cut;
      ExpectEmpty(d);
    }
  EXPECT_FALSE(Load(&d, file.substr(0, file.size() - 1)));
  EXPECT_FALSE(Load(&d, ""));
  EXPECT_EQ(d.LoadFromFile("absent.bin", 0), 0);
}

TEST(CharaFile, DamagedOrUnusableDefinitionsAreRefused) {
  ScratchFolder dir;
  using Desc = sampledata::CharaDesc;
  const size_t soundCountAt = [] {
    sampledata::CharaLayout layout;
    sampledata::WriteCharaFile(formats_test::FullChara(), &layout);
    return layout.sectionStarts[7];
  }();
  struct Case {
    const char* what;
    std::function<void(Desc*)> desc;
    std::function<void(std::string*)> bytes;
    bool loads;
  };
  auto none = [](Desc*) {};
  auto same = [](std::string*) {};
  const Case cases[] = {
      {"as written", none, same, true},
      {"MaxLife 6", [](Desc* d) { d->MaxLife = 6; }, same, true},
      {"MaxLife 5", [](Desc* d) { d->MaxLife = 5; }, same, false},
      {"MaxLife 0", [](Desc* d) { d->MaxLife = 0; }, same, false},
      {"MaxLife -600", [](Desc* d) { d->MaxLife = -600; }, same, false},
      {"two hit spheres", [](Desc* d) { d->HitSpheres.resize(2); }, same, true},
      {"one hit sphere", [](Desc* d) { d->HitSpheres.resize(1); }, same, false},
      {"no hit spheres", [](Desc* d) { d->HitSpheres.clear(); }, same, false},
      {"body path without terminator", none, [](std::string* f) { f->replace(32, 260, std::string(260, 'a')); }, false},
      {"name without terminator", none, [](std::string* f) { f->replace(0, 32, std::string(32, 'n')); }, false},
      {"variant name without terminator", none,
       [](std::string* f) { f->replace(kCharaHeaderSize + 7, 64, std::string(64, 'v')); }, false},
      {"sound count far past the end", none,
       [soundCountAt](std::string* f) { (*f)[soundCountAt] = (*f)[soundCountAt + 1] = char(0xFF); }, false},
      // The reader takes the next bytes for the missing row and what is left over for padding.
      {"a remap row missing", [](Desc* d) { d->TrackRemap.pop_back(); }, same, true},
      {"a key count one past the end", none, [](std::string* f) { (*f)[f->size() - 4 * 8 - 2] = 5; }, false},
  };
  CCharaData d;
  for (const Case& c : cases) {
    Desc desc = formats_test::FullChara();
    c.desc(&desc);
    std::string file = sampledata::WriteCharaFile(desc);
    c.bytes(&file);
    ASSERT_TRUE(Load(&d, sampledata::WriteCharaFile(formats_test::FullChara())));
    EXPECT_EQ(Load(&d, file), c.loads) << c.what;
    if (!c.loads) ExpectEmpty(d);
  }
  // TrailLength above 20 stays in the record; the trail drawing clamps it.
  Desc desc = formats_test::FullChara();
  desc.TrailLength = 255;
  ASSERT_TRUE(Load(&d, sampledata::WriteCharaFile(desc)));
  EXPECT_EQ(d.TrailLength, 255);
  d.Unload();
}

TEST(KeyTrack, SampleTable) {
  TrackKey one[] = {{5, 0.5f}};
  TrackKey three[] = {{1, 0}, {2, 0.5f}, {3, 1.0f}};
  TrackKey late[] = {{4, 0.5f}, {6, 1.0f}};
  TrackKey atZero[] = {{7, 0}, {8, 0}};
  KeyTrack none{0, nullptr}, k1{1, one}, k3{3, three}, kl{2, late}, kz{2, atZero};
  struct Case {
    const char* what;
    const KeyTrack* track;
    float time;
    int loop;
    int result;
    uint8_t value;
  };
  const Case cases[] = {
      {"no keys", &none, 0.5f, 1, 0, 99},
      {"one key, before it", &k1, 0.1f, 0, 1, 5},
      {"one key, on it", &k1, 0.5f, 1, 1, 5},
      {"one key, long after, looped", &k1, 7.0f, 1, 1, 5},
      {"one key, long after", &k1, 7.0f, 0, 1, 5},
      {"before the first key", &kl, 0.25f, 0, 1, 4},
      {"before the first key, looped", &kl, 0.25f, 1, 1, 4},
      {"on a key", &k3, 0.5f, 0, 1, 2},
      {"between keys", &k3, 0.75f, 0, 1, 2},
      {"just before a key", &k3, 0.4999f, 0, 1, 1},
      {"on the last key", &k3, 1.0f, 1, 1, 3},
      {"past the end", &k3, 2.25f, 0, 1, 3},
      {"past the end, looped", &k3, 2.25f, 1, 1, 1},
      {"past the end, looped onto a key", &k3, 2.5f, 1, 1, 2},
      {"last key at time 0", &kz, 1.0f, 0, 1, 8},
      {"last key at time 0, looped", &kz, 1.0f, 1, 1, 8},
  };
  for (const Case& c : cases) {
    uint8_t out = 99;
    EXPECT_EQ(SampleKeyTrack(c.track, c.time, &out, c.loop), c.result) << c.what;
    EXPECT_EQ(out, c.value) << c.what;
  }
  uint8_t out = 0;
  EXPECT_EQ(SampleKeyTrack(nullptr, 0, &out, 0), 0);
  EXPECT_EQ(SampleKeyTrack(&k3, 0, nullptr, 0), 0);
}

TEST(KeyTrack, FaceTracksOfTheDefinition) {
  ScratchFolder dir;
  CCharaData d;
  ASSERT_TRUE(Load(&d, sampledata::WriteCharaFile(formats_test::FullChara())));
  uint8_t a = 0, b = 0, c = 0;
  // Channel 0 has 1 track, channel 1 has 2, channel 2 has 3.
  ASSERT_EQ(d.SampleFaceTracks(0, 1, 2, 0.15f, &a, &b, &c, 0), 1);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 4);
  EXPECT_EQ(c, 9);
  a = b = c = 77;
  EXPECT_EQ(d.SampleFaceTracks(1, 0, 0, 0, &a, &b, &c, 0), 0);
  EXPECT_EQ(d.SampleFaceTracks(0, 2, 0, 0, &a, &b, &c, 0), 0);
  EXPECT_EQ(a, 77);
  ASSERT_EQ(d.SampleFaceTracks(0, 0, 3, 0.6f, &a, &b, &c, 0), 1);  // channel 2 skipped
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(c, 77);
  d.Unload();
  EXPECT_EQ(d.SampleFaceTracks(0, 0, 0, 0, &a, &b, &c, 0), 0);
}

}  // namespace
