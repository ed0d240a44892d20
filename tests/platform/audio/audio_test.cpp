// The mixer behind the sound device, pulled into memory: exact samples, volume law,
// duplicates, formats and position notifications; plus the null output and the RIFF reader.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "support/mutate.h"
#include "platform/audio/audio.h"
#include "platform/audio/riff.h"
#include "tools/sampledata/wav_writer.h"

namespace {

using plat::SoundBuffer;
using plat::SoundDevice;

// Volume, position notifications and the play cursor. Every buffer made with kFlags allows
// notifications, unlike the plain one in RefusesWhatItCannotPlay.
constexpr uint32_t kFlags = plat::kSoundBufCtrlVolume | plat::kSoundBufCtrlPositionNotify |
                            plat::kSoundBufGetCurrentPosition2;

// Format tag 1 with block = channels × bits / 8. For example, stereo 16-bit gives 4 bytes per
// frame and 44100 × 4 = 176400 bytes per second.
plat::WaveFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
  uint16_t block = uint16_t(channels * bits / 8);
  return plat::WaveFormat{1, channels, rate, rate * block, block, bits, 0};
}

class MemoryDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    // Switched on before Create, so the device reports output kind 0 and mixes only when Mix asks.
    plat::UseMemorySoundOutput(true);
    dev_ = SoundDevice::Create();
    ASSERT_NE(dev_, nullptr);
    ASSERT_EQ(dev_->OutputKind(), 0);
  }
  void TearDown() override {
    // Buffers are released before the device that made them.
    for (SoundBuffer* b : made_) b->Release();
    dev_->Release();
    plat::UseMemorySoundOutput(false);
  }
  // A 16-bit stereo buffer at the output rate holding `samples`.
  SoundBuffer* Make(const std::vector<int16_t>& samples, uint32_t flags = kFlags,
                    plat::WaveFormat f = Pcm(2, 44100, 16)) {
    // The size is in bytes: two per int16_t sample.
    SoundBuffer* b = dev_->CreateBuffer(flags, uint32_t(samples.size() * 2), &f);
    EXPECT_NE(b, nullptr);
    Fill(b, samples.data(), samples.size() * 2);
    made_.push_back(b);
    return b;
  }
  void Fill(SoundBuffer* b, const void* bytes, size_t n) {
    void* p;
    uint32_t got;
    // Locks the whole buffer, and the size check makes Fill write exactly the buffer's length.
    ASSERT_TRUE(b->Lock(0, 0, &p, &got, nullptr, nullptr, plat::kSoundLockEntireBuffer));
    ASSERT_EQ(got, n);
    std::memcpy(p, bytes, n);
    ASSERT_TRUE(b->Unlock(p, got, nullptr, 0));
  }
  SoundBuffer* Dup(SoundBuffer* b) {
    SoundBuffer* d = dev_->DuplicateBuffer(b);
    EXPECT_NE(d, nullptr);
    made_.push_back(d);
    return d;
  }
  std::vector<int16_t> Mix(uint32_t frames) {
    // Two int16_t samples per frame because the output is stereo.
    std::vector<int16_t> out(size_t(frames) * 2);
    EXPECT_TRUE(plat::MixSoundToMemory(out.data(), frames));
    return out;
  }
  SoundDevice* dev_ = nullptr;
  std::vector<SoundBuffer*> made_;
};

std::vector<int16_t> Ramp(uint32_t frames) {
  std::vector<int16_t> s(size_t(frames) * 2);
  for (uint32_t i = 0; i < frames; ++i) {
    // Left and right follow different ramps, so swapped channels or an offset show. Over 1000
    // frames, left runs from -3000 to 3993 and right from 1234 to -3761, all within int16_t.
    s[2 * i] = int16_t(i * 7 - 3000);
    s[2 * i + 1] = int16_t(-int(i) * 5 + 1234);
  }
  return s;
}

