/*
 * Tests the efc definition reader and keyframe sampling. FullSource builds one source with a mesh
 * element, a framed particle board, a ribbon trail and a looping sound cue. Parse writes that
 * source at a chosen version and reads it back through a memory stream into ReadStream. The tests
 * check version gating of later fields, refusal of bad versions and short or oversized data,
 * clamping of ribbon limits, and default keyframes. They also check SampleEffectElement
 * interpolation and AddKeyframe insertion, and run a mutation pass that checks any file which
 * parses can also be sampled.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/effectdef.h"
#include "engine/util.h"
#include "tests/support/mutate.h"
#include "tools/sampledata/efc_writer.h"

namespace {

bool Parse(CEffectDefinition* d, const std::string& bytes) {
  MemoryStream* s = CreateMemoryStream(bytes.data(), int32_t(bytes.size()));
  // The stream is closed once ReadStream returns, whether the read succeeded or failed.
  bool ok = d->ReadStream(s, "Data\\Efc_test.efc", false, "Effect\\");
  CloseMemoryStream(s);
  return ok;
}

// One source exercising every element kind and field group the format stores.
EfcSource FullSource(float version) {
  EfcSource src;
  src.version = version;

  EfcElementSource mesh = MakeEfcElement("Efc_beem_01.x", 0.0f, 2.0f);
  mesh.record.kind = kEfcKindMesh;
  mesh.record.flags = kEfcKeyPosition | kEfcKeyAlpha;
  mesh.record.depthSorted = 1;
  mesh.record.sortRadius = 3.5f;
  mesh.keyframes = {MakeEfcKeyframe(0.0f), MakeEfcKeyframe(2.0f)};
  mesh.keyframes[1].position = CVector3(1, 2, 3);
  mesh.keyframes[1].texOffsetU = 0.25f;
  mesh.keyframes[1].subsetMap[0] = 5;
  src.elements.push_back(mesh);

  EfcElementSource board = MakeEfcElement("Efc_flash.dds", 0.5f, 1.5f);
  board.record.frameRecords = 1;
  board.frames = {{0, 0, 32, 32}, {32, 0, 64, 32}};
  board.record.particles = 1;
  board.record.particleCount = 300;
  board.record.minParticleSpeed = 1.0f;
  board.record.maxParticleSpeed = 2.5f;
  board.record.particleMotion = kEfcExpandX | kEfcSpin;
  board.record.gravity = -9.8f;
  board.keyframes = {MakeEfcKeyframe(0.5f)};
  src.elements.push_back(board);

  EfcElementSource ribbon = MakeEfcElement("Efc_line.png", 0.0f, 1.0f);
  ribbon.record.flags = kEfcRibbonPath | kEfcTrail;
  ribbon.record.segmentCount = 10;
  ribbon.record.trailScale = 0.9f;
  ribbon.record.trailAlpha = 0.5f;
  ribbon.record.trailInterval = 0.05f;
  ribbon.record.pathEnd = CVector3(0, 10, 0);
  ribbon.record.pathJitter = CVector3(1, 0, 1);
  ribbon.record.curveAngle = 45.0f;
  ribbon.record.curveControl = CVector3(2, 5, 0);
  ribbon.record.ribbonCount = 3;
  ribbon.record.pathShape = 2;
  ribbon.record.resourceSlot = 77;
  src.elements.push_back(ribbon);

  EffectCueRecord cue = MakeEfcCue("Sound\\se_hit.wav", 0.25f);
  cue.playFlags = 1;
  cue.stopTime = 1.0f;
  cue.fadeStartVolume = -3000;
  cue.fade = -100;
  cue.volume = -10000;
  cue.soundSlot = 42;
  src.cues.push_back(cue);
  return src;
}

// What each version keeps of FullSource: later fields read as zero in older versions.
TEST(EffectDefinition, RoundTripsEveryVersion) {
  // These are every version the reader accepts; the next test shows 1.01 and 1.10 refused.
  const float versions[] = {1.02f, 1.03f, 1.04f, 1.05f, 1.06f, 1.07f, 1.08f, 1.09f};
  for (float v : versions) {
    SCOPED_TRACE(v);
    CEffectDefinition d;
    ASSERT_TRUE(Parse(&d, WriteEfc(FullSource(v))));
    EXPECT_STREQ(d.path, "Data\\Efc_test.efc");
    ASSERT_EQ(d.elementCount, 3);
    ASSERT_EQ(d.cueCount, 1);

    const EffectElementRecord& m = d.elements[0];
    EXPECT_STREQ(m.name, "Efc_beem_01.x");
    EXPECT_EQ(m.kind, kEfcKindMesh);
    EXPECT_EQ(m.depthSorted, 1u);
    EXPECT_FLOAT_EQ(m.sortRadius, 3.5f);
    ASSERT_EQ(m.keyframeCount, 2u);
    EXPECT_FLOAT_EQ(m.keyframes[1].position.y, 2.0f);
    EXPECT_EQ(m.keyframes[1].subsetMap[0], 5);
    // Keyframes of 1.02-1.03 end before the texture offsets.
    EXPECT_FLOAT_EQ(m.keyframes[1].texOffsetU, v <= 1.03f ? 0.0f : 0.25f);

    const EffectElementRecord& b = d.elements[1];
    EXPECT_EQ(b.particleCount, 300);
    EXPECT_FLOAT_EQ(b.maxParticleSpeed, 2.5f);
    EXPECT_EQ(b.particleMotion, kEfcExpandX | kEfcSpin);
    EXPECT_FLOAT_EQ(b.gravity, -9.8f);
    ASSERT_EQ(b.frameRecordCount, 2);
    EXPECT_EQ(b.frameRecordArray[1].left, 32);
    EXPECT_EQ(b.frameRecordArray[1].right, 64);

    const EffectElementRecord& r = d.elements[2];
    // Trail and segment fields appear from 1.04, so older versions read them as zero.
    EXPECT_EQ(r.segmentCount, v >= 1.04f ? 10 : 0);
    EXPECT_FLOAT_EQ(r.trailAlpha, v >= 1.04f ? 0.5f : 0.0f);
    // Path, curve and ribbon-count fields start at 1.08, and the resource slot starts at 1.09.
    EXPECT_FLOAT_EQ(r.pathEnd.y, v >= 1.08f ? 10.0f : 0.0f);
    EXPECT_FLOAT_EQ(r.curveAngle, v >= 1.08f ? 45.0f : 0.0f);
    EXPECT_EQ(r.ribbonCount, v >= 1.08f ? 3 : 0);
    EXPECT_EQ(r.resourceSlot, v >= 1.09f ? 77 : 0);

    const EffectCueRecord& c = d.cues[0];
    EXPECT_STREQ(c.name, "Sound\\se_hit.wav");
    EXPECT_EQ(c.playFlags, 1u);
    EXPECT_FLOAT_EQ(c.stopTime, 1.0f);
    // Cue fade and volume are stored from 1.07, and the cue's sound slot from 1.09.
    EXPECT_EQ(c.fade, v >= 1.07f ? -100 : 0);
    EXPECT_EQ(c.volume, v >= 1.07f ? -10000 : 0);
    EXPECT_EQ(c.soundSlot, v >= 1.09f ? 42 : 0);
  }
}

TEST(EffectDefinition, RefusesBadVersionsAndShortFiles) {
  // A refused version must leave path empty, so a failed load leaves no half-filled definition
  // behind.
  for (float v : {1.01f, 1.10f, 0.0f, 2.0f}) {
    CEffectDefinition d;
    EXPECT_FALSE(Parse(&d, WriteEfc(FullSource(v)))) << v;
    EXPECT_STREQ(d.path, "");
  }
  std::string full = WriteEfc(FullSource(1.09f));
  CEffectDefinition d;
  EXPECT_FALSE(Parse(&d, full.substr(0, 3)));
  // Keyframes claimed beyond the data fail the load instead of allocating blindly.
  EXPECT_FALSE(Parse(&d, full.substr(0, 6 + 3 * 420 + 292 + 30)));
  std::string huge = full;
  // These four bytes overwrite data inside a valid file with FF FF FF 7F, which reads as
  // 0x7FFFFFFF in little-endian order; the parse must still fail.
  huge[6 + 300] = char(0xFF), huge[6 + 301] = char(0xFF), huge[6 + 302] = char(0xFF), huge[6 + 303] = char(0x7F);
  EXPECT_FALSE(Parse(&d, huge));
}

// Element 0's span starts at 0, so it gets a default keyframe with alpha 0, red 255 and an
// identity subset map (entry 7 holds 7). Element 1 starts at 0.5 and gets none.
TEST(EffectDefinition, DefaultKeyframeOnlyWhenZeroIsInsideTheSpan) {
  EfcSource src;
  src.elements.push_back(MakeEfcElement("a.dds", 0.0f, 1.0f));
  src.elements.push_back(MakeEfcElement("b.dds", 0.5f, 1.0f));
  CEffectDefinition d;
  ASSERT_TRUE(Parse(&d, WriteEfc(src)));
  ASSERT_EQ(d.elements[0].keyframeCount, 1u);
  const EffectKeyframe& k = d.elements[0].keyframes[0];
  EXPECT_EQ(k.alpha, 0);
  EXPECT_EQ(k.red, 255);
  EXPECT_EQ(k.subsetMap[7], 7);
  EXPECT_EQ(d.elements[1].keyframeCount, 0u);
  // Sampling an element without keyframes must not read a missing array: it gives nothing.
  EffectSample s;
  memset(static_cast<void*>(&s), 0x55, sizeof s);  // garbage, to see it cleared
  EXPECT_FALSE(SampleEffectElement(&d.elements[1], 0.7f, &s));
  EXPECT_EQ(s.alpha, 0);
}

// A segment count of 49 and a ribbon count of 9 are cut down to the shared limits, and the
// frame-record flag is dropped because no records follow it.
TEST(EffectDefinition, ClampsWhatTheSharedRibbonBuffersCannotHold) {
  EfcSource src;
  EfcElementSource e = MakeEfcElement("r.dds", 0, 1);
  e.record.flags = kEfcRibbonPath;
  e.record.segmentCount = 49;
  e.record.ribbonCount = 9;
  e.record.frameRecords = 1;  // flag without records
  src.elements.push_back(e);
  CEffectDefinition d;
  ASSERT_TRUE(Parse(&d, WriteEfc(src)));
  EXPECT_EQ(d.elements[0].segmentCount, kEfcMaxRibbonSegments);
  EXPECT_EQ(d.elements[0].ribbonCount, kEfcMaxRibbons);
  EXPECT_EQ(d.elements[0].frameRecords, 0u);
}

// Only channels whose flag is set are interpolated; channels without a flag keep the first
// keyframe's value.
TEST(EffectSampling, InterpolatesKeyedChannelsOnly) {
  EffectElementRecord e{};
  e.kind = kEfcKindTexture;
  e.endTime = 1.0f;
  EffectKeyframe keys[2] = {MakeEfcKeyframe(0.0f), MakeEfcKeyframe(1.0f)};
  keys[1].alpha = 0;
  keys[1].position = CVector3(10, 0, 0);
  e.keyframes = keys;
  e.keyframeCount = 2;
  EffectSample s;

  e.flags = kEfcKeyAlpha;
  EXPECT_TRUE(SampleEffectElement(&e, 0.5f, &s));
  EXPECT_EQ(s.alpha, 127);  // trunc(0.5 * -255 + 255)
  EXPECT_FLOAT_EQ(s.position.x, 0.0f);

  // With position keyed, x moves from 0 to 10, so 0.5 s gives 5, while alpha stays at 255 because
  // it is no longer keyed.
  e.flags = kEfcKeyPosition;
  EXPECT_TRUE(SampleEffectElement(&e, 0.5f, &s));
  EXPECT_EQ(s.alpha, 255);
  EXPECT_FLOAT_EQ(s.position.x, 5.0f);

  // Past the end: keyed channels from the last keyframe; outside the span: false.
  EXPECT_FALSE(SampleEffectElement(&e, 1.5f, &s));
  EXPECT_FLOAT_EQ(s.position.x, 10.0f);
  e.keyframes = nullptr;  // the array lives on the stack
  e.keyframeCount = 0;
}

TEST(EffectSampling, AddKeyframeInsertsTheSampledState) {
  EffectElementRecord e{};
  e.flags = kEfcKeyAlpha;
  e.endTime = 2.0f;
  ASSERT_TRUE(AddKeyframe(0.0f, &e));
  e.keyframes[0].alpha = 200;
  ASSERT_TRUE(AddKeyframe(2.0f, &e));  // appended copy of the last
  e.keyframes[1].alpha = 0;
  // The keyframe inserted at 1.0 is sampled between 200 at 0 s and 0 at 2 s, which gives 100.
  ASSERT_TRUE(AddKeyframe(1.0f, &e));  // inserted between, sampled
  ASSERT_EQ(e.keyframeCount, 3u);
  EXPECT_FLOAT_EQ(e.keyframes[1].time, 1.0f);
  EXPECT_EQ(e.keyframes[1].alpha, 100);
  EXPECT_FALSE(AddKeyframe(1.0f, &e));  // same time exists
  EXPECT_FALSE(AddKeyframe(3.0f, &e));  // outside the span
  // The test owns the array AddKeyframe built and releases it with free.
  free(e.keyframes);
}

TEST(EffectDefinition, SurvivesMutatedFiles) {
  std::vector<std::string> seeds;
  for (float v : {1.02f, 1.05f, 1.07f, 1.08f, 1.09f}) seeds.push_back(WriteEfc(FullSource(v)));
  // 3000 mutations over the five version seeds use a fixed seed value, so any failure repeats.
  vorn_test::RunMutations(seeds, 3000, 0xEFC, [](const std::string& bytes) {
    CEffectDefinition d;
    if (Parse(&d, bytes)) {
      EffectSample s;
      for (int i = 0; i < d.elementCount; ++i) {
        SampleEffectElement(&d.elements[i], 0.5f, &s);
        // Whatever bytes were mutated, a successful parse must leave the segment count within 255.
        EXPECT_LE(d.elements[i].segmentCount, 255);
      }
    }
  });
}

}  // namespace
