// Loading WAV and Ogg Vorbis sounds: what lands in the slot, and what bad data does.
#include <algorithm>
#include <cmath>

#include "sound_test_util.h"
#include "support/mutate.h"
#include "tools/sampledata/pack_writer.h"

namespace {

using sound_test::Boxes;
using sound_test::Distinct;
using sound_test::SoundTest;
using sound_test::StereoWav;
using sound_test::ToneOgg;

class SoundSource : public SoundTest {};

std::string WavWith(uint16_t channels, uint32_t rate, const std::string& pcm) {
  sampledata::WavSpec wav;
  wav.channels = channels;
  wav.rate = rate;
  return sampledata::WriteWav(wav, pcm);
}

TEST_F(SoundSource, BadDataFailsWithItsMessageAndLeavesAnEmptySound) {
  std::string good = StereoWav(Distinct(100));
  std::string pastEnd = good;
  // The data chunk's size field sits in the 4 bytes just before the 400 sample bytes (100 stereo
  // 16-bit frames).
  pastEnd[good.size() - 400 - 4] = char(0x91);  // data chunk size 401 of 400 bytes
  // Removing 408 bytes drops the 8-byte data chunk header and its 400 sample bytes.
  std::string noData = good.substr(0, good.size() - 408);
  std::string shortFmt = good;
  // Byte 16 is the low byte of the fmt chunk's size in the standard layout, after the 12-byte RIFF
  // header and the 4-byte "fmt " tag.
  shortFmt[16] = 12;  // "fmt " of 12 bytes
  struct Case {
    const char* name;
    std::string bytes;  // empty: no such file
    bool stream;
    SoundError error;
  } cases[] = {
      {"missing.wav", "", false, kSoundErrWaveOpen},
      {"past.wav", pastEnd, false, kSoundErrWaveRead},
      {"nodata.wav", noData, false, kSoundErrWaveRead},
      {"shortfmt.wav", shortFmt, false, kSoundErrWaveRead},
      {"nochannels.wav", WavWith(0, 44100, std::string(400, '\1')), false, kSoundErrCreateBuffer},
      {"norate.wav", WavWith(2, 0, std::string(400, '\1')), false, kSoundErrCreateBuffer},
      {"empty.wav", WavWith(2, 44100, ""), false, kSoundErrCreateBuffer},
      {"junk.ogg", "OggS but not really", false, kSoundErrOggRead},
      {"missing.ogg", "", false, kSoundErrOggOpen},
      {"Bgm_Logo.OGG", ToneOgg(0.2), false, kSoundErrWaveRead},  // the extension case decides
      {"stream_missing.ogg", "", true, kSoundErrOggRead},
      {"stream_missing.wav", "", true, kSoundErrWaveOpen},
      {"stream_junk.ogg", good, true, kSoundErrOggRead},
      {"stream_past.wav", pastEnd, true, kSoundErrWaveRead},
      {"stream_norate.wav", WavWith(2, 0, std::string(400, '\1')), true, kSoundErrCreateBuffer},
  };
  // Each case gets its own slot from 40 upward, so no failure sees what an earlier case left
  // behind.
  uint16_t slot = 40;
  for (const Case& c : cases) {
    if (!c.bytes.empty()) Write(c.name, c.bytes);
    // Cleared so each case must raise exactly one message box.
    Boxes().clear();
    bool ok = c.stream ? LoadStreamSound(c.name, slot, 2) : LoadSound(c.name, 0, slot, 2);
    EXPECT_FALSE(ok) << c.name;
    ASSERT_EQ(Boxes().size(), 1u) << c.name;
    EXPECT_EQ(Boxes()[0], SoundErrorText(c.error)) << c.name;
    // A failed load still leaves an object in the slot, but one with no master buffer and no
    // voices, which neither play path accepts.
    ASSERT_NE(g_Sounds[slot], nullptr) << c.name;
    EXPECT_EQ(g_Sounds[slot]->master, nullptr) << c.name;
    EXPECT_TRUE(g_Sounds[slot]->voices.empty()) << c.name;
    EXPECT_EQ(FindSoundByName(c.name), -1) << c.name;
    EXPECT_FALSE(PlaySoundVoice(slot, 0, 0, true)) << c.name;
    EXPECT_FALSE(PlayStreamSound(slot, 0, -1)) << c.name;
    ++slot;
  }
}

TEST_F(SoundSource, OggIsChosenByTheExactExtensionOnly) {
  Write("Sound\\Title\\Bgm_Logo.ogg", ToneOgg(0.2));
  EXPECT_TRUE(LoadSound("Sound\\Title\\Bgm_Logo.ogg", 0, 0, 1));
  EXPECT_EQ(g_Sounds[0]->sourceKind, kSoundSourceOgg);
  EXPECT_FALSE(LoadSound("Sound\\Title\\Bgm_Logo.OGG", 0, 1, 1));  // same file, read as WAV
  EXPECT_EQ(g_Sounds[1]->sourceKind, kSoundSourceWave);
}

TEST_F(SoundSource, NonPcmFormatKeepsItsExtraBytes) {
  sampledata::WavSpec wav;
  wav.formatTag = 0xFFFE;  // extensible, holding PCM samples
  wav.extraFormatBytes = std::string("\x10\0\x03\0\0\0", 6) + std::string("\x01\0\0\0", 4) +
                          std::string(12, '\x5A');
  auto data = Distinct(50);
  Write("ext.wav", sampledata::WriteWav(wav, sampledata::Pcm16Bytes(data)));
  ASSERT_TRUE(LoadSound("ext.wav", 0, 3, 1));
  const std::vector<uint8_t>& rec = g_Sounds[3]->formatRecord;
  // 18 bytes of base record, the same size as the plain Ogg record, plus the 6+4+12 = 22 extra
  // bytes unchanged.
  ASSERT_EQ(rec.size(), 18u + 22u);
  EXPECT_EQ(std::string(rec.begin() + 18, rec.end()), wav.extraFormatBytes);
  EXPECT_EQ(g_Sounds[3]->Format()->extraSize, 22);
  ASSERT_TRUE(PlaySoundVoice(3, 0, 0, true));
  auto out = Mix(50);
  EXPECT_EQ(out, data);
}

TEST_F(SoundSource, BufferFlagsAskForControlsOnMasterAndVoices) {
  Write("a.wav", StereoWav(Distinct(100)));
  struct Case {
    uint32_t flags;
    bool with3D, withNotify;
  } cases[] = {{0, false, false}, {0x10, true, false}, {0x100, false, true}, {0x110, true, true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(LoadSound("a.wav", c.flags, 9, 3));
    CSound* s = g_Sounds[9];
    EXPECT_EQ(s->master3D != nullptr, c.with3D) << c.flags;
    EXPECT_EQ(s->masterNotify != nullptr, c.withNotify) << c.flags;
    ASSERT_EQ(s->voices.size(), 3u);
    for (auto& v : s->voices) {
      EXPECT_NE(v->buffer, nullptr);
      EXPECT_EQ(v->buffer3D != nullptr, c.with3D) << c.flags;
      EXPECT_EQ(v->notify != nullptr, c.withNotify) << c.flags;
      // Voices point at the sound's own format instead of holding a copy.
      EXPECT_EQ(v->format, &s->format);
    }
  }
}

TEST_F(SoundSource, OggSizesStaticAndStreamed) {
  Write("ten.ogg", ToneOgg(10.0));
  ASSERT_TRUE(LoadSound("ten.ogg", 0, 2, 1));
  CSound* s = g_Sounds[2];
  // 10 s × 44100 frames × 2 channels × 2 bytes = 1764000.
  EXPECT_EQ(s->format.dataSize, 1764000u);
  EXPECT_EQ(s->master->Size(), 1764000u);
  EXPECT_FLOAT_EQ(s->format.duration, 10.0f);
  EXPECT_EQ(s->format.channels, 2);
  EXPECT_EQ(s->format.bytesPerSample, 2);
  EXPECT_EQ(s->formatRecord.size(), 18u);
  // The decoded tone is the tone that was written.
  auto pcm = Pcm(2);
  int16_t peak = *std::max_element(pcm.begin(), pcm.end());
  // The tolerance leaves room for lossy Vorbis decoding.
  EXPECT_NEAR(peak, 12000, 1500);

  ASSERT_TRUE(LoadStreamSound("ten.ogg", 3, 1));
  // A streamed sound's buffer holds only 352800 bytes, two seconds at 176400 bytes a second, while
  // dataSize still gives the whole decoded length.
  EXPECT_EQ(g_Sounds[3]->master->Size(), 352800u);
  EXPECT_EQ(g_Sounds[3]->format.dataSize, 1764000u);
  EXPECT_NE(g_Sounds[3]->masterNotify, nullptr);
  EXPECT_STREQ(g_Sounds[3]->fileName, "ten.ogg");
}

TEST_F(SoundSource, MonoAndLowRateSourcesLoad) {
  std::vector<int16_t> mono(22050, 3000);
  Write("mono.ogg", sampledata::WriteOgg(mono, 1, 22050, 0.1f));
  Write("mono.wav", WavWith(1, 22050, sampledata::Pcm16Bytes(mono)));
  ASSERT_TRUE(LoadSound("mono.ogg", 0, 4, 1));
  ASSERT_TRUE(LoadSound("mono.wav", 0, 5, 1));
  EXPECT_FLOAT_EQ(g_Sounds[4]->format.duration, 1.0f);
  EXPECT_FLOAT_EQ(g_Sounds[5]->format.duration, 1.0f);
  // 22050 mono 16-bit samples make 44100 bytes, which is one second at 22050 Hz.
  EXPECT_EQ(g_Sounds[5]->format.dataSize, 44100u);
}

TEST_F(SoundSource, LoadsFromAPack) {
  auto data = Distinct(300);
  std::string pack, error;
  ASSERT_TRUE(sampledata::BuildPack({{"Sound\\Se\\hit.wav", StereoWav(data)},
                                     {"Sound\\Se\\tone.ogg", ToneOgg(0.5)}},
                                    &pack, &error))
      << error;
  Write("Data\\SoundData.gdp", pack);
  CPackFile p;
  ASSERT_TRUE(p.Open("Data\\SoundData.gdp"));
  ASSERT_TRUE(LoadSoundFromPack(&p, "Sound\\Se\\hit.wav", 0, 30, 4));
  EXPECT_EQ(g_Sounds[30]->voices.size(), 4u);
  EXPECT_EQ(FindSoundByName("Sound\\Se\\hit.wav"), 30);
  EXPECT_EQ(Pcm(30), data);
  ASSERT_TRUE(LoadSoundFromPack(&p, "Sound\\Se\\tone.ogg", 0, 31, 1));
  // 0.5 s × 44100 × 4 bytes per stereo frame.
  EXPECT_EQ(g_Sounds[31]->format.dataSize, 22050u * 4);
  ASSERT_TRUE(LoadStreamSoundFromPack(&p, "Sound\\Se\\tone.ogg", 32, 1));
  EXPECT_EQ(g_Sounds[32]->master->Size(), 44100u * 4 * 2);
  EXPECT_TRUE(Boxes().empty());
  // A missing entry fails quietly; a WAV cannot stream from a pack.
  EXPECT_FALSE(LoadSoundFromPack(&p, "Sound\\Se\\HIT.wav", 0, 33, 1));
  EXPECT_TRUE(Boxes().empty());
  ASSERT_NE(g_Sounds[33], nullptr);
  EXPECT_EQ(g_Sounds[33]->master, nullptr);
  EXPECT_FALSE(LoadStreamSoundFromPack(&p, "Sound\\Se\\hit.wav", 34, 1));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], SoundErrorText(kSoundErrCreateBuffer));
}

