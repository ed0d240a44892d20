// Mutated pack files against the directory reader: the open either fails or yields a
// directory that lies inside the file with terminated names, and every entry no larger than
// the file reads back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/pack.h"
#include "support/core_scratch.h"
#include "support/mutate.h"
#include "tools/sampledata/pack_writer.h"

namespace {

std::string Build(const std::vector<sampledata::PackSource>& entries) {
  std::string pack, error;
  EXPECT_TRUE(sampledata::BuildPack(entries, &pack, &error)) << error;
  return pack;
}

TEST(PackFuzz, MutatedDirectories) {
  vorn_test::ScratchFolder dir;
  ASSERT_TRUE(dir.ok());
  std::vector<std::string> seeds = {
      Build({}),
      Build({{"a", "1"}}),
      Build({{"Texture\\Title\\Title_01.dds", std::string(300, 'x')},
             {"texture\\title\\title_01.dds", "lower"},
             {"Empty.bin", ""},
             {"Shader\\VornEffects.fx", "technique"}}),
  };
  int opened = 0;
  vorn_test::RunMutations(seeds, 3000, 0x9ac0u, [&](const std::string& bytes) {
    ASSERT_TRUE(vorn_test::ScratchFolder::Write("f.gdp", bytes));
    CPackFile pack;
    if (!pack.Open("f.gdp")) {
      EXPECT_EQ(pack.GetEntryCount(), 0u);
      return;
    }
    ++opened;
    ASSERT_LE(4 + uint64_t(pack.GetEntryCount()) * sizeof(PackEntry), bytes.size());
    for (uint32_t i = 0; i < pack.GetEntryCount(); ++i) {
      const PackEntry& e = pack.GetEntries()[i];
      ASSERT_NE(std::memchr(e.name, 0, sizeof e.name), nullptr);
      const PackEntry* found = pack.FindEntry(e.name);
      ASSERT_NE(found, nullptr);
      EXPECT_STREQ(found->name, e.name);
      uint8_t* data = pack.ReadEntry(&e);
      if (e.size == 0 || e.size > bytes.size()) {  // no tail explains a size beyond the file
        EXPECT_EQ(data, nullptr);
        std::free(data);
        continue;
      }
      ASSERT_NE(data, nullptr);
      // What lies in the file comes back; the rest is zero.
      for (uint32_t k = 0; k < e.size; ++k) {
        uint64_t at = uint64_t(e.offset) + k;
        char want = at < bytes.size() ? bytes[at] : 0;
        if (char(data[k]) != want) {
          ADD_FAILURE() << "entry " << e.name << " byte " << k;
          break;
        }
      }
      std::free(data);
    }
  });
  EXPECT_GT(opened, 100);  // the mutants must also reach the entry reads
}

}  // namespace
