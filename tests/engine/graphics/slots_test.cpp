// Slot table mechanics with a tiny object that counts its lives.
#include <gtest/gtest.h>

#include <string>

#include "engine/slots.h"

namespace {

// Counts live instances, so the fixture can detect leaks or double deletes, and numbers each
// construction.
struct Thing {
  static int alive;
  static int made;
  // Told apart by birth, not by address: a freed object's address is handed out again.
  int serial = ++made;
  std::string path;
  Thing() { ++alive; }
  ~Thing() { --alive; }
  Thing(const Thing&) = delete;
  const char* GetPath() const { return path.c_str(); }
  bool LoadFrom(const char* p, bool succeed) {
    path = p;
    return succeed;
  }
};
int Thing::alive = 0;
int Thing::made = 0;

class Slots : public ::testing::Test {
 protected:
  // Every test ends by emptying the table and requiring that no Thing is left alive.
  void TearDown() override {
    table.ReleaseAll();
    EXPECT_EQ(Thing::alive, 0);
  }
  // The loader lambda runs on the object the table placed in slot n. Its return value is what Load
  // reports.
  bool Load(uint32_t n, const char* path, bool succeed = true) {
    return table.Load(n, [&](Thing& t) { return t.LoadFrom(path, succeed); });
  }
  SlotTable<Thing> table;
};

// Slot 200 makes the count 201 with slots 0 to 199 empty. Get on any index at or past the count
// returns null.
TEST_F(Slots, LoadPastTheEndGrowsTheTable) {
  ASSERT_TRUE(Load(200, "Data\\a.png"));
  EXPECT_EQ(table.GetCount(), 201);
  for (uint32_t i = 0; i < 200; ++i) ASSERT_EQ(table.Get(i), nullptr) << i;
  ASSERT_NE(table.Get(200), nullptr);
  EXPECT_EQ(table.Get(201), nullptr);
  EXPECT_EQ(table.Get(65535), nullptr);
  ASSERT_TRUE(Load(3, "Data\\b.png"));
  EXPECT_EQ(table.GetCount(), 201) << "a load inside the table keeps its size";
}

// On failure the old object is deleted, and a newly made one is kept in the slot. It holds the
// path of the failed attempt, so the old path can no longer be found.
TEST_F(Slots, FailedLoadReplacesTheOldObjectWithAnEmptyOne) {
  ASSERT_TRUE(Load(5, "old"));
  const int old = table.Get(5)->serial;
  EXPECT_FALSE(Load(5, "new", false));
  EXPECT_EQ(Thing::alive, 1) << "the old object is deleted";
  Thing* now = table.Get(5);
  ASSERT_NE(now, nullptr);
  EXPECT_GT(now->serial, old) << "a new object, not the old one loaded over";
  EXPECT_EQ(now->path, "new");
  EXPECT_EQ(table.Find("old"), -1);
}

// Find compares whole strings byte for byte and returns the lowest occupied slot. After slot 2 is
// released and 1 reloaded, "Data\\Tex.png" sits in slots 1 and 7.
TEST_F(Slots, FindIsExactAndTakesTheLowestSlot) {
  Load(7, "Data\\Tex.png");
  Load(2, "Data\\Tex.png");
  Load(4, "Data\\other.png");
  table.Release(2);
  Load(1, "Data\\Tex.png");
  EXPECT_EQ(table.Find("Data\\Tex.png"), 1);
  EXPECT_EQ(table.Find("data\\tex.png"), -1) << "case counts";
  EXPECT_EQ(table.Find("Data\\Tex.pn"), -1);
  EXPECT_EQ(table.Find(nullptr), -1);
  table.Release(1);
  EXPECT_EQ(table.Find("Data\\Tex.png"), 7) << "empty slots are skipped";
}

// Shrinking to 4 destroys objects 4 to 9. Growing to 6 adds empty slots without creating objects.
// Releasing an index past the end, or an already empty slot, changes nothing.
TEST_F(Slots, ResizeAndRelease) {
  for (uint32_t i = 0; i < 10; ++i) Load(i, "x");
  table.Resize(4);
  EXPECT_EQ(table.GetCount(), 4);
  EXPECT_EQ(Thing::alive, 4);
  EXPECT_NE(table.Get(3), nullptr);
  table.Resize(6);
  EXPECT_EQ(Thing::alive, 4);
  EXPECT_EQ(table.Get(5), nullptr);
  table.Release(500);
  EXPECT_EQ(table.GetCount(), 6) << "a release past the end does not grow the table";
  table.Release(0);
  table.Release(0);
  EXPECT_EQ(Thing::alive, 3);
  EXPECT_EQ(table.GetCount(), 6);
}

// With a uint8_t count, slot 254 gives count 255, the largest it holds. Slot 255 would need 256,
// so the load is refused and the table is unchanged. The default table likewise refuses 65535 and
// stays empty.
TEST_F(Slots, SlotNumbersTheCountCannotHoldAreRefused) {
  SlotTable<Thing, uint8_t> small;
  EXPECT_TRUE(small.Load(254, [](Thing&) { return true; }));
  EXPECT_EQ(small.GetCount(), 255);
  EXPECT_FALSE(small.Load(255, [](Thing&) { return true; }));
  EXPECT_EQ(small.GetCount(), 255);
  EXPECT_FALSE(Load(65535, "x"));
  EXPECT_EQ(table.GetCount(), 0);
}

}  // namespace