TEST_F(SoundSource, PackLoadsNeedAPack) {
  EXPECT_FALSE(LoadSoundFromPack(nullptr, "Sound\\Se\\a.wav", 0, 7, 1));
  EXPECT_FALSE(LoadStreamSoundFromPack(nullptr, "Sound\\Se\\a.ogg", 7, 1));
  // Unlike a failed load, a null pack leaves no object in the slot.
  EXPECT_EQ(g_Sounds[7], nullptr) << "the slot is untouched";
}

TEST_F(SoundSource, OnlyOggStreamsFromMemory) {
  std::string wav = StereoWav(Distinct(100));
  CSound* s = new CSound();
  // A new CSound does not treat memory as Ogg, and WAV bytes cannot stream, so this fails with the
  // CreateBuffer message.
  EXPECT_FALSE(s->LoadStreamMemory(wav.data(), uint32_t(wav.size())));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], SoundErrorText(kSoundErrCreateBuffer));
  s->Release();
  std::string ogg = ToneOgg(0.3);
  s = new CSound();
  // Memory carries no file name to choose the decoder by, so the source kind is set by hand.
  s->sourceKind = kSoundSourceOgg;
  EXPECT_TRUE(s->LoadStreamMemory(ogg.data(), uint32_t(ogg.size())));
  EXPECT_EQ(s->format.dataSize, uint32_t(0.3 * 44100) * 4);
  s->Release();
}

// Outside data must never crash a load, whatever it holds.
TEST_F(SoundSource, SurvivesMutatedData) {
  std::string wav = StereoWav(Distinct(64));
  sampledata::WavSpec ext;
  ext.formatTag = 0xFFFE;
  ext.extraFormatBytes = std::string(22, '\1');
  std::string wavExt = sampledata::WriteWav(ext, sampledata::Pcm16Bytes(Distinct(16)));
  // The callback only loads and releases, so a run passes as long as no mutated input crashes it.
  vorn_test::RunMutations({wav, wavExt}, 3000, 11, [](const std::string& bytes) {
    CSound* s = new CSound();
    s->LoadMemory(bytes.data(), uint32_t(bytes.size()), 0);
    s->Release();
  });
  // Ogg mutations use a short mono tone at 8000 Hz.
  std::string ogg = ToneOgg(0.1, 1, 8000);
  vorn_test::RunMutations({ogg}, 300, 12, [](const std::string& bytes) {
    CSound* s = new CSound();
    s->sourceKind = kSoundSourceOgg;
    s->LoadMemory(bytes.data(), uint32_t(bytes.size()), 0);
    s->Release();
  });
}

}  // namespace
