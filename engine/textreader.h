// CTextReader: the tokenizer under every text format of the game (dmf models, story scripts,
// mission files, the mission list).
//
// It holds its own copy of a whole text and a position. Tokens are separated by a settable
// set of delimiter characters (at most 15); "//" where a token could start begins a comment
// that runs to the end of the line. Braces and double quotes are never special to ReadToken:
// use SkipBlock and ReadQuotedString for them. End of text is the only condition reported
// (-1 or null); a number that does not parse reads as 0.
//
// A text ends where its bytes end or at its first NUL: a loose file and the same bytes as a
// pack entry give the same tokens. Tokens longer than the caller's buffer are cut to fit and still consumed
// whole; quoted strings keep at most 512 characters and are likewise consumed whole.
#pragma once

#include <cstddef>
#include <cstdint>

class CVector3;
class CMatrix;

class CTextReader {
 public:
  static constexpr int kMaxDelimiters = 15;
  static constexpr int kMaxQuotedString = 512;

  CTextReader();
  ~CTextReader();
  CTextReader(const CTextReader&) = delete;
  CTextReader& operator=(const CTextReader&) = delete;

  // No text, no delimiters, size and position 0.
  void Reset();
  // Reads a loose file (game path) as text: CR LF becomes LF. False when it cannot be read.
  bool LoadFromFile(const char* path);
  // Copies n bytes (a pack entry) as the text. False for null or n <= 0.
  bool SetText(const void* bytes, int n);
  // At most 15 characters are used; null changes nothing.
  void SetDelimiters(const char* chars);
  // Frees the text; size and position 0, no delimiters.
  void FreeText();

  // 0 with the next token in buffer, or -1 at the end with an empty buffer. capacity
  // counts the terminator.
  int ReadToken(char* buffer, size_t capacity);
  int PeekToken(char* buffer, size_t capacity);
  template <size_t N>
  int ReadToken(char (&buffer)[N]) { return ReadToken(buffer, N); }
  template <size_t N>
  int PeekToken(char (&buffer)[N]) { return PeekToken(buffer, N); }

  // Positions on the next character (from the current one) that is one of chars; -1 when
  // there is none. SkipPast moves one further.
  int SkipTo(const char* chars);
  int SkipPast(const char* chars);
  // Moves past the next "{" and past its matching "}" (nesting counted); -1 without a "{".
  int SkipBlock();
  // The next double-quoted text in new memory (free it with free), CR LF turned into LF;
  // null for an empty string or when no quote is left.
  char* ReadQuotedString();

  int ReadByte();   // atoi of a token of at most 11 characters
  int ReadShort();  // at most 31
  int ReadInt();    // at most 59
  float ReadFloat();  // atof, at most 59
  void ReadVector3(CVector3* out);
  // out[0..3] = x, y, z, w; the text holds w FIRST, then x, y, z.
  void ReadVector4(float* out);
  // Sixteen numbers in memory order m00, m01, ... m33.
  void ReadMatrix(CMatrix* out);

  int GetPosition() const { return m_Position; }
  int GetSize() const { return m_Size; }

 private:
  bool IsDelimiter(char c) const;
  // Moves past a "//" comment at the position, up to the line feed. True when one was there.
  bool SkipComment();

  char* m_Text;
  char m_Delimiters[kMaxDelimiters + 1];
  int m_DelimiterCount;
  int m_Size;      // characters of text before the terminator at m_Text[m_Size]
  int m_Position;  // next character to examine
};
