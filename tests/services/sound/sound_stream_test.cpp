// Streamed and looped plays and their threads, heard through the memory output, where every
// notification is served before the mix goes on.
#include <algorithm>

#include "sound_test_util.h"
#include "tools/sampledata/pack_writer.h"

namespace {

using sound_test::Distinct;
using sound_test::SoundTest;
using sound_test::StereoWav;
using sound_test::ToneOgg;

constexpr uint32_t kRate = 44100;

class SoundStream : public SoundTest {
 protected:
  // A 3.5 s Ogg stream in slot 2 and its whole decoded PCM (a static load of the same file).
  void LoadOggStream(double seconds = 3.5) {
    Write("Sound\\Bgm\\song.ogg", ToneOgg(seconds));
    ASSERT_TRUE(LoadSound("Sound\\Bgm\\song.ogg", 0, 50, 1));
    ref_ = Pcm(50);
    ASSERT_EQ(ref_.size(), size_t(seconds * kRate) * 2);
    ASSERT_TRUE(LoadStreamSound("Sound\\Bgm\\song.ogg", 2, 1));
  }
  static bool Silent(const std::vector<int16_t>& s, size_t from, size_t to) {
    return std::all_of(s.begin() + from, s.begin() + to, [](int16_t v) { return v == 0; });
  }
  std::vector<int16_t> ref_;
};

TEST_F(SoundStream, WavStreamPlaysItsDataAcrossRefillsAndStartsOver) {
  auto data = Distinct(uint32_t(2.5 * kRate));
  Write("BGM\\Bgm01.wav", StereoWav(data));
  ASSERT_TRUE(LoadStreamSound("BGM\\Bgm01.wav", 3, 1));
  EXPECT_EQ(g_Sounds[3]->master->Size(), kRate * 4 * 2);
  ASSERT_TRUE(PlayStreamSound(3, 0, -1));  // the loop start means nothing to a WAV stream
  auto out = Mix(6 * kRate);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], data[i % data.size()]) << i;
  EXPECT_TRUE(IsSoundVoicePlaying(3, 0));
}

TEST_F(SoundStream, OggPlayedOnceEqualsItsDecodedDataThenStops) {
  LoadOggStream();
  ASSERT_TRUE(PlayStreamSound(2, 0, -1));
  auto out = Mix(6 * kRate);
  ASSERT_TRUE(std::equal(ref_.begin(), ref_.end(), out.begin()))
      << "first difference at "
      << (std::mismatch(ref_.begin(), ref_.end(), out.begin()).first - ref_.begin());
  EXPECT_TRUE(Silent(out, ref_.size(), out.size()));
  EXPECT_FALSE(IsSoundVoicePlaying(2, 0));
  uint32_t play = 1;
  g_Sounds[2]->voices[0]->buffer->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 0u) << "stopped and rewound";
  // It plays again from the start.
  ASSERT_TRUE(PlayStreamSound(2, 0, -1));
  auto again = Mix(kRate);
  EXPECT_TRUE(std::equal(again.begin(), again.end(), ref_.begin()));
}

// A source below the output rate is blended between neighbouring frames; after the data of
// a play-once stream, the frame it blends towards must be silence, not what the other half
// of the buffer held before.
TEST_F(SoundStream, LowRateOggPlayedOnceIsSilentAfterItsData) {
  constexpr uint32_t kLow = 22050;
  // 2.5 s: the end falls in the first half while the second still holds 1..2 s; the tone's
  // frequency puts its peak on the whole second there.
  auto pcm = sampledata::ToneSamples(uint32_t(2.5 * kLow), 2, kLow, 440.25, 12000.0);
  Write("Sound\\Bgm\\low.ogg", sampledata::WriteOgg(pcm, 2, kLow, 0.1f));
  ASSERT_TRUE(LoadStreamSound("Sound\\Bgm\\low.ogg", 4, 1));
  ASSERT_TRUE(PlayStreamSound(4, 0, -1));
  auto out = Mix(4 * kRate);
  EXPECT_FALSE(Silent(out, 0, size_t(2.4 * kRate) * 2));
  const size_t after = size_t(2.5 * kRate) * 2;
  auto loud = std::find_if(out.begin() + after, out.end(), [](int16_t v) { return v != 0; });
  EXPECT_EQ(loud, out.end()) << "sample " << (loud - out.begin()) << " is " << *loud;
  EXPECT_FALSE(IsSoundVoicePlaying(4, 0));
}