TEST_F(MemoryDevice, OneShotPlaysItsExactSamplesThenSilenceAndStops) {
  auto data = Ramp(1000);
  SoundBuffer* b = Make(data);
  ASSERT_TRUE(b->Play(0));
  // 1000 frames of data followed by 500 more: the first 2000 samples must match, and the last 1000
  // must be zero.
  auto out = Mix(1500);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
  EXPECT_TRUE(std::all_of(out.begin() + 2000, out.end(), [](int16_t v) { return v == 0; }));
  uint32_t status = 99, play = 99;
  b->GetStatus(&status);
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(play, 0u) << "a finished one-shot play is back at the start";
}

TEST_F(MemoryDevice, LoopingWrapsWithoutGap) {
  auto data = Ramp(300);
  SoundBuffer* b = Make(data);
  ASSERT_TRUE(b->Play(plat::kSoundPlayLooping));
  // 750 frames of a 300-frame loop is 2.5 passes, so sample i must equal data[i % 600].
  auto out = Mix(750);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], data[i % data.size()]) << i;
  uint32_t status = 0;
  b->GetStatus(&status);
  EXPECT_EQ(status, plat::kSoundStatusPlaying | plat::kSoundStatusLooping);
}

TEST_F(MemoryDevice, VolumeFollowsTheDecibelLaw) {
  std::vector<int16_t> data(2000, 20000);
  struct Case {
    int32_t volume;
    double gain;
  } cases[] = {{0, 1.0}, {-600, 0.501187}, {-2000, 0.1}, {-10000, 0.0}};
  for (const Case& c : cases) {
    SoundBuffer* b = Make(data);
    ASSERT_TRUE(b->SetVolume(c.volume));
    ASSERT_TRUE(b->Play(0));
    auto out = Mix(1000);
    EXPECT_NEAR(out[0], 20000 * c.gain, 1.0) << c.volume;
    EXPECT_NEAR(out[1999], 20000 * c.gain, 1.0) << c.volume;
    b->Stop();
  }
  // The last buffer made, left at -10000 by the final case.
  SoundBuffer* b = made_.back();
  EXPECT_FALSE(b->SetVolume(-10001));
  EXPECT_FALSE(b->SetVolume(1));
  int32_t v = 1;
  b->GetVolume(&v);
  EXPECT_EQ(v, -10000) << "a refused volume leaves the last one";
}

TEST_F(MemoryDevice, DuplicatesShareDataButPlayOnTheirOwn) {
  auto data = Ramp(1000);
  SoundBuffer* master = Make(std::vector<int16_t>(2000, 0));
  SoundBuffer* a = Dup(master);
  SoundBuffer* b = Dup(master);
  Fill(master, data.data(), data.size() * 2);  // written after duplication: shared
  // 400 bytes is frame 100, or sample 200, so the mix adds data[i] and data[i + 200], clamped to
  // the int16_t range.
  ASSERT_TRUE(b->SetCurrentPosition(100 * 4));
  ASSERT_TRUE(a->Play(0));
  ASSERT_TRUE(b->Play(0));
  auto out = Mix(400);
  for (size_t i = 0; i < out.size(); ++i) {
    int sum = data[i] + data[i + 200];
    ASSERT_EQ(out[i], std::clamp(sum, -32768, 32767)) << i;
  }
  a->Stop();
  uint32_t pa = 0, pb = 0;
  a->GetCurrentPosition(&pa, nullptr);
  b->GetCurrentPosition(&pb, nullptr);
  // After 400 frames, a stopped by hand keeps its cursor at 400 × 4, unlike a one-shot that ends.
  // b started 100 frames in and stands at 500 of its 1000, so it still plays.
  EXPECT_EQ(pa, 400u * 4);
  EXPECT_EQ(pb, 500u * 4);
  uint32_t sa = 9, sb = 0;
  a->GetStatus(&sa);
  b->GetStatus(&sb);
  EXPECT_EQ(sa, 0u);
  EXPECT_EQ(sb, plat::kSoundStatusPlaying);
}

