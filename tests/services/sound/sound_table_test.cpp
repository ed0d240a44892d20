// The sound table: playing, voices, volumes, fades, distance attenuation and pausing, heard
// through the memory output.
#include <algorithm>
#include <cmath>

#include "sound_test_util.h"

namespace {

using sound_test::Distinct;
using sound_test::SoundTest;
using sound_test::StereoWav;

// Each test loads distinct-sample WAVs into table slots and compares what the memory output mixes
// against those samples, so any wrong position, gain or overlap shows as a mismatch. Mix advances
// playback by a number of frames, while Pass advances the overridden clock and runs one frame's
// UpdateSounds, which is what drives fades and distance attenuation. Every test starts from the
// fixture's 136-slot table with rolloff 4.
constexpr uint16_t kSlot = 20;

class SoundTable : public SoundTest {
 protected:
  // The default 2000 stereo frames give 4000 samples in data_, which is kept as the reference that
  // the mixed output is checked against.
  void LoadTone(uint16_t slot = kSlot, uint8_t voices = 1, uint32_t frames = 2000) {
    data_ = Distinct(frames);
    Write("Sound\\Se\\tone.wav", StereoWav(data_));
    ASSERT_TRUE(LoadSound("Sound\\Se\\tone.wav", 0, slot, voices));
  }
  std::vector<int16_t> data_;
};

TEST_F(SoundTable, StaticWavPlaysItsSamplesAtTheVolumeGiven) {
  LoadTone();
  struct Case {
    int32_t volume;
    // The gains follow 10^(volume/2000): -600 gives 10^-0.3 ≈ 0.5012, and -10000 gives 10^-5,
    // which rounds to 0.
    double gain;
  } cases[] = {{0, 1.0}, {-600, 0.5012}, {-10000, 0.0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SetSoundVoiceVolume(kSlot, 0, c.volume));
    ASSERT_TRUE(PlaySoundVoice(kSlot, 0, 0, true));
    auto out = Mix(2000);
    for (size_t i = 0; i < out.size(); ++i) {
      // Full volume must pass samples through bit-exact; scaled volumes may be off by one from
      // rounding.
      if (c.volume == 0)
        ASSERT_EQ(out[i], data_[i]) << i;
      else
        ASSERT_NEAR(out[i], data_[i] * c.gain, 1.0) << c.volume << " at " << i;
    }
  }
}

TEST_F(SoundTable, PlaysOnceOrLooped) {
  LoadTone();
  ASSERT_TRUE(PlaySoundVoice(kSlot, 0, 0, true));
  // 3000 frames are 6000 samples and the data is only 4000, so the last 2000 samples show that a
  // play-once voice falls silent after its data.
  auto out = Mix(3000);
  EXPECT_TRUE(std::equal(data_.begin(), data_.end(), out.begin()));
  EXPECT_TRUE(std::all_of(out.begin() + 4000, out.end(), [](int16_t v) { return v == 0; }));
  EXPECT_FALSE(IsSoundVoicePlaying(kSlot, 0));

  ASSERT_TRUE(PlaySoundVoice(kSlot, 0, kSoundPlayLooping, true));
  out = Mix(5000);
  // 5000 frames are 10000 samples, which wrap over the 4000-sample data two and a half times.
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], data_[i % data_.size()]) << i;
  EXPECT_TRUE(IsSoundVoicePlaying(kSlot, 0));
  EXPECT_EQ(g_Sounds[kSlot]->voices[0]->playFlags, kSoundPlayLooping);
  ASSERT_TRUE(StopSoundVoice(kSlot, 0, true));
  EXPECT_EQ(g_Sounds[kSlot]->voices[0]->playFlags, 0u);
  out = Mix(100);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }));
}

TEST_F(SoundTable, VoicesOfOneSoundPlayIndependently) {
  LoadTone(kSlot, 2);
  ASSERT_TRUE(PlaySoundVoice(kSlot, 0, 0, true));
  auto first = Mix(500);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), data_.begin()));
  // Voice 0 has already played 500 frames (1000 samples), so here it contributes data_[1000 + i]
  // while voice 1 starts at data_[i], and their sum is clamped to the int16 range.
  ASSERT_TRUE(PlaySoundVoice(kSlot, 1, 0, true));
  auto both = Mix(500);
  for (size_t i = 0; i < both.size(); ++i)
    ASSERT_EQ(both[i], std::clamp(data_[1000 + i] + data_[i], -32768, 32767)) << i;
  ASSERT_TRUE(StopSoundVoice(kSlot, 0, true));
  EXPECT_TRUE(IsSoundVoicePlaying(kSlot, 1));
  auto second = Mix(500);
  // Voice 1 was started 500 frames ago, so it is now at sample 1000.
  EXPECT_TRUE(std::equal(second.begin(), second.end(), data_.begin() + 1000));
}

