/*
 * Tests effect instances against a simulated clock. Each test builds an effect source in memory
 * and writes it as an efc file. It loads that file into slot 3 of an eight-entry effect table,
 * then creates an instance from the definition. Time moves forward by calling Pass and then
 * Update, which returns true once the instance has run past its end. Looping sound cues use sound
 * slot 5 and are checked through that slot's voices. TearDown frees every definition before the
 * sound base fixture tears down.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/app.h"
#include "engine/effect.h"
#include "tests/services/sound/sound_test_util.h"
#include "tools/sampledata/efc_writer.h"
#include "tools/sampledata/wav_writer.h"

namespace {

using sound_test::SoundTest;

// Fixture that adds efc loading on top of the sound test base, so effects can both be loaded and
// play their cues.
class EffectInstanceTest : public SoundTest {
 protected:
  // Loads `src` into effect slot 3 of a fresh table without resolving names.
  CEffectDefinition* Load(const EfcSource& src) {
    Write("fx.efc", WriteEfc(src));
    ResizeEffectTable(8);
    EXPECT_TRUE(LoadEffectFromFile("fx.efc", 3, false, ""));
    return GetEffectDefinition(3);
  }
  // An instance of an effect with one looping cue on sound slot 5 (a tone of `frames`
  // frames with `voices` voices).
  CEffectInstance* LoopingCue(uint32_t frames, uint8_t voices, float start, float stop) {
    // The tone is stored as 16-bit PCM and loaded into sound slot 5 with `voices` voices; the cue
    // below names that slot through soundSlot.
    Write("Sound\\loop.wav", sampledata::WriteWav({}, sampledata::Pcm16Bytes(sampledata::ToneSamples(frames, 2, 44100, 440, 8000))));
    EXPECT_TRUE(LoadSound("Sound\\loop.wav", 0, 5, voices));
    EfcSource src;
    src.elements.push_back(MakeEfcElement("a.dds", 0.0f, 3.0f));
    EffectCueRecord cue = MakeEfcCue("loop.wav", start);
    // playFlags 1 is what these tests treat as a looping cue, so stopTime is the only thing that
    // ends it.
    cue.playFlags = 1;
    cue.stopTime = stop;
    cue.soundSlot = 5;
    src.cues.push_back(cue);
    return Load(src)->CreateInstance(nullptr, nullptr, 0);
  }
  // Definitions are freed first, while the sound state from the base fixture still exists.
  void TearDown() override {
    FreeAllEffectDefinitions();
    SoundTest::TearDown();
  }
};

// The length is 2 s, so Update reports false at 1 s and at exactly 2 s, and reports true only
// after another 17 ms.
TEST_F(EffectInstanceTest, FinishesAfterTheLastElementAndWrapsWhenKept) {
  EfcSource src;
  src.elements.push_back(MakeEfcElement("a.dds", 0.0f, 2.0f));
  src.elements[0].keyframes = {MakeEfcKeyframe(0.0f)};
  CEffectDefinition* def = Load(src);
  ASSERT_NE(def, nullptr);
  CEffectInstance* fx = def->CreateInstance(nullptr, nullptr, 1);
  EXPECT_FLOAT_EQ(fx->GetLength(), 2.0f);
  Pass(1000);
  EXPECT_FALSE(fx->Update());
  Pass(1000);  // exactly at the end: still inside
  EXPECT_FALSE(fx->Update());
  Pass(17);
  EXPECT_TRUE(fx->Update());

  // Keeping the effect makes it wrap instead of finish: 1.95 s plus 70 ms is 2.02 s, which wraps
  // past the 2 s length to 0.02 s.
  fx->SetTime(1.95f);
  fx->SetKeep(1);
  EXPECT_FALSE(fx->IsAutoRemove());
  Pass(70);
  EXPECT_FALSE(fx->Update());
  EXPECT_NEAR(fx->GetTime(), 0.02f, 1e-4);
  delete fx;
}

// With a span of zero there is no length to wrap over, so after 50 ms the kept time stays at 0.
TEST_F(EffectInstanceTest, KeptEffectWithoutLengthStaysAtItsStart) {
  EfcSource src;
  src.elements.push_back(MakeEfcElement("a.dds", 0.0f, 0.0f));
  CEffectInstance* fx = Load(src)->CreateInstance(nullptr, nullptr, 0);
  fx->SetKeep(1);
  Pass(50);
  fx->Update();
  EXPECT_FLOAT_EQ(fx->GetTime(), 0.0f);
  delete fx;
}

TEST_F(EffectInstanceTest, LoopingCueStopsOnceAtItsStopTime) {
  CEffectInstance* fx = LoopingCue(44100, 2, 0.1f, 1.0f);
  // The cue runs from 0.1 s to 1.0 s. At 50 ms its state is 0 (waiting), at 150 ms it is 1
  // (playing), and at 1050 ms it is 2 (stopped).
  Pass(50);
  fx->Update();
  EXPECT_EQ(fx->GetCueState(0)->state, 0u);  // not yet at its start
  Pass(100);
  fx->Update();
  ASSERT_EQ(fx->GetCueState(0)->state, 1u);
  // The voice is read while the cue is playing so the same voice can be checked after the stop.
  uint8_t voice = fx->GetCueState(0)->voice;
  EXPECT_TRUE(IsSoundVoicePlaying(5, voice));
  Pass(900);
  fx->Update();
  EXPECT_EQ(fx->GetCueState(0)->state, 2u);
  EXPECT_FALSE(IsSoundVoicePlaying(5, voice));
  // Played again by hand: a later update must not stop it a second time.
  ASSERT_TRUE(PlaySoundVoice(5, voice, 1, true));
  Pass(100);
  fx->Update();
  EXPECT_TRUE(IsSoundVoicePlaying(5, voice));
  delete fx;
}

TEST_F(EffectInstanceTest, DeletingAnInstanceStopsItsLoopingCues) {
  // With one voice in slot 5 the cue can only use voice 0, which is why the checks below name it
  // directly.
  CEffectInstance* fx = LoopingCue(4410, 1, 0.0f, 5.0f);
  Pass(20);
  fx->Update();
  ASSERT_TRUE(IsSoundVoicePlaying(5, 0));
  delete fx;
  EXPECT_FALSE(IsSoundVoicePlaying(5, 0));
}

// Contracting particles start on a sphere of radius equal to their speed, 3, and move inward
// linearly over the 1 s span.
TEST_F(EffectInstanceTest, ContractingParticlesReachTheCentreAtTheEnd) {
  EfcSource src;
  EfcElementSource e = MakeEfcElement("p.dds", 0.0f, 1.0f);
  e.record.particles = 1;
  e.record.particleCount = 5;
  e.record.minParticleSpeed = e.record.maxParticleSpeed = 3.0f;
  e.record.particleMotion = kEfcContractX | kEfcContractY | kEfcContractZ;
  src.elements.push_back(e);
  CEffectInstance* fx = Load(src)->CreateInstance(nullptr, nullptr, 0);
  const EffectParticle* p = fx->GetElementState(0)->particles;
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p[2].startOffset.Length(), 3.0f, 1e-4);
  Pass(500);
  fx->Update();
  // Halfway through, at 0.5 s of 1 s, the radius has shrunk from 3 to 1.5.
  EXPECT_NEAR(p[2].position.Length(), 1.5f, 1e-3);
  Pass(500);
  fx->Update();
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(p[i].position.Length(), 0.0f, 1e-4);
  delete fx;
}

// Releasing slot 3 clears the instance's definition pointer. After that, Update reports finished
// and Draw must still run without the definition.
TEST_F(EffectInstanceTest, ReleasedDefinitionLeavesNoDanglingInstance) {
  EfcSource src;
  EfcElementSource e = MakeEfcElement("p.dds", 0.0f, 1.0f);
  e.record.particles = 1;
  e.record.particleCount = 3;
  e.record.flags = kEfcTrail;
  e.record.segmentCount = 4;
  src.elements.push_back(e);
  CEffectInstance* fx = Load(src)->CreateInstance(nullptr, nullptr, 0);
  ReleaseEffect(3);
  EXPECT_EQ(fx->GetDefinition(), nullptr);
  Pass(20);
  EXPECT_TRUE(fx->Update());
  fx->Draw();
  delete fx;
}

TEST_F(EffectInstanceTest, TrailCopiesFadeStepByStepAndZeroSegmentsAreSafe) {
  EfcSource src;
  // The first pass loads an old-format trail with zero copies; it is only updated and deleted, to
  // show that path runs.
  src.version = 1.03f;  // no segment field: a trail of zero copies
  EfcElementSource e = MakeEfcElement("t.dds", 0.0f, 1.0f);
  e.record.flags = kEfcTrail;
  e.keyframes = {MakeEfcKeyframe(0.0f)};
  src.elements.push_back(e);
  CEffectInstance* old = Load(src)->CreateInstance(nullptr, nullptr, 0);
  Pass(100);
  old->Update();
  delete old;

  src.version = 1.09f;
  src.elements[0].record.segmentCount = 3;
  src.elements[0].record.trailAlpha = 0.5f;
  src.elements[0].record.trailScale = 1.0f;
  src.elements[0].record.trailInterval = 0.05f;
  CEffectInstance* fx = Load(src)->CreateInstance(nullptr, nullptr, 0);
  for (int i = 0; i < 4; ++i) {
    Pass(60);
    fx->Update();
  }
  const EffectSample* trail = fx->GetElementState(0)->trail;
  // After four 60 ms steps at a 0.05 s interval all three copies are filled. Each holds half of
  // the one before it, truncated: 255 × 0.5 gives 127, then 63, then 31.
  EXPECT_EQ(trail[0].alpha, 127);
  EXPECT_EQ(trail[1].alpha, 63);
  EXPECT_EQ(trail[2].alpha, 31);
  delete fx;
}

}  // namespace
