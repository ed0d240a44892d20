// Writes RIFF WAVE files for the sample data set and the sound tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sampledata {

struct WavSpec {
  uint16_t formatTag = 1;  // 1 = PCM; other tags get an extra-size field and extra bytes
  uint16_t channels = 2;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  std::string extraFormatBytes;  // written after the 18-byte format when formatTag != 1
  std::string chunksBeforeFormat;  // raw chunks placed ahead of "fmt " (e.g. a "LIST")
};

// A whole file: "RIFF" size "WAVE", "fmt ", "data" holding `pcm` as given.
std::string WriteWav(const WavSpec& wav, const std::string& pcm);
// 16-bit PCM from interleaved samples.
std::string Pcm16Bytes(const std::vector<int16_t>& samples);
// Interleaved 16-bit samples of a sine tone (the same value on every channel).
std::vector<int16_t> ToneSamples(uint32_t frames, uint16_t channels, uint32_t rate,
                                 double hz, double amplitude);
// Saves bytes to a POSIX path; false on failure.
bool SaveFile(const std::string& posixPath, const std::string& bytes);

}  // namespace sampledata
