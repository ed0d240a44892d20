/*
 * Tokenizes a copy of a text that the reader owns: LoadFromFile or SetText replaces the copy and
 * ends it at the first NUL, and SetDelimiters chooses what separates tokens. Every Read, Peek and
 * Skip method moves the single position m_Position over that copy. Each scan calls SkipComment at
 * the top of its loop, so a "//" comment is passed over wherever a scan stops to look. The number
 * readers are ReadToken followed by atoi or atof, so running out of text reads as 0.
 */
#include "engine/textreader.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/math.h"
#include "engine/util.h"
#include "platform/os/os.h"

CTextReader::CTextReader() : m_Text(nullptr) { Reset(); }

CTextReader::~CTextReader() { std::free(m_Text); }

void CTextReader::Reset() {
  std::free(m_Text);
  m_Text = nullptr;
  m_Delimiters[0] = 0;
  m_DelimiterCount = 0;
  m_Size = 0;
  m_Position = 0;
}

// A text ends at its last byte or at its first NUL, whichever comes first: loose files and
// pack entries (a stored text may carry a closing NUL) then give the same tokens, and
// the terminator itself is never examined as text.
bool CTextReader::LoadFromFile(const char* path) {
  std::string bytes;
  if (!plat::ReadWholeFile(path, &bytes)) return false;
  // What a text-mode read delivers on the system the data was made for.
  std::string text;
  text.reserve(bytes.size());
  // Only a CR directly before an LF is dropped; a lone CR stays in the text.
  for (size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
  // The limit keeps the length within m_Size, which is an int.
  if (text.size() > size_t(INT32_MAX - 1)) return false;
  // One byte more than the text: the zeroed byte after it serves as the terminator at
  // m_Text[m_Size].
  char* copy = static_cast<char*>(AllocZeroed(text.size() + 1));
  if (!copy) return false;
  std::memcpy(copy, text.data(), text.size());
  std::free(m_Text);
  m_Text = copy;
  // Example: the bytes "ab", NUL, "cd" give an m_Size of 2, so "cd" is never read.
  m_Size = int(strnlen(copy, text.size()));
  m_Position = 0;
  return true;
}

bool CTextReader::SetText(const void* bytes, int n) {
  if (!bytes || n <= 0 || n == INT32_MAX) return false;
  char* copy = static_cast<char*>(AllocZeroed(size_t(n) + 1));
  if (!copy) return false;
  std::memcpy(copy, bytes, size_t(n));
  std::free(m_Text);
  m_Text = copy;
  m_Size = int(strnlen(copy, size_t(n)));
  m_Position = 0;
  return true;
}

void CTextReader::SetDelimiters(const char* chars) {
  if (!chars) return;
  // At most 15 characters are kept, so the terminator fits at m_Delimiters[15]; an empty string
  // leaves no delimiters, and ReadToken then returns the rest of the text as one token.
  size_t n = strnlen(chars, kMaxDelimiters);
  std::memcpy(m_Delimiters, chars, n);
  m_Delimiters[n] = 0;
  m_DelimiterCount = int(n);
}

void CTextReader::FreeText() {
  std::free(m_Text);
  m_Text = nullptr;
  m_Size = 0;
  m_Position = 0;
  m_Delimiters[0] = 0;
  m_DelimiterCount = 0;
}

bool CTextReader::IsDelimiter(char c) const {
  for (int i = 0; i < m_DelimiterCount; ++i)
    if (m_Delimiters[i] == c) return true;
  return false;
}

bool CTextReader::SkipComment() {
  // m_Text[m_Size] is the terminator, so looking one ahead is always inside the buffer.
  if (m_Position >= m_Size || m_Text[m_Position] != '/' || m_Text[m_Position + 1] != '/') return false;
  m_Position += 2;
  while (m_Position < m_Size && m_Text[m_Position] != '\n') ++m_Position;
  return true;
}

int CTextReader::ReadToken(char* buffer, size_t capacity) {
  if (buffer && capacity) buffer[0] = 0;
  if (!m_Text || m_Position >= m_Size) return -1;
  while (m_Position < m_Size) {
    // Comments are recognised only here, where a token could start, so "a//b" stays one token.
    if (SkipComment()) continue;
    if (!IsDelimiter(m_Text[m_Position])) break;
    ++m_Position;
  }
  if (m_Position >= m_Size) return -1;
  size_t n = 0;
  while (m_Position < m_Size && !IsDelimiter(m_Text[m_Position])) {
    // Characters past capacity - 1 are still consumed: with a capacity of 4, "12345" gives "123"
    // and leaves the position after the 5; a null buffer simply skips the token.
    if (buffer && n + 1 < capacity) buffer[n++] = m_Text[m_Position];
    ++m_Position;
  }
  if (buffer && capacity) buffer[n] = 0;
  return 0;
}

int CTextReader::PeekToken(char* buffer, size_t capacity) {
  int saved = m_Position;
  // The position is restored afterwards, but the token is still written into buffer.
  int r = ReadToken(buffer, capacity);
  m_Position = saved;
  return r;
}

int CTextReader::SkipTo(const char* chars) {
  if (!m_Text || !chars) return -1;
  while (m_Position < m_Size) {
    if (SkipComment()) continue;
    // The current character counts, so SkipTo does not move when it already stands on a match.
    if (std::strchr(chars, m_Text[m_Position])) return 0;  // never the NUL: none is examined
    ++m_Position;
  }
  return -1;
}

int CTextReader::SkipPast(const char* chars) {
  if (SkipTo(chars) != 0) return -1;
  ++m_Position;
  return 0;
}

int CTextReader::SkipBlock() {
  if (SkipPast("{") != 0) return -1;
  int depth = 1;
  while (depth > 0 && m_Position < m_Size) {
    if (SkipComment()) continue;
    // Braces are counted everywhere outside comments, including inside quoted text; an unclosed
    // block runs to the end of the text and still returns 0.
    char c = m_Text[m_Position++];
    if (c == '{') ++depth;
    else if (c == '}') --depth;
  }
  return 0;
}

char* CTextReader::ReadQuotedString() {
  if (SkipPast("\"") != 0) return nullptr;
  char buffer[kMaxQuotedString + 1];
  int n = 0;
  while (m_Position < m_Size && m_Text[m_Position] != '"') {
    char c = m_Text[m_Position++];
    // Characters past 512 are consumed but not kept, and a missing closing quote reads on to the
    // end of the text.
    if (c == '\r' && m_Position < m_Size && m_Text[m_Position] == '\n') continue;  // CR LF -> LF
    if (n < kMaxQuotedString) buffer[n++] = c;
  }
  if (m_Position < m_Size) ++m_Position;  // the closing quote
  // The two quotes of an empty "" are consumed even though null comes back.
  if (n == 0) return nullptr;
  char* s = static_cast<char*>(AllocZeroed(size_t(n) + 1));
  if (s) std::memcpy(s, buffer, size_t(n));
  return s;
}

int CTextReader::ReadByte() {
  char token[12];
  ReadToken(token);
  // At the end of the text the buffer is left empty and atoi gives 0.
  return std::atoi(token);
}

int CTextReader::ReadShort() {
  char token[32];
  ReadToken(token);
  return std::atoi(token);
}

int CTextReader::ReadInt() {
  char token[60];
  ReadToken(token);
  return std::atoi(token);
}

float CTextReader::ReadFloat() {
  char token[60];
  ReadToken(token);
  return float(std::atof(token));
}

void CTextReader::ReadVector3(CVector3* out) {
  // Separate declarators are evaluated in text order, which the arguments of a single call would
  // not guarantee; the numbers are consumed even when out is null.
  float x = ReadFloat(), y = ReadFloat(), z = ReadFloat();
  if (out) *out = CVector3(x, y, z);
}

void CTextReader::ReadVector4(float* out) {
  float w = ReadFloat(), x = ReadFloat(), y = ReadFloat(), z = ReadFloat();
  if (!out) return;
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
}

void CTextReader::ReadMatrix(CMatrix* out) {
  float v[16];
  // All sixteen numbers are consumed even when out is null.
  for (float& f : v) f = ReadFloat();
  if (out) std::memcpy(out->m, v, sizeof v);
}
