// Shared set-up of the sound tests: a temporary program folder, the memory output, the
// table started as the game starts it, and captured message boxes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/os/os.h"
#include "services/sound.h"
#include "services/sound_links.h"
#include "services/sound_messages.h"
#include "services/sound_object.h"
#include "tools/sampledata/ogg_writer.h"
#include "tools/sampledata/wav_writer.h"

namespace sound_test {

inline uint32_t& Now() {
  static uint32_t now = 5000;
  return now;
}

inline std::vector<std::string>& Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vorn_sound_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_NE(getcwd(old_, sizeof old_), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    Boxes().clear();
    plat::SetMessageBoxHook([](const char* text, const char* caption) {
      EXPECT_STREQ(caption, "错误 ");
      Boxes().push_back(text);
    });
    plat::UseMemorySoundOutput(MemoryOutput());
    ASSERT_TRUE(InitSound(nullptr, false, 136));
    SetSoundRolloff(4.0f);
    plat::SetClockOverride([] { return Now(); });
    g_App.StartFrameTimer(0);
  }
  void TearDown() override {
    ShutdownSound();
    plat::SetClockOverride(nullptr);
    plat::UseMemorySoundOutput(false);
    plat::SetMessageBoxHook(nullptr);
    ASSERT_EQ(chdir(old_), 0);
    std::filesystem::remove_all(dir_);
  }
  // Tests of the live output (the null output here) say false.
  virtual bool MemoryOutput() const { return true; }
  // `path` is a game path with backslashes; folders are made as needed.
  void Write(const std::string& path, const std::string& bytes) {
    std::string p = path;
    for (char& c : p) if (c == '\\') c = '/';
    std::filesystem::path fp(p);
    if (fp.has_parent_path()) std::filesystem::create_directories(fp.parent_path());
    ASSERT_TRUE(sampledata::SaveFile(p, bytes));
  }
  static std::vector<int16_t> Mix(uint32_t frames) {
    std::vector<int16_t> out(size_t(frames) * 2);
    EXPECT_TRUE(plat::MixSoundToMemory(out.data(), frames));
    return out;
  }
  // One main-loop pass that took `ms` of frame time.
  static void Pass(uint32_t ms) {
    Now() += ms;
    g_App.WaitNextFrame();
    UpdateSounds();
  }
  // The PCM a static sound holds (its master buffer).
  static std::vector<int16_t> Pcm(uint16_t slot) {
    CSound* s = g_Sounds[slot];
    void* p;
    uint32_t n;
    std::vector<int16_t> out;
    if (!s->master->Lock(0, 0, &p, &n, nullptr, nullptr, plat::kSoundLockEntireBuffer))
      return out;
    out.resize(n / 2);
    std::memcpy(out.data(), p, n);
    s->master->Unlock(p, n, nullptr, 0);
    return out;
  }
  static int32_t BufferVolume(uint16_t slot, uint8_t voice) {
    int32_t v = 1;
    g_Sounds[slot]->voices[voice]->buffer->GetVolume(&v);
    return v;
  }

  std::string dir_;
  char old_[4096];
};

// Interleaved stereo samples that differ at every frame, so any misplaced sample shows.
inline std::vector<int16_t> Distinct(uint32_t frames) {
  std::vector<int16_t> s(size_t(frames) * 2);
  for (uint32_t i = 0; i < frames; ++i) {
    s[2 * i] = int16_t((i * 37) % 20000 - 10000);
    s[2 * i + 1] = int16_t((i * 53) % 18000 - 9000);
  }
  return s;
}

inline std::string StereoWav(const std::vector<int16_t>& samples) {
  return sampledata::WriteWav(sampledata::WavSpec(), sampledata::Pcm16Bytes(samples));
}

// A tone that Vorbis keeps recognisable: a few seconds of a sweep-free sine.
inline std::string ToneOgg(double seconds, uint16_t channels = 2, uint32_t rate = 44100) {
  auto pcm = sampledata::ToneSamples(uint32_t(seconds * rate), channels, rate, 440.0, 12000.0);
  return sampledata::WriteOgg(pcm, channels, rate, 0.1f);
}

}  // namespace sound_test