TEST_F(SoundTable, FreeVoiceSearch) {
  LoadTone(kSlot, 3);
  EXPECT_EQ(PlaySoundOnFreeVoice(kSlot, kSoundPlayLooping, true), 0);
  EXPECT_EQ(PlaySoundOnFreeVoice(kSlot, kSoundPlayLooping, true), 1);
  EXPECT_EQ(PlaySoundOnFreeVoice(kSlot, kSoundPlayLooping, true), 2);
  EXPECT_EQ(PlaySoundOnFreeVoice(kSlot, kSoundPlayLooping, true), kNoFreeVoice);
  // A paused voice is not free; a stopped one is.
  PauseSoundRange(kSlot, kSlot + 1);
  StopSoundVoice(kSlot, 1, true);
  EXPECT_EQ(PlaySoundOnFreeVoice(kSlot, 0, true), 1);
  // Failures are never a voice number.
  EXPECT_EQ(PlaySoundOnFreeVoice(9999, 0, true), kNoFreeVoice);
  EXPECT_EQ(PlaySoundOnFreeVoice(5, 0, true), kNoFreeVoice);  // empty slot
}

TEST_F(SoundTable, VolumeOffsetAddsToEveryVoiceVolume) {
  LoadTone(kSlot, 2);
  ASSERT_TRUE(SetSoundVolumeOffset(kSlot, -2000));
  EXPECT_EQ(BufferVolume(kSlot, 0), -2000);
  EXPECT_EQ(BufferVolume(kSlot, 1), -2000);
  struct Case {
    int32_t volume, heard;
  } cases[] = {{500, -1500}, {3000, 0}, {-9000, -10000}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SetSoundVoiceVolume(kSlot, 1, c.volume));
    EXPECT_EQ(BufferVolume(kSlot, 1), c.heard) << c.volume;
  }
  EXPECT_EQ(BufferVolume(kSlot, 0), -2000);
}

TEST_F(SoundTable, FadeUpStepsOncePer17MsOfFrameTime) {
  LoadTone();
  PlaySoundVoice(kSlot, 0, kSoundPlayLooping, true);
  // Steps of 500 from -10000 to 0 make twenty steps in all.
  ASSERT_TRUE(FadeSoundVoice(kSlot, 0, kSoundFadeUp, -10000, 0, 500));
  EXPECT_EQ(BufferVolume(kSlot, 0), -10000);
  Pass(40);  // a long pass takes one step, the excess is dropped
  EXPECT_EQ(BufferVolume(kSlot, 0), -9500);
  Pass(10);
  EXPECT_EQ(BufferVolume(kSlot, 0), -9500);
  // The 10 ms and 7 ms passes together reach 17 ms, so frame time below one step carries over
  // between passes.
  Pass(7);
  EXPECT_EQ(BufferVolume(kSlot, 0), -9000);
  // Seventeen more steps go from -9000 to -9000 + 17 × 500 = -500.
  for (int i = 0; i < 17; ++i) Pass(17);
  EXPECT_EQ(BufferVolume(kSlot, 0), -500);
  EXPECT_NE(g_Sounds[kSlot]->voices[0]->mode & kVoiceFadingUp, 0u);
  Pass(17);  // the twentieth step reaches 0 and ends the fade
  EXPECT_EQ(BufferVolume(kSlot, 0), 0);
  EXPECT_EQ(g_Sounds[kSlot]->voices[0]->mode, 0u);
  EXPECT_TRUE(IsSoundVoicePlaying(kSlot, 0));
}

TEST_F(SoundTable, FadeDownEndsInAStopAndRewind) {
  LoadTone();
  PlaySoundVoice(kSlot, 0, kSoundPlayLooping, true);
  CVector3 at(0, 0, 0);
  SetListenerPosition(&at, 0);
  SetSoundVoicePosition(kSlot, 0, &at, false);
  Mix(300);
  // Steps of 100 from 0 to -10000 make 100 steps, so 99 passes leave the voice at -9900.
  ASSERT_TRUE(FadeSoundVoice(kSlot, 0, kSoundFadeDown, 0, -10000, 100));
  for (int i = 0; i < 99; ++i) Pass(17);
  EXPECT_TRUE(IsSoundVoicePlaying(kSlot, 0));
  EXPECT_EQ(BufferVolume(kSlot, 0), -9900);
  Pass(17);
  SoundVoice* v = g_Sounds[kSlot]->voices[0].get();
  EXPECT_FALSE(IsSoundVoicePlaying(kSlot, 0));
  EXPECT_EQ(v->mode, 0u) << "fade and attenuation both end";
  EXPECT_EQ(v->currentVolume, -10000);
  uint32_t play = 1;
  v->buffer->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 0u);
  SetListenerPosition(nullptr, 0);
}

