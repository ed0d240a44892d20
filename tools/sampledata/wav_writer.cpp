/*
 * Builds WAVE files in memory and writes them out: ToneSamples makes interleaved sine samples,
 * Pcm16Bytes packs them little-endian, WriteWav wraps the bytes in RIFF chunks, and SaveFile
 * stores the result.
 */
#include "tools/sampledata/wav_writer.h"

#include <cmath>
#include <cstdio>

namespace sampledata {
namespace {

void Put16(std::string* s, uint16_t v) {
  s->push_back(char(v & 0xFF));
  s->push_back(char(v >> 8));
}
void Put32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(char((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::string WriteWav(const WavSpec& wav, const std::string& pcm) {
  std::string fmt;
  // Bytes per frame. For example, 2 channels of 16 bits give 4, so the byte rate written next is
  // 44100 * 4 = 176400.
  uint16_t block = uint16_t(wav.channels * wav.bits / 8);
  Put16(&fmt, wav.formatTag);
  Put16(&fmt, wav.channels);
  Put32(&fmt, wav.rate);
  Put32(&fmt, wav.rate * block);
  Put16(&fmt, block);
  Put16(&fmt, wav.bits);
  // Non-PCM formats always carry the 16-bit extra-size field, which is 0 when extraFormatBytes is
  // empty.
  if (wav.formatTag != 1) {
    Put16(&fmt, uint16_t(wav.extraFormatBytes.size()));
    fmt += wav.extraFormatBytes;
  }
  std::string body = "WAVE";
  body += wav.chunksBeforeFormat;
  body += "fmt ";
  Put32(&body, uint32_t(fmt.size()));
  body += fmt;
  // RIFF chunks start at even offsets, so an odd-sized chunk gets one zero pad byte that its size
  // field does not count.
  if (fmt.size() & 1) body.push_back('\0');
  body += "data";
  Put32(&body, uint32_t(pcm.size()));
  body += pcm;
  if (pcm.size() & 1) body.push_back('\0');
  std::string out = "RIFF";
  // The RIFF size covers everything after itself, starting with "WAVE".
  Put32(&out, uint32_t(body.size()));
  return out + body;
}

std::string Pcm16Bytes(const std::vector<int16_t>& samples) {
  std::string s;
  s.reserve(samples.size() * 2);
  for (int16_t v : samples) Put16(&s, uint16_t(v));
  return s;
}

std::vector<int16_t> ToneSamples(uint32_t frames, uint16_t channels, uint32_t rate, double hz,
                                 double amplitude) {
  std::vector<int16_t> out(size_t(frames) * channels);
  for (uint32_t i = 0; i < frames; ++i) {
    double v = amplitude * std::sin(2.0 * 3.14159265358979 * hz * i / rate);
    for (uint16_t c = 0; c < channels; ++c) out[size_t(i) * channels + c] = int16_t(std::lrint(v));
  }
  return out;
}

bool SaveFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs even after a short write, and either failure makes the result false.
  return std::fclose(f) == 0 && ok;
}

}  // namespace sampledata
