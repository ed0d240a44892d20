// A bounded little-endian reader over bytes held in memory, for the game's binary data
// files. Every read past the end fails and leaves the reader failed, so a parser reads
// field by field and checks ok() once per record instead of after every field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/math.h"

class LeBytes {
 public:
  LeBytes(const void* data, size_t size) : p_(static_cast<const uint8_t*>(data)), n_(size) {}

  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  size_t left() const { return ok_ ? n_ - pos_ : 0; }
  bool AtEnd() const { return ok_ && pos_ == n_; }
  void Fail() { ok_ = false; }

  // The next n bytes, or null (reader failed) when fewer are left.
  const uint8_t* Take(size_t n) {
    if (!ok_ || n > n_ - pos_) {
      ok_ = false;
      return nullptr;
    }
    const uint8_t* at = p_ + pos_;
    pos_ += n;
    return at;
  }
  bool Seek(size_t at) {
    if (!ok_ || at > n_) return ok_ = false;
    pos_ = at;
    return true;
  }
  void Skip(size_t n) { Take(n); }

  uint8_t U8() {
    const uint8_t* b = Take(1);
    return b ? b[0] : 0;
  }
  uint16_t U16() {
    const uint8_t* b = Take(2);
    return b ? uint16_t(b[0] | b[1] << 8) : 0;
  }
  int16_t I16() { return int16_t(U16()); }
  uint32_t U32() {
    const uint8_t* b = Take(4);
    return b ? uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24 : 0;
  }
  int32_t I32() { return int32_t(U32()); }
  float F32() {
    uint32_t u = U32();
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  CVector3 Vec3() {
    float x = F32(), y = F32();
    return CVector3(x, y, F32());
  }
  // n bytes into out (zeroed when the reader fails).
  void Bytes(void* out, size_t n) {
    const uint8_t* b = Take(n);
    if (b) std::memcpy(out, b, n);
    else std::memset(out, 0, n);
  }
  // A text field of n bytes that must hold its terminator; the reader fails when it does not.
  void Text(char* out, size_t n) {
    Bytes(out, n);
    if (n && !std::memchr(out, 0, n)) {
      out[n - 1] = 0;
      ok_ = false;
    }
  }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
  bool ok_ = true;
};