TEST_F(SoundTable, DistanceAttenuation) {
  LoadTone();
  CVector3 listener(10, 0, 0);
  // The listener's position is stored as reference 2, and every case below is measured from (10,
  // 0, 0).
  SetListenerPosition(&listener, 2);
  struct Case {
    CVector3 at;
    int32_t volume, heard;
  } cases[] = {
      {CVector3(10, 0, 0), 0, 0},              // at the reference
      {CVector3(10, 0, 250), 0, -1000},        // 1 dB per 25 units
      {CVector3(10, 300, 400), -2000, -4000},  // 500 units from a voice at -2000
      {CVector3(10, 0, 2000), -3000, -10000},  // 8000 below -3000 stops at silence
      {CVector3(4000, 0, 0), 0, -10000},       // beyond 2500 units: silent
  };
  for (const Case& c : cases) {
    PlaySoundVoice(kSlot, 0, kSoundPlayLooping, true);
    SetSoundVoiceVolume(kSlot, 0, c.volume);
    ASSERT_TRUE(SetSoundVoicePosition(kSlot, 0, &c.at, false));
    // Attenuation is applied as soon as the position is set, without waiting for a pass.
    EXPECT_EQ(BufferVolume(kSlot, 0), c.heard) << "at once";
    Pass(120);  // recomputed per pass from 102 ms on
    EXPECT_EQ(BufferVolume(kSlot, 0), c.heard);
  }
  // A followed position is read again every pass.
  CVector3 moving(10, 0, 0);
  SetSoundVoiceVolume(kSlot, 0, 0);
  // With following on, the pointer to moving is kept, so the change to z below is picked up on the
  // next pass: 500 units give -2000.
  SetSoundVoicePosition(kSlot, 0, &moving, true);
  moving.z = 500;
  Pass(120);
  EXPECT_EQ(BufferVolume(kSlot, 0), -2000);
  SetListenerPosition(nullptr, 2);
}

TEST_F(SoundTable, AttenuationWithoutReferencesOrRolloffOrPlay) {
  LoadTone();
  PlaySoundVoice(kSlot, 0, kSoundPlayLooping, true);
  SetSoundVoiceVolume(kSlot, 0, 0);
  CVector3 at(1, 2, 3);
  SetSoundVoicePosition(kSlot, 0, &at, false);
  // No listener reference has been set in this test, so the voice is treated as the whole range
  // away.
  EXPECT_EQ(BufferVolume(kSlot, 0), -10000) << "no reference: the whole range away";
  Pass(50);
  EXPECT_NE(g_Sounds[kSlot]->voices[0]->mode & kVoiceAttenuate, 0u);
  // Rolloff 0 makes the next pass drop the attenuation mode.
  SetSoundRolloff(0);
  Pass(60);
  EXPECT_EQ(g_Sounds[kSlot]->voices[0]->mode & kVoiceAttenuate, 0u) << "rolloff 0 switches off";
  SetSoundRolloff(4);
  SetSoundVoicePosition(kSlot, 0, &at, true);
  StopSoundVoice(kSlot, 0, true);
  // A position set while stopped must neither switch attenuation on nor keep the pointer it was
  // given.
  SetSoundVoicePosition(kSlot, 0, &at, true);  // positioned while stopped
  Pass(110);
  EXPECT_EQ(g_Sounds[kSlot]->voices[0]->mode & kVoiceAttenuate, 0u) << "not playing";
  EXPECT_EQ(g_Sounds[kSlot]->voices[0]->followed, nullptr);
}