TEST_F(MemoryDevice, FormatsConvertToStereoAtTheOutputRate) {
  // 8-bit mono: unsigned samples centred on 128, the same on both sides.
  plat::WaveFormat f8 = Pcm(1, 44100, 8);
  SoundBuffer* b8 = dev_->CreateBuffer(kFlags, 4, &f8);
  ASSERT_NE(b8, nullptr);
  made_.push_back(b8);
  const uint8_t bytes[4] = {128, 255, 0, 129};
  Fill(b8, bytes, 4);
  ASSERT_TRUE(b8->Play(0));
  auto out = Mix(4);
  // Each 8-bit byte becomes (byte − 128) × 256 on both sides: 255 → 127 × 256, 0 → -128 × 256, 129
  // → 256.
  const int16_t want[8] = {0, 0, 127 * 256, 127 * 256, -128 * 256, -128 * 256, 256, 256};
  EXPECT_TRUE(std::equal(want, want + 8, out.begin()));
  // 22050 Hz mono lasts twice as many output frames; a constant stays constant.
  plat::WaveFormat f22 = Pcm(1, 22050, 16);
  std::vector<int16_t> mono(100, 1000);
  SoundBuffer* b22 = Make(mono, kFlags, f22);
  ASSERT_TRUE(b22->Play(0));
  out = Mix(250);
  // 100 source frames fill 200 output frames. The left channel of the first 199 must hold 1000,
  // and frame 201 must already be silent.
  for (int i = 0; i < 199; ++i) ASSERT_EQ(out[2 * i], 1000) << i;
  EXPECT_EQ(out[2 * 201], 0);
}

TEST_F(MemoryDevice, RefusesWhatItCannotPlay) {
  // Refused formats: no channels, rate 0, 24-bit samples, three channels. Below that, a zero size
  // and format tag 2 are refused too.
  plat::WaveFormat bad[] = {Pcm(0, 44100, 16), Pcm(2, 0, 16), Pcm(2, 44100, 24), Pcm(3, 44100, 16)};
  for (auto& f : bad) EXPECT_EQ(dev_->CreateBuffer(kFlags, 4000, &f), nullptr);
  plat::WaveFormat ok = Pcm(2, 44100, 16);
  EXPECT_EQ(dev_->CreateBuffer(kFlags, 0, &ok), nullptr);
  ok.formatTag = 2;
  EXPECT_EQ(dev_->CreateBuffer(kFlags, 4000, &ok), nullptr);
  // dev_ is still alive, so a second device is refused.
  EXPECT_EQ(SoundDevice::Create(), nullptr) << "one device at a time";
  SoundBuffer* plain = Make(Ramp(10), plat::kSoundBufCtrlVolume);
  EXPECT_EQ(plain->QueryNotify(), nullptr);
  EXPECT_EQ(plain->Query3D(), nullptr);
  EXPECT_FALSE(plain->SetNotificationPositions(0, nullptr));
}

// A thread that records which event fired and where the cursor was, as the sound threads do.
struct Recorder {
  // Three events, indices 0 to 2. Event 2 is the stop notification in both tests that use the
  // recorder, and it ends the thread.
  plat::SoundEventSet events{3};
  SoundBuffer* buffer;
  std::vector<std::pair<int, uint32_t>> seen;
  std::thread thread;
  explicit Recorder(SoundBuffer* b) : buffer(b) {
    thread = std::thread([this] {
      for (;;) {
        int e = events.WaitAny();
        uint32_t play = 0;
        buffer->GetCurrentPosition(&play, nullptr);
        // The thread writes `seen` without a lock, so tests read it only after joining the thread.
        seen.emplace_back(e, play);
        if (e == 2) break;
      }
      events.Leave();
    });
  }
  ~Recorder() {
    if (thread.joinable()) thread.join();
  }
};

