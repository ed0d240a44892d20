// The deferred draw queue: order, near-plane test, limit, blend switching, queue-time depth.
#include <gtest/gtest.h>

#include <vector>

#include "engine/camera.h"
#include "engine/drawqueue.h"
#include "engine/renderstate.h"
#include "engine/meshslots.h"
#include "engine/texture_slots.h"

namespace {

// Callbacks record their user value and the blend mode they were drawn under.
struct Drawn {
  int id;
  uint32_t blend;
};
// Filled by the callbacks during a flush and cleared in SetUp.
std::vector<Drawn> g_drawn;

void Record(void* user) { g_drawn.push_back({int(reinterpret_cast<intptr_t>(user)), GetBlendMode()}); }
// Changes the blend mode from inside a flush, to show whether the queue switches it back for the
// next entry.
void SelectTwo(void* user) {
  Record(user);
  SetBlendMode(2);
}

void* Id(int i) { return reinterpret_cast<void*>(intptr_t(i)); }

class DrawQueue : public ::testing::Test {
 protected:
  // Each test starts with an empty queue, a camera at the origin looking down +z, a near plane of
  // 0.1, blend mode 1 and ten-slot texture and mesh tables.
  void SetUp() override {
    InitDrawQueue();
    g_drawn.clear();
    FreeCameras();
    // Camera at the origin looking down +z: view z is world z.
    CVector3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
    SetCameraLookAt(0, 1, &eye, &at, &up, 0);
    g_ViewInfo.nearPlane = 0.1f;
    SetBlendMode(1);
    ResizeTextureTable(10);  // empty slots: the queue checks the count only
    ResizeXMeshTable(10);
  }
  void TearDown() override {
    FreeCameras();
    ResizeTextureTable(0);
    ResizeXMeshTable(0);
  }
  // The queue takes an entry's world position from this translation, as the billboard's
  // worldPosition check shows.
  static CMatrix At(float x, float y, float z) {
    CMatrix m;
    m.SetIdentity();
    m.SetTranslationf(x, y, z);
    return m;
  }
};

TEST_F(DrawQueue, DrawsFarToNearAndEmpties) {
  const float depths[] = {10, 50, 30, 0.5f};
  for (int i = 0; i < 4; ++i) {
    CVector3 p(0, 0, depths[i]);
    QueueCallback(&p, 0, Record, Id(i));
  }
  CVector3 biased(0, 0, 5);
  QueueCallback(&biased, 40, Record, Id(9));  // key 45
  ASSERT_EQ(GetDrawQueueLength(), 5u);
  FlushDrawQueue();
  ASSERT_EQ(g_drawn.size(), 5u);
  // Sort keys are view z plus bias: 50, 45 (5 + 40), 30, 10 and 0.5, drawn largest first, which
  // gives ids 1, 9, 2, 0, 3.
  const int order[] = {1, 9, 2, 0, 3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(g_drawn[i].id, order[i]) << i;
  EXPECT_EQ(GetDrawQueueLength(), 0u);
  FlushDrawQueue();
  EXPECT_EQ(g_drawn.size(), 5u) << "an empty flush draws nothing";
}

TEST_F(DrawQueue, NearPlaneDropsAllButAlphaMeshes) {
  // At view z -3 the entry lies behind the 0.1 near plane; every kind but the alpha mesh is
  // dropped, and that mesh's alpha 128 becomes the colour's top byte, 0x80FFFFFF.
  CMatrix behind = At(0, 0, -3);
  CVector3 pos(0, 0, -3);
  QueueBillboard(&behind, 0, nullptr, 0xFFFFFFFF, 1, 0);
  EXPECT_EQ(GetDrawQueueLength(), 0u);
  QueueXMeshShaded(&pos, &behind, 0, 0xFFFFFFFF, nullptr, 0, nullptr, 1, 0);
  QueueEffectRibbon(&behind, nullptr, 1, 0, 0);
  QueueCallback(&pos, 0, Record, Id(1));
  EXPECT_EQ(GetDrawQueueLength(), 0u);
  QueueXMeshAlpha(&pos, &behind, 0, 128, 1, 0);
  EXPECT_EQ(GetDrawQueueLength(), 1u);
  EXPECT_EQ(g_DrawQueue[0].kind, kQueueXMeshAlpha);
  EXPECT_EQ(g_DrawQueue[0].color, 0x80FFFFFFu);
  // A bias can bring an entry in front of the near plane; exactly on it counts as in front.
  QueueCallback(&pos, 3.5f, Record, Id(2));
  CVector3 onPlane(0, 0, 0.1f);
  QueueCallback(&onPlane, 0, Record, Id(3));
  EXPECT_EQ(GetDrawQueueLength(), 3u);
}

TEST_F(DrawQueue, SlotChecksAndFieldCopies) {
  // Slot 9 fits the ten-slot table and slot 10 does not; a null callback is dropped; a 14-entry
  // remap keeps only its first 12 entries.
  CMatrix m = At(1, 2, 20);
  RECT r{1, 2, 3, 4};
  QueueBillboard(&m, 0.5f, &r, 0x11223344, 4, 9);
  QueueBillboard(&m, 0, nullptr, 0, 4, 10);  // past the texture table
  CVector3 pos(0, 0, 20);
  uint8_t remap[14] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  QueueXMeshShaded(&pos, &m, 0, 0xFF00FF00, remap, 14, nullptr, 2, 3);
  QueueXMeshAlpha(&pos, &m, 0, 10, 1, 10);  // past the mesh table
  QueueCallback(&pos, 0, nullptr, nullptr);  // no callback
  ASSERT_EQ(GetDrawQueueLength(), 2u);
  const DrawQueueEntry& b = g_DrawQueue[0];
  EXPECT_EQ(b.kind, kQueueBillboardRect);
  EXPECT_EQ(b.sourceRect[3], 4);
  EXPECT_FLOAT_EQ(b.worldPosition.y, 2.0f);
  EXPECT_FLOAT_EQ(b.viewPosition.z, 20.0f);
  EXPECT_EQ(b.slot, 9);
  const DrawQueueEntry& s = g_DrawQueue[1];
  EXPECT_EQ(s.kind, kQueueXMeshShaded);
  EXPECT_EQ(s.remapCount, 12);
  EXPECT_EQ(s.remap[11], 12);
}

// The queue holds 1024 entries and drops any later one whatever its kind or depth, so the entry at
// 5000, which would sort first, never draws; the kept ones draw from z 1024 (id 1023) down to z 1
// (id 0).
TEST_F(DrawQueue, EntriesPastTheLimitAreDropped) {
  for (int i = 0; i < 1024; ++i) {
    CVector3 p(0, 0, float(i + 1));
    QueueCallback(&p, 0, Record, Id(i));
  }
  ASSERT_EQ(GetDrawQueueLength(), 1024u);
  CVector3 far(0, 0, 5000);
  QueueCallback(&far, 0, Record, Id(5000));
  CMatrix m = At(0, 0, 5000);
  QueueBillboard(&m, 0, nullptr, 0, 1, 0);
  EXPECT_EQ(GetDrawQueueLength(), 1024u);
  FlushDrawQueue();
  ASSERT_EQ(g_drawn.size(), 1024u);
  EXPECT_EQ(g_drawn.front().id, 1023);
  EXPECT_EQ(g_drawn.back().id, 0);
}

// Keys 40, 30, 29, 20, 15, 10 order the draws: callback 1, mode-2 mesh, callback 2, mode-1 mesh,
// callback 3, mode-4 mesh. A mesh switches the blend mode only when it differs from the current
// one; a callback runs under whatever is current; afterwards the mode found before the flush is
// set back and Z writes stay off.
TEST_F(DrawQueue, BlendModesSwitchOnlyWhenNeededAndAreRestored) {
  CVector3 p40(0, 0, 40), p30(0, 0, 30), p20(0, 0, 20), p10(0, 0, 10);
  CMatrix m30 = At(0, 0, 30), m20 = At(0, 0, 20), m10 = At(0, 0, 10);
  QueueCallback(&p40, 0, SelectTwo, Id(1));
  QueueXMeshAlpha(&p30, &m30, 0, 255, 2, 0);
  QueueCallback(&p30, -1, Record, Id(2));  // key 29: after the mesh
  QueueXMeshAlpha(&p20, &m20, 0, 255, 1, 0);
  QueueCallback(&p10, 5, Record, Id(3));  // key 15: after the second mesh
  QueueXMeshAlpha(&p10, &m10, 0, 255, 4, 0);
  SetBlendMode(5);
  plat::gfx::SetRenderState(plat::gfx::kRsZWriteEnable, 1);
  FlushDrawQueue();
  ASSERT_EQ(g_drawn.size(), 3u);
  EXPECT_EQ(g_drawn[0].blend, 5u) << "a callback gets the mode it finds";
  EXPECT_EQ(g_drawn[1].blend, 2u) << "no switch back after the callback chose 2";
  EXPECT_EQ(g_drawn[2].blend, 1u) << "switched for the mode-1 mesh";
  EXPECT_EQ(GetBlendMode(), 5u) << "the mode found before the flush";
  EXPECT_EQ(plat::gfx::GetRenderState(plat::gfx::kRsZWriteEnable), 0u) << "left off until Begin3D";
  EXPECT_EQ(GetDrawQueueLength(), 0u);
}

// View z is stored when an entry is queued, so turning the camera round before the flush still
// draws the 50-deep entry first.
TEST_F(DrawQueue, DepthIsTakenWhenQueued) {
  CVector3 a(0, 0, 10), b(0, 0, 50);
  QueueCallback(&a, 0, Record, Id(1));
  QueueCallback(&b, 0, Record, Id(2));
  // Turn the camera round: flushed by the new view, the order would be the other way.
  CVector3 eye(0, 0, 60), at(0, 0, 0), up(0, 1, 0);
  SetCameraLookAt(0, 1, &eye, &at, &up, 0);
  FlushDrawQueue();
  ASSERT_EQ(g_drawn.size(), 2u);
  EXPECT_EQ(g_drawn[0].id, 2);
  EXPECT_EQ(g_drawn[1].id, 1);
}

TEST_F(DrawQueue, WithoutACameraTheViewIsTheIdentity) {
  // With no camera, view z equals world z.
  FreeCameras();
  CVector3 p(0, 0, 7);
  QueueCallback(&p, 0, Record, Id(1));
  ASSERT_EQ(GetDrawQueueLength(), 1u);
  EXPECT_FLOAT_EQ(g_DrawQueue[0].viewPosition.z, 7.0f);
}

}  // namespace
