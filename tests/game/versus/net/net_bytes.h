// Byte strings for the message tests, written independently of the codec: "02 'hi' 00*74"
// (hex bytes, quoted ASCII, a byte repeated n times) and "00..6F" (a run of values).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace nettest {

inline std::string Hex(const char* text) {
  std::string out;
  std::istringstream in(text);
  std::string tok;
  while (in >> tok) {
    if (tok[0] == '\'') {
      out += tok.substr(1, tok.size() - 2);
    } else if (tok.find("..") != std::string::npos) {
      int a = int(strtol(tok.substr(0, 2).c_str(), nullptr, 16));
      int b = int(strtol(tok.substr(4, 2).c_str(), nullptr, 16));
      for (int v = a; v <= b; ++v) out += char(v);
    } else {
      size_t star = tok.find('*');
      int v = int(strtol(tok.substr(0, 2).c_str(), nullptr, 16));
      int n = star == std::string::npos ? 1 : atoi(tok.c_str() + star + 1);
      out.append(size_t(n), char(v));
    }
  }
  return out;
}

inline std::string ToHex(const std::string& bytes) {
  std::string s;
  char b[4];
  for (unsigned char c : bytes) {
    snprintf(b, sizeof b, "%02X ", c);
    s += b;
  }
  return s;
}

}  // namespace nettest