TEST_F(MemoryDevice, NotificationsFireAtStartHalfWrapAndStop) {
  // At the output rate and converted from half of it (two output frames per source frame).
  for (uint32_t rate : {44100u, 22050u}) {
    SoundBuffer* b = Make(Ramp(1000), kFlags, Pcm(2, rate, 16));
    Recorder r(b);
    plat::SoundNotifyPosition pos[3] = {{0, &r.events, 0},
                                        {500 * 4, &r.events, 1},
                                        {plat::kSoundNotifyOffsetStop, &r.events, 2}};
    ASSERT_TRUE(b->SetNotificationPositions(3, pos));
    ASSERT_TRUE(b->Play(plat::kSoundPlayLooping));
    EXPECT_FALSE(b->SetNotificationPositions(3, pos)) << "not while playing";
    // Frame by frame, so the converted cursor also rests between source frames.
    for (uint32_t i = 0; i < 1200 * 44100 / rate; ++i) Mix(1);
    b->Stop();
    r.thread.join();
    std::vector<std::pair<int, uint32_t>> want = {{0, 0}, {1, 2000}, {0, 0}, {2, 800}};
    EXPECT_EQ(r.seen, want) << rate;
  }
}

TEST_F(MemoryDevice, OneShotEndRaisesTheStopNotification) {
  // 100 frames mixed for 150, so the one-shot ends inside the mix and fires only the stop event.
  SoundBuffer* b = Make(Ramp(100));
  Recorder r(b);
  plat::SoundNotifyPosition pos[1] = {{plat::kSoundNotifyOffsetStop, &r.events, 2}};
  ASSERT_TRUE(b->SetNotificationPositions(1, pos));
  ASSERT_TRUE(b->Play(0));
  Mix(150);
  r.thread.join();
  ASSERT_EQ(r.seen.size(), 1u);
  EXPECT_EQ(r.seen[0].first, 2);
}

TEST(NullOutput, StartsWithoutHardwareAndKeepsTime) {
  // With memory output off, the device drives its own output thread, so its kind is not 0 and the
  // play cursor moves on in real time.
  plat::UseMemorySoundOutput(false);
  SoundDevice* dev = SoundDevice::Create();
  ASSERT_NE(dev, nullptr);
  EXPECT_NE(dev->OutputKind(), 0);
  plat::WaveFormat f = Pcm(2, 44100, 16);
  // One second of stereo 16-bit audio: 44100 frames × 4 bytes. It plays at -10000, the silent end
  // of the volume range.
  SoundBuffer* b = dev->CreateBuffer(kFlags, 44100 * 4, &f);
  ASSERT_NE(b, nullptr);
  b->SetVolume(-10000);
  ASSERT_TRUE(b->Play(plat::kSoundPlayLooping));
  uint32_t play = 0;
  // The output thread runs in real time; a loaded machine may hold it back for a while, so
  // the bound is only a hang guard.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (play == 0 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    b->GetCurrentPosition(&play, nullptr);
  }
  EXPECT_GT(play, 0u) << "the output consumes the mix";
  // MixSoundToMemory reports false in this set-up.
  EXPECT_FALSE(plat::MixSoundToMemory(nullptr, 0));
  b->Release();
  dev->Release();
}

// ---- RIFF reader ----

std::string TestWav() {
  sampledata::WavSpec wav;
  // A LIST chunk of 3 bytes before the format: 8 header bytes, "abc" and one pad byte make 12.
  wav.chunksBeforeFormat = std::string("LIST\x03\0\0\0abc\0", 12);  // odd size, padded
  return sampledata::WriteWav(wav, sampledata::Pcm16Bytes(Ramp(10)));
}

