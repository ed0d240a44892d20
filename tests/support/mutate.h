// A seeded mutation driver for the format readers: deterministic, bounded, and run inside
// the normal test suite under the sanitizers. Each reader's fuzz test feeds it seeds made
// by the writers in tools/sampledata; the reader must survive every mutant.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorn_test {

class Mutator {
 public:
  explicit Mutator(uint32_t seed) : state_(seed ? seed : 1u) {}

  uint32_t Next() {  // xorshift32
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }

  // One mutant of `in`: bit flips, byte sets to edge values, 32-bit edge values at random
  // offsets (lengths and counts), truncation, duplication of a slice, insertions.
  std::string Mutate(const std::string& in) {
    std::string s = in;
    int rounds = 1 + Next() % 4;
    for (int r = 0; r < rounds; ++r) {
      switch (Next() % 7) {
        case 0:
          if (!s.empty()) s[Next() % s.size()] ^= char(1u << (Next() % 8));
          break;
        case 1: {
          static const uint8_t edge[] = {0, 1, 0x7F, 0x80, 0xFF, 0xFE, 0x10, 0x40};
          if (!s.empty()) s[Next() % s.size()] = char(edge[Next() % sizeof edge]);
          break;
        }
        case 2: {
          static const uint32_t edge[] = {0, 1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFu, 0x10000u, 4096};
          if (s.size() >= 4) {
            uint32_t v = edge[Next() % (sizeof edge / sizeof edge[0])];
            size_t at = Next() % (s.size() - 3);
            for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
          }
          break;
        }
        case 3:
          if (!s.empty()) s.resize(Next() % s.size());
          break;
        case 4:
          if (!s.empty()) {
            size_t a = Next() % s.size(), n = 1 + Next() % 64;
            s.insert(Next() % (s.size() + 1), s.substr(a, n));
          }
          break;
        case 5:
          s.insert(s.empty() ? 0 : Next() % s.size(), 1, char(Next()));
          break;
        case 6:
          if (s.size() > 1) {
            size_t a = Next() % s.size();
            s.erase(a, 1 + Next() % 16);
          }
          break;
      }
    }
    return s;
  }

 private:
  uint32_t state_;
};

// Runs `target` over every seed and `iterations` mutants drawn from them.
inline void RunMutations(const std::vector<std::string>& seeds, int iterations, uint32_t seed,
                         const std::function<void(const std::string&)>& target) {
  Mutator m(seed);
  for (const std::string& s : seeds) target(s);
  if (seeds.empty()) return;
  for (int i = 0; i < iterations; ++i) target(m.Mutate(seeds[m.Next() % seeds.size()]));
}

}  // namespace vorn_test
