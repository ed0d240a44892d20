// Mutated texts against every operation of the text reader: no read or write outside its
// buffers (the sanitizers watch), tokens always fit the caller's buffer, and the position
// stays inside the text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/math.h"
#include "engine/textreader.h"
#include "support/mutate.h"

namespace {

TEST(TextReaderFuzz, MutatedTexts) {
  std::vector<std::string> seeds = {
      "Frame Body {\r\n  Position 1.0, 2.0, 3.0; // where\r\n  Name \"Body\r\nPart\"\r\n"
      "  Rotation (0 90 0)\r\n  { nested { deeper } }\r\n}\r\n",
      "\"\"\"\" // \" {{{ }}} ;;;,,,(((",
      "12ab 3.5e7 -0 1e999 0x10 " + std::string(200, '9'),
      std::string("a\0b c", 5),
  };
  vorn_test::Mutator ops(77);
  // The callback gets each mutated text; ops draws from its own seed, 77, to choose delimiters and
  // operations, so a failing run repeats the same way.
  vorn_test::RunMutations(seeds, 3000, 0x7e57u, [&](const std::string& text) {
    CTextReader r;
    // SetText may refuse only an empty text.
    if (!r.SetText(text.data(), int(text.size()))) {
      ASSERT_TRUE(text.empty());
      return;
    }
    // Three draws in four install the game's delimiters; the fourth leaves an empty set, so the
    // rest of the text reads as one token.
    r.SetDelimiters(ops.Next() % 4 ? " \r\n\t,;()" : "");
    char small[4];
    CVector3 v3;
    float v4[4];
    CMatrix m;
    for (int step = 0; step < 200; ++step) {
      int before = r.GetPosition();
      int result = 0;
      switch (ops.Next() % 9) {
        // small holds four bytes, so every token must come back cut to at most three characters
        // plus the NUL.
        case 0: result = r.ReadToken(small); ASSERT_LT(std::strlen(small), sizeof small); break;
        case 1: result = r.PeekToken(small); ASSERT_EQ(r.GetPosition(), before); break;
        case 2: { char* s = r.ReadQuotedString(); if (s) { ASSERT_LE(std::strlen(s), 512u); std::free(s); } break; }
        case 3: result = r.SkipBlock(); break;
        case 4: result = r.SkipPast("{\"="); break;
        case 5: r.ReadVector4(v4); break;
        case 6: r.ReadMatrix(&m); break;
        case 7: r.ReadVector3(&v3); r.ReadInt(); r.ReadByte(); break;
        case 8: result = r.SkipTo("}"); break;
      }
      // Every operation that returns an int must report only 0 or -1.
      ASSERT_TRUE(result == 0 || result == -1);
      ASSERT_GE(r.GetPosition(), 0);
      ASSERT_LE(r.GetPosition(), r.GetSize());
      // At the end of the text further steps can only read nothing, so the run stops.
      if (r.GetPosition() >= r.GetSize()) break;
    }
  });
}

}  // namespace