TEST_F(SoundTable, PauseAndResumeBySlotRange) {
  data_ = Distinct(3000);
  Write("a.wav", StereoWav(data_));
  for (uint16_t slot : {10, 12, 30, 31}) ASSERT_TRUE(LoadSound("a.wav", 0, slot, 1));
  for (uint16_t slot : {10, 12, 30}) PlaySoundVoice(slot, 0, kSoundPlayLooping, true);
  // Slots 12 and 30 are muted, so only slot 10 can be heard; once it is paused, the mix must be
  // all zeros even though slot 30 keeps running.
  SetSoundVoiceVolume(12, 0, -10000);
  SetSoundVoiceVolume(30, 0, -10000);
  Mix(1000);
  PauseSoundRange(10, 20);
  EXPECT_TRUE(g_Sounds[10]->voices[0]->paused);
  EXPECT_FALSE(g_Sounds[30]->voices[0]->paused);
  EXPECT_TRUE(IsSoundVoicePlaying(10, 0)) << "a paused voice counts as playing";
  auto quiet = Mix(500);
  EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](int16_t v) { return v == 0; }));
  // Pausing twice still needs only one resume, so pauses are not counted.
  PauseAllSounds();
  PauseAllSounds();
  ResumeAllSounds();
  for (uint16_t slot : {10, 12, 30}) EXPECT_FALSE(g_Sounds[slot]->voices[0]->paused) << slot;
  EXPECT_FALSE(IsSoundVoicePlaying(31, 0)) << "never played, not resumed";
  auto resumed = Mix(500);
  // Slot 10 mixed 1000 frames before its pause, and the paused mix did not advance it, so it
  // resumes at sample 2000.
  EXPECT_TRUE(std::equal(resumed.begin(), resumed.end(), data_.begin() + 2000))
      << "continues where it stopped";
  // The upper bound beyond the table is clipped, so every loaded slot gets paused.
  PauseSoundRange(0, 60000);  // clipped to the table
  EXPECT_TRUE(g_Sounds[30]->voices[0]->paused);
}

TEST_F(SoundTable, NamesSlotsAndGrowth) {
  Write("Sound\\Menu\\se_menu_select.wav", StereoWav(Distinct(10)));
  ASSERT_TRUE(LoadSound("Sound\\Menu\\se_menu_select.wav", 0, 11, 1));
  ASSERT_TRUE(LoadSound("Sound\\Menu\\se_menu_select.wav", 0, 200, 1));
  // Loading into slot 200 grows the table to 201 slots.
  EXPECT_EQ(GetSoundCount(), 201);
  EXPECT_EQ(FindSoundByName("Sound\\Menu\\se_menu_select.wav"), 11);
  // Name lookup matches exactly, so changes in case or in the path separator both miss.
  EXPECT_EQ(FindSoundByName("sound\\menu\\se_menu_select.wav"), -1);
  EXPECT_EQ(FindSoundByName("Sound/Menu/se_menu_select.wav"), -1);
  // Shrinking keeps the slots below the new size, so slot 11 is still found.
  ResizeSoundTable(100);
  EXPECT_EQ(GetSoundCount(), 100);
  EXPECT_EQ(FindSoundByName("Sound\\Menu\\se_menu_select.wav"), 11);
  EXPECT_TRUE(FreeSound(11));
  EXPECT_EQ(g_Sounds[11], nullptr);
  EXPECT_FALSE(FreeSound(11));
  EXPECT_FALSE(PlaySoundVoice(11, 0, 0, true));
  EXPECT_FALSE(PlaySoundVoice(500, 0, 0, true));
  EXPECT_FALSE(StopSoundVoice(50, 0, true));
}

}  // namespace

namespace {

TEST_F(SoundTable, StartUpAndShutdown) {
  ShutdownSound();
  EXPECT_EQ(GetSoundCount(), 0);
  // With the listener: its factors start at 1; without slots there is no table yet.
  ASSERT_TRUE(InitSound(nullptr, true, 0));
  EXPECT_EQ(GetSoundCount(), 0);
  EXPECT_EQ(g_Sounds, nullptr);
  EXPECT_FLOAT_EQ(g_ListenerRefs.rolloff, 1.0f);
  EXPECT_FLOAT_EQ(g_ListenerRefs.doppler, 1.0f);
  CVector3 at(1, 2, 3);
  SetListenerPosition(&at, 4);  // moves the listener, stores no reference
  for (const CVector3* ref : g_ListenerRefs.refs) EXPECT_EQ(ref, nullptr);
  ShutdownSound();
  // A device that cannot be had fails the start with its message.
  plat::SoundDevice* taken = plat::SoundDevice::Create();
  ASSERT_NE(taken, nullptr);
  sound_test::Boxes().clear();
  EXPECT_FALSE(InitSound(nullptr, false, 136));
  ASSERT_EQ(sound_test::Boxes().size(), 1u);
  EXPECT_EQ(sound_test::Boxes()[0], SoundErrorText(kSoundErrCreateDevice));
  // Once the held device is released, the same start succeeds and builds the 136-slot table.
  taken->Release();
  ASSERT_TRUE(InitSound(nullptr, false, 136));
  EXPECT_EQ(GetSoundCount(), 136);
}

}  // namespace
