/*
 * Table-driven tests of the geometry helpers: swept sphere collision, segment against plane and
 * triangle, triangle-against-box rejection, the quadratic Bezier point and the frame-time fades.
 * Most tables seed their outputs with a sentinel such as (9,9,9) or (7,7,7), so a call that
 * reports a miss is also shown to leave its outputs alone. The fade test puts DrivenClock in place
 * of the platform clock, starts the frame timer, advances time only through RunFrame, and removes
 * the override at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/app.h"
#include "engine/geometry.h"
#include "platform/os/os.h"

namespace {

// The fades read the frame time of the application object; a driven clock sets it.
uint32_t g_Now = 1000;
// The clock override reads g_Now, which only RunFrame moves.
uint32_t DrivenClock() { return g_Now; }

// Advances the driven clock before waiting for the frame, then asserts the application measured
// exactly ms, so each fade row gets the frame time it names; needs the clock override and the
// frame timer set first.
void RunFrame(uint32_t ms) {
  g_Now += ms;
  g_App.WaitNextFrame();
  ASSERT_EQ(GetFrameMs(), ms);
}

// Each component is compared to within 1e-4, and the label names the failing row.
void ExpectVec(const CVector3& got, const CVector3& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// Worked row: A (radius 1) moves 10 along x towards B at 5; the centres are 2 apart when A is at
// 3, t = 0.3, and the contact is 4, A's centre plus its radius. When B also moves by -5, the
// closing speed is 10 over a distance of 8, so t = 0.6, A ends at 3 and B at 5. Touching exactly
// at t = 1 still counts as a hit.
TEST(CollideSpheres, SweptTable) {
  struct Case {
    const char* name;
    CVector3 a;
    float ra;
    CVector3 ma, b;
    float rb;
    CVector3 mb;
    int move;
    bool hit;
    CVector3 aAfter, bAfter, contact;
  } cases[] = {
      {"touching now: nothing moves", {0, 0, 0}, 1, {10, 0, 0}, {1.5f, 0, 0}, 1, {0, 0, 0}, 1, true,
       {0, 0, 0}, {1.5f, 0, 0}, {1.25f, 0, 0}},
      {"first contact at 0.3, moved", {0, 0, 0}, 1, {10, 0, 0}, {5, 0, 0}, 1, {0, 0, 0}, 1, true,
       {3, 0, 0}, {5, 0, 0}, {4, 0, 0}},
      {"first contact at 0.3, not moved", {0, 0, 0}, 1, {10, 0, 0}, {5, 0, 0}, 1, {0, 0, 0}, 0, true,
       {0, 0, 0}, {5, 0, 0}, {4, 0, 0}},
      {"both move, B's step counts", {0, 0, 0}, 1, {5, 0, 0}, {8, 0, 0}, 1, {-5, 0, 0}, 1, true,
       {3, 0, 0}, {5, 0, 0}, {4, 0, 0}},
      {"radius A sets the contact", {0, 0, 0}, 2, {10, 0, 0}, {6, 0, 0}, 1, {0, 0, 0}, 1, true,
       {3, 0, 0}, {6, 0, 0}, {5, 0, 0}},
      {"contact exactly at the end of the step", {0, 0, 0}, 1, {3, 0, 0}, {5, 0, 0}, 1, {0, 0, 0}, 1, true,
       {3, 0, 0}, {5, 0, 0}, {4, 0, 0}},
      {"same movement (V = 0)", {0, 0, 0}, 1, {1, 0, 0}, {5, 0, 0}, 1, {1, 0, 0}, 1, false,
       {0, 0, 0}, {5, 0, 0}, {9, 9, 9}},
      {"too short a step", {0, 0, 0}, 1, {2, 0, 0}, {5, 0, 0}, 1, {0, 0, 0}, 1, false,
       {0, 0, 0}, {5, 0, 0}, {9, 9, 9}},
      {"moving apart", {0, 0, 0}, 1, {-10, 0, 0}, {5, 0, 0}, 1, {0, 0, 0}, 1, false,
       {0, 0, 0}, {5, 0, 0}, {9, 9, 9}},
      {"passing by", {0, 0, 0}, 1, {10, 0, 0}, {5, 3, 0}, 1, {0, 0, 0}, 1, false,
       {0, 0, 0}, {5, 3, 0}, {9, 9, 9}},
  };
  for (const Case& c : cases) {
    // A miss must keep the sentinel contact and leave both centres where they started.
    CVector3 a = c.a, b = c.b, contact(9, 9, 9);
    // The last argument decides whether the centres are moved; the not-moved row keeps A at 0 yet
    // still gets the contact 4.
    EXPECT_EQ(CollideSpheres(&a, c.ra, &c.ma, &b, c.rb, &c.mb, &contact, c.move), c.hit) << c.name;
    ExpectVec(a, c.aAfter, std::string(c.name) + ": A");
    ExpectVec(b, c.bAfter, std::string(c.name) + ": B");
    ExpectVec(contact, c.contact, std::string(c.name) + ": contact");
  }
}

// A null centre or motion pointer gives false; only the contact pointer may be null.
TEST(CollideSpheres, MissingArgumentsAndOptionalContact) {
  CVector3 a(0, 0, 0), b(1, 0, 0), m(0, 0, 0);
  EXPECT_FALSE(CollideSpheres(nullptr, 1, &m, &b, 1, &m, nullptr, 1));
  EXPECT_FALSE(CollideSpheres(&a, 1, nullptr, &b, 1, &m, nullptr, 1));
  EXPECT_FALSE(CollideSpheres(&a, 1, &m, nullptr, 1, &m, nullptr, 1));
  EXPECT_FALSE(CollideSpheres(&a, 1, &m, &b, 1, nullptr, nullptr, 1));
  CVector3 move(10, 0, 0), far(5, 0, 0);
  // With no contact output and the move flag 0, the hit is still reported and A stays at the
  // origin.
  EXPECT_TRUE(CollideSpheres(&a, 1, &move, &far, 1, &m, nullptr, 0));
  ExpectVec(a, CVector3(0, 0, 0), "no flag, no contact: A unchanged");
}

// The plane is y = 2 with normal +y; the segment's end is passed before its start, an end or start
// lying on the plane counts as a hit, and a segment parallel to the plane misses.
TEST(IntersectSegmentPlane, Table) {
  const CVector3 p(0, 2, 0), n(0, 1, 0);
  struct Case {
    const char* name;
    CVector3 end, start;
    bool hit;
    CVector3 at;
  } cases[] = {
      {"crossing", {1, 0, 3}, {1, 4, 3}, true, {1, 2, 3}},
      {"ending on the plane", {1, 2, 3}, {1, 4, 3}, true, {1, 2, 3}},
      {"starting on the plane", {1, 0, 3}, {1, 2, 3}, true, {1, 2, 3}},
      {"short of it", {1, 2.5f, 3}, {1, 4, 3}, false, {7, 7, 7}},
      {"parallel", {5, 3, 0}, {1, 3, 0}, false, {7, 7, 7}},
  };
  for (const Case& c : cases) {
    CVector3 hit(7, 7, 7);
    EXPECT_EQ(IntersectSegmentPlane(&c.end, &c.start, &p, &n, &hit), c.hit) << c.name;
    ExpectVec(hit, c.at, c.name);
  }
  CVector3 e(1, 0, 3), s(1, 4, 3);
  // A null hit pointer is accepted; a null plane point gives false.
  EXPECT_TRUE(IntersectSegmentPlane(&e, &s, &p, &n, nullptr));
  EXPECT_FALSE(IntersectSegmentPlane(&e, &s, nullptr, &n, nullptr));
}

// Triangle (0,0,0), (0,0,1), (1,0,0): (T1-T0) x (T2-T1) = +y. The one-sided test takes only a
// segment running along +y, and the segment's END comes first in the argument list.
TEST(IntersectSegmentTriangle, OneAndTwoSided) {
  const CVector3 t0(0, 0, 0), t1(0, 0, 1), t2(1, 0, 0);
  struct Case {
    const char* name;
    CVector3 end, start;
    bool front, both;
    CVector3 at;
  } cases[] = {
      {"along the normal", {0.25f, 1, 0.25f}, {0.25f, -1, 0.25f}, true, true, {0.25f, 0, 0.25f}},
      {"against the normal", {0.25f, -1, 0.25f}, {0.25f, 1, 0.25f}, false, true, {0.25f, 0, 0.25f}},
      {"ending on the plane (t = 1)", {0.25f, 0, 0.25f}, {0.25f, -1, 0.25f}, true, true, {0.25f, 0, 0.25f}},
      {"ending short", {0.25f, -0.1f, 0.25f}, {0.25f, -1, 0.25f}, false, false, {}},
      {"through an edge", {0.5f, 1, 0.5f}, {0.5f, -1, 0.5f}, true, true, {0.5f, 0, 0.5f}},
      {"through a corner", {0, 1, 0}, {0, -1, 0}, true, true, {0, 0, 0}},
      {"beside the triangle", {0.8f, 1, 0.8f}, {0.8f, -1, 0.8f}, false, false, {}},
      {"parallel in the plane", {1, 0, 0}, {0, 0, 0}, false, false, {}},
  };
  for (const Case& c : cases) {
    CVector3 hit(7, 7, 7);
    // The two trailing outputs, slide direction and incidence angle, are optional and left null
    // here.
    bool front = IntersectSegmentTriangleFront(&c.end, &c.start, &t0, &t1, &t2, &hit, nullptr, nullptr);
    EXPECT_EQ(front, c.front) << c.name;
    if (c.front) ExpectVec(hit, c.at, c.name);
    hit = CVector3(7, 7, 7);
    EXPECT_EQ(IntersectSegmentTriangle(&c.end, &c.start, &t0, &t1, &t2, &hit), c.both) << c.name;
    // On a miss the two-sided form must leave the sentinel in place.
    ExpectVec(hit, c.both ? c.at : CVector3(7, 7, 7), c.name);
  }
  CVector3 e(0.25f, 1, 0.25f), s(0.25f, -1, 0.25f);
  EXPECT_FALSE(IntersectSegmentTriangleFront(&e, &s, &t0, nullptr, &t2, nullptr, nullptr, nullptr));
  EXPECT_FALSE(IntersectSegmentTriangle(&e, &s, &t0, &t1, nullptr, nullptr));
}

TEST(IntersectSegmentTriangle, SlideDirectionAndIncidence) {
  const CVector3 t0(0, 0, 0), t1(0, 0, 1), t2(1, 0, 0);
  // A slanted segment: the end's drop onto the plane is (0.5, 0, 0.25), the hit (0.25, 0, 0.25).
  CVector3 end(0.5f, 1, 0.25f), start(0, -1, 0.25f), hit, slide;
  // Seeded with -1 so an unwritten angle fails the check.
  double angle = -1;
  ASSERT_TRUE(IntersectSegmentTriangleFront(&end, &start, &t0, &t1, &t2, &hit, &slide, &angle));
  ExpectVec(hit, CVector3(0.25f, 0, 0.25f), "hit");
  ExpectVec(slide, CVector3(-1, 0, 0), "slide");
  // The segment's direction is (0.5, 2, 0), so its angle to the normal is atan(0.5 / 2) =
  // atan(0.25), about 14.04 degrees; the hit minus the end's drop is (-0.25, 0, 0), which
  // normalised is the expected slide.
  EXPECT_NEAR(angle, std::atan(0.25) * 180 / M_PI, 1e-3);
}

TEST(IsTriangleOutsideBox, Table) {
  // Box layout: min x, y, z then max x, y, z. A triangle is outside only when all three vertices
  // lie beyond the same face; a vertex on a face, or vertices beyond different faces, give false.
  const float box[6] = {0, 0, 0, 1, 1, 1};
  struct Case {
    const char* name;
    CVector3 a, b, c;
    bool outside;
  } cases[] = {
      {"all below x", {-1, 0.5f, 0.5f}, {-2, 5, 5}, {-0.5f, -3, 0}, true},
      {"all above z", {0, 0, 2}, {1, 1, 3}, {5, -5, 1.5f}, true},
      {"all above y", {0, 1.1f, 0}, {0, 2, 0}, {0, 9, 0}, true},
      {"one vertex inside", {0.5f, 0.5f, 0.5f}, {5, 5, 5}, {6, 6, 6}, false},
      {"touching the face", {0, 0.5f, 0.5f}, {-1, 0, 0}, {-2, 0, 0}, false},
      {"beyond different faces", {-1, 0.5f, 0.5f}, {0.5f, 2, 0.5f}, {0.5f, 0.5f, 3}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTriangleOutsideBox(&c.a, &c.b, &c.c, box), c.outside) << c.name;
}

// The end point is the second argument and the control point the third; an asymmetric control
// point shows a swap.
TEST(ComputeBezierPoint, EndBeforeControl) {
  // With B(t) = (1-t)^2 S + 2t(1-t) C + t^2 E, t = 0.5 gives (2.5, 5) and t = 0.25 gives (0.625,
  // 3.75); swapping end and control would give (5, 2.5) at t = 0.5.
  const CVector3 start(0, 0, 0), end(10, 0, 0), control(0, 10, 0);
  struct Case {
    float t;
    CVector3 want;
  } cases[] = {
      {0, {0, 0, 0}}, {1, {10, 0, 0}}, {0.5f, {2.5f, 5, 0}}, {0.25f, {0.625f, 3.75f, 0}},
  };
  for (const Case& c : cases) {
    CVector3 out(7, 7, 7);
    ComputeBezierPoint(&start, &end, &control, &out, c.t);
    ExpectVec(out, c.want, "t = " + std::to_string(c.t));
  }
  // A null output must be accepted without being written.
  ComputeBezierPoint(&start, &end, &control, nullptr, 0.5f);
}

// The counter gathers frame time across calls, and a step is taken once at least 17 ms have
// gathered: a 16 ms frame waits, 16 + 1 steps, and a 500 ms frame is still one step. A fade-in
// clamps at 255 and a fade-out at 0, reporting done only at that bound, so 214 + 40 = 254 is not
// done yet.
TEST(Fades, OneStepPer17MsWhateverTheFrameRate) {
  struct Case {
    const char* name;
    bool in;
    uint8_t start;
    int step;
    std::vector<uint32_t> frames;
    std::vector<int> values;     // after each frame
    std::vector<bool> finished;  // result of each frame
  } cases[] = {
      {"in: 10 ms frames step every second frame", true, 0, 15, {10, 10, 10, 10},
       {0, 15, 15, 30}, {false, false, false, false}},
      {"in: 16 ms waits, 17 ms steps", true, 0, 15, {16, 16, 17}, {0, 15, 30}, {false, false, false}},
      {"in: a long frame is one step", true, 0, 15, {500}, {15}, {false}},
      {"in: 250 + 40 saturates", true, 250, 40, {17}, {255}, {true}},
      {"in: 214 + 40 = 254 is not yet done", true, 214, 40, {17, 17}, {254, 255}, {false, true}},
      {"out: 16 ms waits", false, 100, 15, {16, 1}, {100, 85}, {false, false}},
      {"out: reaches 0", false, 30, 15, {17, 17}, {15, 0}, {false, true}},
      {"out: step above value", false, 10, 15, {20}, {0}, {true}},
      {"out: at 0 stays done", false, 0, 15, {17}, {0}, {true}},
  };
  plat::SetClockOverride(DrivenClock);
  g_App.StartFrameTimer(0);
  // The counter restarts at 0 for each row, while the driven clock keeps running across rows.
  for (const Case& c : cases) {
    uint8_t value = c.start;
    uint32_t counter = 0;
    for (size_t i = 0; i < c.frames.size(); ++i) {
      RunFrame(c.frames[i]);
      bool done = c.in ? FadeInStep(&value, &counter, c.step) : FadeOutStep(&value, &counter, c.step);
      EXPECT_EQ(done, c.finished[i]) << c.name << " frame " << i;
      EXPECT_EQ(int(value), c.values[i]) << c.name << " frame " << i;
    }
  }
  RunFrame(17);
  // Null value and counter pointers give false.
  EXPECT_FALSE(FadeInStep(nullptr, nullptr, 15));
  // Removed so later tests use the real clock again.
  plat::SetClockOverride(nullptr);
}

}  // namespace