TEST_F(SoundStream, OggLoopsAtItsLoopStart) {
  LoadOggStream();
  const size_t n = ref_.size();
  struct Case {
    float loopStart;
    size_t from;  // sample index the loop continues at
  } cases[] = {{0.0f, 0}, {1.5f, size_t(1.5 * kRate) * 2}, {-0.05f, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(PlayStreamSound(2, 0, c.loopStart));
    auto out = Mix(uint32_t(n / 2 + 2 * kRate));
    ASSERT_TRUE(std::equal(ref_.begin(), ref_.end(), out.begin())) << c.loopStart;
    for (size_t k = 0; n + k < out.size() && c.from + k < n; ++k)
      ASSERT_EQ(out[n + k], ref_[c.from + k]) << c.loopStart << " at " << k;
    EXPECT_TRUE(IsSoundVoicePlaying(2, 0));
  }
}

TEST_F(SoundStream, OggStreamFromAPackPlaysLikeTheFile) {
  LoadOggStream(2.5);
  std::string pack, error;
  ASSERT_TRUE(sampledata::BuildPack({{"Sound\\Bgm\\song.ogg", ToneOgg(2.5)}}, &pack, &error));
  Write("Data\\ExData02.gdp", pack);
  CPackFile p;
  ASSERT_TRUE(p.Open("Data\\ExData02.gdp"));
  ASSERT_TRUE(LoadStreamSoundFromPack(&p, "Sound\\Bgm\\song.ogg", 8, 1));
  ASSERT_TRUE(PlayStreamSound(8, 0, 0.5f));
  auto out = Mix(4 * kRate);
  ASSERT_TRUE(std::equal(ref_.begin(), ref_.end(), out.begin()));
  const size_t from = size_t(0.5 * kRate) * 2;
  EXPECT_TRUE(std::equal(out.begin() + ref_.size(), out.end(), ref_.begin() + from));
}

TEST_F(SoundStream, PauseAndResumeKeepTheThreadAndThePlace) {
  LoadOggStream();
  ASSERT_TRUE(PlayStreamSound(2, 0, -1));
  auto a = Mix(uint32_t(1.3 * kRate));
  PauseAllSounds();
  auto quiet = Mix(kRate / 2);
  EXPECT_TRUE(Silent(quiet, 0, quiet.size()));
  EXPECT_TRUE(IsSoundVoicePlaying(2, 0));
  ResumeAllSounds();
  auto b = Mix(uint32_t(2.2 * kRate));
  a.insert(a.end(), b.begin(), b.end());
  EXPECT_TRUE(std::equal(ref_.begin(), ref_.end(), a.begin()))
      << "first difference at "
      << (std::mismatch(ref_.begin(), ref_.end(), a.begin()).first - ref_.begin());
}

TEST_F(SoundStream, StopEndsTheStream) {
  LoadOggStream();
  ASSERT_TRUE(PlayStreamSound(2, 0, 0));
  Mix(kRate);
  ASSERT_TRUE(StopSoundVoice(2, 0, true));
  auto out = Mix(2 * kRate);
  EXPECT_TRUE(Silent(out, 0, out.size()));
  EXPECT_FALSE(IsSoundVoicePlaying(2, 0));
}

TEST_F(SoundStream, LoopedStaticJumpsBackToTheWholeSecond) {
  auto data = Distinct(uint32_t(2.5 * kRate));
  Write("loop.wav", StereoWav(data));
  ASSERT_TRUE(LoadSound("loop.wav", plat::kSoundBufCtrlPositionNotify, 6, 1));
  ASSERT_TRUE(LoadSound("loop.wav", 0, 7, 1));
  EXPECT_FALSE(PlaySoundLooped(7, 0, 1.0f)) << "needs position notification";
  EXPECT_FALSE(IsSoundVoicePlaying(7, 0));
  ASSERT_TRUE(PlaySoundLooped(6, 0, 1.9f));
  auto out = Mix(4 * kRate);
  const size_t jumpAt = size_t((2.5 - 0.02) * kRate * 4) / 4 * 2;  // sample index
  const size_t back = size_t(kRate) * 2;                               // 1.0 s, not 1.9 s
  ASSERT_TRUE(std::equal(out.begin(), out.begin() + jumpAt, data.begin()));
  // ...and again each time it nears the end.
  for (size_t k = 0; jumpAt + k < out.size(); ++k)
    ASSERT_EQ(out[jumpAt + k], data[back + k % (jumpAt - back)]) << k;
  EXPECT_TRUE(IsSoundVoicePlaying(6, 0));
}

TEST_F(SoundStream, ReleasingSoundsEndsTheirThreads) {
  LoadOggStream();
  Write("loop.wav", StereoWav(Distinct(kRate)));
  ASSERT_TRUE(LoadSound("loop.wav", plat::kSoundBufCtrlPositionNotify, 6, 2));
  ASSERT_TRUE(PlayStreamSound(2, 0, 0));
  ASSERT_TRUE(PlayStreamSound(2, 0, 0));  // a new play first ends the running thread
  ASSERT_TRUE(PlaySoundLooped(6, 0, 0));
  ASSERT_TRUE(PlaySoundLooped(6, 1, 0));
  Mix(kRate / 2);
  PauseAllSounds();  // paused threads keep waiting, and must still end on release
  EXPECT_TRUE(FreeSound(2));
  ResizeSoundTable(3);  // drops slot 6 with its two looping voices
  auto out = Mix(kRate / 4);
  EXPECT_TRUE(Silent(out, 0, out.size()));
  // Loading over a playing stream releases it first.
  Write("Sound\\Bgm\\song2.ogg", ToneOgg(0.5));
  ASSERT_TRUE(LoadStreamSound("Sound\\Bgm\\song2.ogg", 1, 1));
  ASSERT_TRUE(PlayStreamSound(1, 0, 0));
  Mix(kRate / 4);
  ASSERT_TRUE(LoadStreamSound("Sound\\Bgm\\song2.ogg", 1, 1));
}

// The same threads against an output that mixes on its own thread, as in the game.
class SoundLive : public SoundTest {
 protected:
  bool MemoryOutput() const override { return false; }
  static uint32_t Cursor(uint16_t slot) {
    uint32_t play = 0;
    g_Sounds[slot]->voices[0]->buffer->GetCurrentPosition(&play, nullptr);
    return play;
  }
};

TEST_F(SoundLive, StreamAndLoopThreadsRunAgainstTheLiveOutput) {
  Write("song.ogg", ToneOgg(2.5));
  Write("loop.wav", StereoWav(Distinct(kRate / 4)));
  ASSERT_TRUE(LoadStreamSound("song.ogg", 2, 1));
  ASSERT_TRUE(LoadSound("loop.wav", plat::kSoundBufCtrlPositionNotify, 6, 1));
  SetSoundVolumeOffset(2, -10000);
  SetSoundVolumeOffset(6, -10000);
  ASSERT_TRUE(PlayStreamSound(2, 0, 0));
  ASSERT_TRUE(PlaySoundLooped(6, 0, 0));
  // Wait until the stream has crossed into its second half: the output runs in real time and
  // a loaded machine may hold it back, so the bound is only a hang guard.
  for (int i = 0; i < 12000 && Cursor(2) < kRate * 4; ++i) plat::SleepMs(5);
  EXPECT_GE(Cursor(2), kRate * 4);
  PauseAllSounds();
  ResumeAllSounds();
  EXPECT_TRUE(IsSoundVoicePlaying(2, 0));
  EXPECT_TRUE(IsSoundVoicePlaying(6, 0));
  EXPECT_TRUE(FreeSound(2));
  EXPECT_TRUE(FreeSound(6));
}

}  // namespace