// Enters the RIFF chunk only if its form is WAVE, finds fmt, steps back out of it and finds data,
// then reads it. The result is true only when all of data's stated size is read.
bool Walk(const std::string& bytes, plat::RiffChunk* data, std::string* pcm) {
  std::unique_ptr<plat::RiffReader> r(plat::RiffReader::OpenMemory(bytes.data(), bytes.size()));
  plat::RiffChunk riff, fmt;
  if (!r || !r->Descend(&riff, nullptr, plat::RiffId('W', 'A', 'V', 'E'), true)) return false;
  if (!r->Descend(&fmt, &riff, plat::RiffId('f', 'm', 't', ' '), false)) return false;
  if (!r->Ascend(fmt) || !r->Descend(data, &riff, plat::RiffId('d', 'a', 't', 'a'), false))
    return false;
  pcm->resize(data->size);
  return r->Read(&(*pcm)[0], data->size) == data->size;
}

TEST(RiffReader, WalksPastOtherChunksAndPads) {
  plat::RiffChunk data;
  std::string pcm;
  ASSERT_TRUE(Walk(TestWav(), &data, &pcm));
  EXPECT_EQ(pcm, sampledata::Pcm16Bytes(Ramp(10)));
  EXPECT_EQ(data.size, 40u);
}

TEST(RiffReader, BoundsTheSizesItIsGiven) {
  std::string good = TestWav();
  // The data chunk comes last: 40 bytes of PCM (10 stereo 16-bit frames), after its own 4-byte
  // size field.
  size_t dataSizeAt = good.size() - 40 - 4;
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
  };
  std::string pastEnd = good, riffTooBig = good, truncated = good.substr(0, good.size() - 1),
              notWave = good;
  // Raises the data size's low byte to 41.
  pastEnd[dataSizeAt] = 41;  // one byte more than is there
  // Bytes 4 and 5 are the low bytes of the outer RIFF size, so the stated size exceeds the file.
  riffTooBig[4] = char(0xFF);
  riffTooBig[5] = char(0xFF);  // a sloppy outer size is bounded by the file
  // Byte 8 is the first letter of the form type.
  notWave[8] = 'X';
  Case cases[] = {{"good", good, true},
                  {"data chunk past the end", pastEnd, false},
                  {"outer size too big", riffTooBig, true},
                  {"truncated data", truncated, false},
                  {"not WAVE", notWave, false},
                  {"empty", "", false}};
  for (const Case& c : cases) {
    plat::RiffChunk data;
    std::string pcm;
    EXPECT_EQ(Walk(c.bytes, &data, &pcm), c.ok) << c.what;
  }
}

TEST(RiffReader, SurvivesMutants) {
  // 3000 mutants from seed 7. The only check is that a successful walk never returns more bytes
  // than the input holds.
  vorn_test::RunMutations({TestWav()}, 3000, 7, [](const std::string& bytes) {
    plat::RiffChunk data;
    std::string pcm;
    if (Walk(bytes, &data, &pcm)) {
      EXPECT_LE(pcm.size(), bytes.size());
    }
  });
}

}  // namespace

namespace {

// A buffer that a static object of the program still holds when the program ends: that
// object was made before anything used the mixer, so its destructor runs after the mixer's
// would have.
struct HeldAtExit {
  plat::SoundBuffer* buffer = nullptr;
  ~HeldAtExit() {
    if (buffer) buffer->Release();
  }
};
HeldAtExit g_heldAtExit;

TEST(AudioAtExit, ABufferLetGoWhileTheProgramEndsStillFindsTheMixer) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a forked child under ThreadSanitizer";
#else
  // The child ends through std::exit so static destructors run there, while the test process
  // carries on.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    plat::UseMemorySoundOutput(true);
    plat::SoundDevice* device = plat::SoundDevice::Create();
    // Mono 16-bit at 22050 Hz; 4410 bytes is 2205 frames, 0.1 s.
    const plat::WaveFormat f{1, 1, 22050, 44100, 2, 16, 0};
    g_heldAtExit.buffer = device ? device->CreateBuffer(0, 4410, &f) : nullptr;
    // Exit code 3 means the device or buffer could not be made; 0 means the buffer was held and
    // released on exit.
    std::exit(g_heldAtExit.buffer ? 0 : 3);  // the static destructors run here
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal fails here rather than at the exit code.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the sanitizers found the exit's release using freed memory";
#endif
}

}  // namespace

