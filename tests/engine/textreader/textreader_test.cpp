/*
 * Checks CTextReader on fixed texts. Drain empties a reader the way the game's parsers do, and
 * FromBytes runs it over raw bytes with the game's delimiters. The TextCases table gives the
 * expected tokens, which are checked from bytes, from a loose file and from a pack entry. The
 * remaining tests cover replacing the text, the delimiter rules, cutting of long tokens, the skip
 * operations and number reads.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/pack.h"
#include "engine/textreader.h"
#include "support/core_scratch.h"
#include "tools/sampledata/pack_writer.h"

namespace {

using vorn_test::ScratchFolder;

// Comma, semicolon and parentheses separate tokens here but braces do not, as the "braces are
// ordinary" case shows.
const char* const kGameDelimiters = " \r\n\t,;()";

// Drains a reader the way the game's parsers do: quoted strings through ReadQuotedString
// (shown as Q[...]), everything else token by token.
std::vector<std::string> Drain(CTextReader* r) {
  std::vector<std::string> out;
  char token[64];
  // The guard stops after 1000 tokens, so a reader that never advances cannot hang the test;
  // PeekToken returns 0 only while a token remains.
  for (int guard = 0; guard < 1000 && r->PeekToken(token) == 0; ++guard) {
    // A token that starts with a quote goes to ReadQuotedString, which reads across delimiters up
    // to the closing quote; an empty quote comes back null and shows as Q[<null>].
    if (token[0] == '"') {
      char* s = r->ReadQuotedString();
      out.push_back(std::string("Q[") + (s ? s : "<null>") + "]");
      std::free(s);
    } else {
      char again[64];
      EXPECT_EQ(r->ReadToken(again), 0);
      // Matching the peeked token shows that PeekToken left the position where ReadToken starts.
      EXPECT_STREQ(again, token) << "peek and read disagree";
      out.push_back(token);
    }
  }
  // Once the text is used up, ReadToken returns -1 and leaves an empty string in the buffer.
  EXPECT_EQ(r->ReadToken(token), -1);
  EXPECT_STREQ(token, "");
  return out;
}

std::vector<std::string> FromBytes(const std::string& text) {
  CTextReader r;
  // A refused text gives one marker token, so that case fails visibly instead of passing as an
  // empty list.
  if (!r.SetText(text.data(), int(text.size()))) return {"<SetText failed>"};
  r.SetDelimiters(kGameDelimiters);
  return Drain(&r);
}

using Tokens = std::vector<std::string>;

struct TextCase {
  const char* name;
  std::string text;
  Tokens tokens;
};

const std::vector<TextCase>& TextCases() {
  // Texts built with an explicit length of 5 keep an embedded NUL; in "a\0b c" the NUL ends the
  // text, so only "a" comes out. Inside quotes a CR LF comes back as a single line feed.
  static const std::vector<TextCase> cases = {
      {"comma, semicolon, parentheses", "alpha, beta; (gamma)", {"alpha", "beta", "gamma"}},
      {"comment to the end of the line", "one // two three\nfour", {"one", "four"}},
      {"only a comment", "// nothing here", {}},
      {"comment at the very end", "a //", {"a"}},
      {"slashes inside a token", "a//b c", {"a//b", "c"}},
      {"CR LF lines", "x\r\ny\r\n", {"x", "y"}},
      {"no final delimiter keeps the last byte", "first last", {"first", "last"}},
      {"final delimiter adds no empty token", "trail \n", {"trail"}},
      {"single character", "7", {"7"}},
      {"closing NUL", std::string("end\n\0", 5), {"end"}},
      {"NUL ends the text", std::string("a\0b c", 5), {"a"}},
      {"only delimiters", " \t\r\n,;()", {}},
      {"braces are ordinary", "{a} b", {"{a}", "b"}},
      {"quoted string across CR LF", "Name \"line one\r\nline two\" next",
       {"Name", "Q[line one\nline two]", "next"}},
      {"quote keeps delimiters and slashes", "\"a // b, (c)\" d", {"Q[a // b, (c)]", "d"}},
      {"empty quote is null", "\"\" x", {"Q[<null>]", "x"}},
      {"comment hides a quote", "// \"not this\"\n\"this\"", {"Q[this]"}},
      {"unterminated quote runs to the end", "\"open end", {"Q[open end]"}},
  };
  return cases;
}

TEST(TextReader, TokensFromBytes) {
  for (const TextCase& c : TextCases()) EXPECT_EQ(FromBytes(c.text), c.tokens) << c.name;
}

// The same bytes as a loose file and as an entry of a pack give the same tokens.
TEST(TextReader, LooseFileAndPackEntryAgree) {
  ScratchFolder dir;
  std::vector<sampledata::PackSource> entries;
  // Entries are named by their index in TextCases, so the loose file and the pack entry of one
  // case share a number.
  for (size_t i = 0; i < TextCases().size(); ++i)
    entries.push_back({"Text\\" + std::to_string(i) + ".txt", TextCases()[i].text});
  entries.push_back({"Text\\Empty.txt", ""});
  std::string pack, error;
  ASSERT_TRUE(sampledata::BuildPack(entries, &pack, &error)) << error;
  ASSERT_TRUE(ScratchFolder::Write("Data/StoryData.gdp", pack));
  CPackFile packFile;
  ASSERT_TRUE(packFile.Open("Data\\StoryData.gdp"));

  for (size_t i = 0; i < TextCases().size(); ++i) {
    const TextCase& c = TextCases()[i];
    // The file is written as Loose/<i>.TXT but loaded as loose\<i>.txt, so the test expects the
    // loader to ignore case and accept backslashes.
    ASSERT_TRUE(ScratchFolder::Write("Loose/" + std::to_string(i) + ".TXT", c.text));
    CTextReader loose;
    ASSERT_TRUE(loose.LoadFromFile(("loose\\" + std::to_string(i) + ".txt").c_str())) << c.name;
    loose.SetDelimiters(kGameDelimiters);
    EXPECT_EQ(Drain(&loose), c.tokens) << c.name << " (loose)";

    std::string name = "Text\\" + std::to_string(i) + ".txt";
    const PackEntry* e = packFile.FindEntry(name.c_str());
    ASSERT_NE(e, nullptr);
    uint8_t* bytes = packFile.ReadEntry(e);
    ASSERT_NE(bytes, nullptr);
    CTextReader packed;
    // The entry bytes are freed before Drain runs, so the test relies on SetText keeping its own
    // copy of the text.
    ASSERT_TRUE(packed.SetText(bytes, int(e->size)));
    std::free(bytes);
    packed.SetDelimiters(kGameDelimiters);
    EXPECT_EQ(Drain(&packed), c.tokens) << c.name << " (pack)";
  }

  CTextReader r;
  EXPECT_FALSE(r.LoadFromFile("Loose\\Missing.txt"));
  // A null buffer or a zero length is refused, yet an empty file loads and simply has no tokens.
  EXPECT_FALSE(r.SetText(nullptr, 4));
  EXPECT_FALSE(r.SetText("abc", 0));
  ASSERT_TRUE(ScratchFolder::Write("Loose/Empty.txt", ""));
  ASSERT_TRUE(r.LoadFromFile("Loose\\Empty.txt"));
  char token[8];
  EXPECT_EQ(r.ReadToken(token), -1);
}

TEST(TextReader, ReplacingTheTextStartsOver) {
  ScratchFolder dir;
  ASSERT_TRUE(ScratchFolder::Write("b.txt", "from file"));
  CTextReader r;
  r.SetDelimiters(" ");
  ASSERT_TRUE(r.SetText("first text", 10));
  char token[16];
  ASSERT_EQ(r.ReadToken(token), 0);
  // Loading replaces the text and resets the position: the size is 9, the length of "from file",
  // and the " " delimiter set is kept.
  ASSERT_TRUE(r.LoadFromFile("b.txt"));  // not appended to what was there
  EXPECT_EQ(r.GetSize(), 9);
  EXPECT_EQ(Drain(&r), (Tokens{"from", "file"}));
  r.FreeText();
  EXPECT_EQ(r.ReadToken(token), -1);
  ASSERT_TRUE(r.SetText("a b", 3));
  EXPECT_EQ(Drain(&r), (Tokens{"a b"}));  // FreeText dropped the delimiters too
}

TEST(TextReader, Delimiters) {
  CTextReader r;
  ASSERT_TRUE(r.SetText("a b,c", 5));
  EXPECT_EQ(Drain(&r), (Tokens{"a b,c"})) << "no delimiters: the rest is one token";
  ASSERT_TRUE(r.SetText("a b,c", 5));
  r.SetDelimiters(",");
  r.SetDelimiters(nullptr);  // changes nothing
  EXPECT_EQ(Drain(&r), (Tokens{"a b", "c"}));
  // Only fifteen characters are kept: the sixteenth ('z') is no delimiter.
  ASSERT_TRUE(r.SetText("1a2z3", 5));
  r.SetDelimiters("abcdefghijklmnoz");
  EXPECT_EQ(Drain(&r), (Tokens{"1", "2z3"}));
}

TEST(TextReader, LongTokensAreCutButConsumedWhole) {
  std::string text = std::string(100, 'k') + " next 0000000000045 42";
  CTextReader r;
  ASSERT_TRUE(r.SetText(text.data(), int(text.size())));
  r.SetDelimiters(" ");
  char small[8];
  // Filling the buffer with '#' first shows that the reader writes its own terminating NUL inside
  // the eight bytes.
  std::memset(small, '#', sizeof small);
  ASSERT_EQ(r.ReadToken(small), 0);
  EXPECT_STREQ(small, "kkkkkkk");
  // The second argument limits the buffer to 3 bytes, so two characters plus the NUL; the position
  // stays in front of "next".
  ASSERT_EQ(r.PeekToken(small, 3), 0);
  EXPECT_STREQ(small, "ne");
  ASSERT_EQ(r.ReadToken(small), 0);
  EXPECT_STREQ(small, "next");
  // ReadByte keeps eleven characters of its token: "00000000000", not the 45 behind them.
  EXPECT_EQ(r.ReadByte(), 0);
  EXPECT_EQ(r.ReadInt(), 42);

  // ReadQuotedString returns at most 512 of the 600 characters, but it consumes the whole quote,
  // so the next token is "after".
  std::string quoted = "\"" + std::string(600, 'q') + "\" after";
  ASSERT_TRUE(r.SetText(quoted.data(), int(quoted.size())));
  char* s = r.ReadQuotedString();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(s), std::string(512, 'q'));
  std::free(s);
  ASSERT_EQ(r.ReadToken(small), 0);
  EXPECT_STREQ(small, "after");
}

TEST(TextReader, SkipOperations) {
  CTextReader r;
  r.SetDelimiters(kGameDelimiters);
  // The delimiters set above survive every SetText; only FreeText drops them.
  auto set = [&](const char* t) { ASSERT_TRUE(r.SetText(t, int(std::strlen(t)))); };
  char token[32];

  set("Frame { a { b } // } not a brace\n c } word");
  // SkipBlock moves past the first '{' and its matching '}', counting the nested pair and ignoring
  // the brace inside the comment, which leaves "word".
  EXPECT_EQ(r.SkipBlock(), 0);
  ASSERT_EQ(r.ReadToken(token), 0);
  EXPECT_STREQ(token, "word");

  set("no braces here");
  // With no '{' in the text it returns -1 and stops at the end.
  EXPECT_EQ(r.SkipBlock(), -1);
  EXPECT_EQ(r.ReadToken(token), -1);

  set("{ { unbalanced }");
  // An unbalanced block still returns 0 but runs to the end of the text.
  EXPECT_EQ(r.SkipBlock(), 0);
  EXPECT_EQ(r.ReadToken(token), -1);

  set("key // = hidden\n = value");
  // SkipTo ignores the '=' in the comment and stops in front of the real one, which is then read
  // as a token; SkipPast stops behind it.
  EXPECT_EQ(r.SkipTo("="), 0);
  ASSERT_EQ(r.ReadToken(token), 0);
  EXPECT_STREQ(token, "=");
  set("key = value");
  EXPECT_EQ(r.SkipPast("="), 0);
  ASSERT_EQ(r.ReadToken(token), 0);
  EXPECT_STREQ(token, "value");
  EXPECT_EQ(r.SkipPast("="), -1);

  set("no quote at all");
  // A null result comes either from no quote at all or from an opening quote that is the last
  // byte.
  EXPECT_EQ(r.ReadQuotedString(), nullptr);
  set("quote at the end \"");
  EXPECT_EQ(r.ReadQuotedString(), nullptr);
}

TEST(TextReader, NumbersAndVectors) {
  const char* text = "12ab ab 2.5 -7 | 1 2 3 4 | 5 6 7 | 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15";
  CTextReader r;
  ASSERT_TRUE(r.SetText(text, int(std::strlen(text))));
  r.SetDelimiters(" |");
  // ReadInt takes the leading digits of "12ab"; ReadShort on "ab" then gives 0, and the '|' marks
  // only separate groups of numbers.
  EXPECT_EQ(r.ReadInt(), 12);
  EXPECT_EQ(r.ReadShort(), 0);
  EXPECT_FLOAT_EQ(r.ReadFloat(), 2.5f);
  EXPECT_EQ(r.ReadByte(), -7);  // callers narrow it themselves

  float v4[4] = {};
  // "1 2 3 4" stores w = 1 in v4[3] and x, y, z = 2, 3, 4 in v4[0..2].
  r.ReadVector4(v4);  // the text holds w first
  EXPECT_EQ(v4[0], 2.0f);
  EXPECT_EQ(v4[1], 3.0f);
  EXPECT_EQ(v4[2], 4.0f);
  EXPECT_EQ(v4[3], 1.0f);

  CVector3 v3;
  r.ReadVector3(&v3);
  EXPECT_EQ(v3.x, 5.0f);
  EXPECT_EQ(v3.y, 6.0f);
  EXPECT_EQ(v3.z, 7.0f);

  CMatrix m;
  r.ReadMatrix(&m);
  // The sixteen numbers fill the matrix row by row, so the value 6 lands in m[1][2].
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i / 4][i % 4], float(i));

  // Past the end every number reads as 0.
  EXPECT_EQ(r.ReadInt(), 0);
  EXPECT_EQ(r.ReadFloat(), 0.0f);
  r.ReadVector3(&v3);
  EXPECT_EQ(v3.x, 0.0f);
}

}  // namespace
