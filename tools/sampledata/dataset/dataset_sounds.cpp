// Sounds of the data set, each recognisable by ear: menu tones, a jingle, noise bursts for
// hits, rising chirps for voices (a pitch per character), short music loops in Ogg Vorbis.
#include <cmath>
#include <string>
#include <vector>

#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/ogg_writer.h"
#include "tools/sampledata/wav_writer.h"

namespace sampledata {

namespace {

constexpr uint32_t kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct Synth {
  std::vector<double> buf;
  uint32_t noise = 1;

  void Ensure(size_t n) {
    if (buf.size() < n) buf.resize(n, 0.0);
  }
  // A note with a quick attack and an exponential decay; `glide` multiplies the pitch over it.
  void Note(double start, double seconds, double hz, double amp, double glide = 1.0, double decay = 4.0) {
    size_t first = size_t(start * kRate), n = size_t(seconds * kRate);
    Ensure(first + n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
      double t = double(i) / kRate, f = hz * std::pow(glide, t / seconds);
      phase += 2 * kPi * f / kRate;
      double env = std::min(1.0, t * 200.0) * std::exp(-decay * t / seconds);
      buf[first + i] += amp * env * (std::sin(phase) > 0 ? 0.6 : -0.6) * 0.5 + amp * env * 0.5 * std::sin(phase);
    }
  }
  void Noise(double start, double seconds, double amp, double decay) {
    size_t first = size_t(start * kRate), n = size_t(seconds * kRate);
    Ensure(first + n);
    double low = 0;
    for (size_t i = 0; i < n; ++i) {
      noise = noise * 1103515245u + 12345u;
      double v = double((noise >> 16) & 0x7FFF) / 16384.0 - 1.0;
      low += (v - low) * 0.3;
      double t = double(i) / kRate;
      buf[first + i] += amp * low * std::exp(-decay * t / seconds);
    }
  }
  std::vector<int16_t> Samples() const {
    std::vector<int16_t> out(buf.size());
    for (size_t i = 0; i < buf.size(); ++i) {
      double v = std::max(-1.0, std::min(1.0, buf[i]));
      out[i] = int16_t(std::lround(v * 30000.0));
    }
    return out;
  }
};

double Semitone(double base, int n) { return base * std::pow(2.0, n / 12.0); }

// A few seconds of music that loops: an arpeggio over a bass note, its key from the name.
void Music(Synth* s, uint32_t h, double seconds, bool minor) {
  double root = 110.0 * std::pow(2.0, double(h % 12) / 12.0);
  const int major[4] = {0, 4, 7, 12}, minorSteps[4] = {0, 3, 7, 12};
  const int* steps = minor ? minorSteps : major;
  double beat = 0.125 + 0.0625 * ((h >> 4) % 3);
  int n = int(seconds / beat);
  for (int i = 0; i < n; ++i) {
    int bar = (i / 8) % 4;
    int shift = bar == 1 ? 5 : bar == 2 ? 7 : bar == 3 ? -2 : 0;
    s->Note(i * beat, beat * 0.95, Semitone(root * 2, steps[(i + (h >> 8)) % 4] + shift), 0.25, 1.0, 3.0);
    if (i % 8 == 0) s->Note(i * beat, beat * 8 * 0.98, Semitone(root / 2, shift), 0.2, 1.0, 1.5);
  }
  s->Ensure(size_t(seconds * kRate));
}

bool Has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

}  // namespace

std::string SoundForEntry(const std::string& name) {
  Synth s;
  uint32_t h = NameHash(name);
  s.noise = h | 1;
  bool ogg = name.size() > 4 && name.compare(name.size() - 4, 4, ".ogg") == 0;
  if (Has(name, "Bgm_Logo")) {
    // The logo jingle: four rising notes and a held chord.
    const int notes[4] = {0, 4, 7, 12};
    for (int i = 0; i < 4; ++i) s.Note(i * 0.15, 0.2, Semitone(523.25, notes[i]), 0.35);
    for (int i = 0; i < 3; ++i) s.Note(0.6, 1.0, Semitone(523.25, notes[i + 1]), 0.2, 1.0, 3.0);
  } else if (Has(name, "Bgm_Win")) {
    Music(&s, 0, 3.0, false);
  } else if (Has(name, "Bgm_Lose")) {
    Music(&s, 9, 3.0, true);
  } else if (ogg) {
    Music(&s, h, 4.0, (h >> 12) % 3 == 0);
  } else if (Has(name, "se_menu_select")) {
    s.Note(0, 0.06, 1320, 0.4, 1.0, 2.0);
  } else if (Has(name, "se_menu_decide")) {
    s.Note(0, 0.08, 880, 0.4, 1.0, 2.0);
    s.Note(0.07, 0.12, 1320, 0.4, 1.0, 3.0);
  } else if (Has(name, "se_menu_cansel")) {
    s.Note(0, 0.08, 660, 0.4, 1.0, 2.0);
    s.Note(0.07, 0.12, 440, 0.4, 1.0, 3.0);
  } else if (Has(name, "se_quake")) {
    s.Noise(0, 0.8, 0.8, 2.0);
    s.Note(0, 0.8, 50, 0.4, 0.8, 2.0);
  } else if (Has(name, "se_hit") || Has(name, "se_guard") || Has(name, "se_down") || Has(name, "se_blowoff")) {
    // Hits: a noise crack over a falling thump; the heavy ones last longer.
    double len = Has(name, "_l") || Has(name, "se_down") || Has(name, "se_blowoff") ? 0.3 : 0.15;
    s.Noise(0, len, 0.9, 6.0);
    s.Note(0, len, Has(name, "se_guard") ? 900 : 180, 0.5, 0.5, 5.0);
  } else if (Has(name, "explotion") || Has(name, "Exprojion") || Has(name, "shieldbrake")) {
    s.Noise(0, 0.5, 0.9, 4.0);
    s.Note(0, 0.5, 90, 0.4, 0.6, 3.0);
  } else if (Has(name, "\\Vo_")) {
    // Voices: a chirp whose pitch tells the character and whose shape tells the line.
    double base = 200 + (NameHash(name.substr(name.find("Vo_"), name.rfind('_') - name.find("Vo_"))) % 300);
    double glide = Has(name, "_go") ? 1.8 : Has(name, "_ready") ? 1.3 : Has(name, "_select") ? 0.8 : 1.5;
    s.Note(0, 0.18, base, 0.4, glide, 2.0);
    s.Note(0.2, 0.22, base * glide, 0.4, 1.0 / glide, 3.0);
  } else {
    // Any other effect sound: a short tone whose pitch and bend come from its name.
    double hz = 300 + h % 900;
    double glide = 0.5 + double((h >> 10) % 16) / 8.0;
    s.Note(0, 0.2 + double((h >> 14) % 4) * 0.05, hz, 0.35, glide, 4.0);
    if ((h >> 20) % 2) s.Noise(0, 0.1, 0.3, 6.0);
  }
  std::vector<int16_t> pcm = s.Samples();
  if (ogg) return WriteOgg(pcm, 1, kRate, 0.0f);
  WavSpec format;
  format.channels = 1;
  format.rate = kRate;
  return WriteWav(format, Pcm16Bytes(pcm));
}

}  // namespace sampledata
