// Little-endian appenders shared by the binary format writers of the sample data set.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace sampledata {

inline void PutU8(std::string* o, uint8_t v) { o->push_back(char(v)); }
inline void PutU16(std::string* o, uint16_t v) {
  o->push_back(char(v));
  o->push_back(char(v >> 8));
}
inline void PutI16(std::string* o, int16_t v) { PutU16(o, uint16_t(v)); }
inline void PutU32(std::string* o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o->push_back(char(v >> (8 * i)));
}
inline void PutI32(std::string* o, int32_t v) { PutU32(o, uint32_t(v)); }
inline void PutF32(std::string* o, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  PutU32(o, u);
}
inline void PutVec3(std::string* o, const std::array<float, 3>& v) {
  for (float f : v) PutF32(o, f);
}
inline void PutZeros(std::string* o, size_t n) { o->append(n, '\0'); }
// A text in a fixed field of n bytes, cut to n - 1 so that it keeps its terminator.
inline void PutText(std::string* o, const std::string& s, size_t n) {
  std::string t = s.substr(0, n ? n - 1 : 0);
  o->append(t);
  PutZeros(o, n - t.size());
}

}  // namespace sampledata
