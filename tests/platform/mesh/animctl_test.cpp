// Animation sets and the controller: sampling, looping, track mixing, keyed changes, clones.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/gfx/animctl.h"
#include "tools/sampledata/xfile_writer.h"

namespace {

using namespace plat;
namespace xm = plat::xm;
using Channel = AnimationSet::Channel;

constexpr float kPi = 3.14159265f;

// A set moving "bone" from x = x0 to x = x1 over `seconds`, turning it about z by deg.
std::shared_ptr<const AnimationSet> Slide(const char* name, float x0, float x1, double seconds,
                                          float deg = 0) {
  // One channel for output "bone" with keys at 0 and seconds: x goes from x0 to x1 and the
  // rotation from identity to deg about z, so the set's period is seconds.
  Channel c;
  c.output = "bone";
  c.positionTimes = {0, seconds};
  c.positions = {{x0, 0, 0}, {x1, 0, 0}};
  c.rotationTimes = {0, seconds};
  c.rotations = {xm::Quat{}, xm::QuatAxisAngle({0, 0, 1}, deg * kPi / 180)};
  return AnimationSet::Make(name, {c});
}

// The constructor's numbers are capacities for outputs, sets, tracks and pending events, as the
// clone and event tests bear out: 2 outputs, 3 tracks and 8 events are used below. Both matrices
// start at the rest pose, a translation to y = 7.
struct Rig {
  float bone[16], other[16];
  AnimationController ctl{4, 4, 3, 8};
  Rig() {
    xm::Mat rest = xm::Translation(0, 7, 0);
    memcpy(bone, &rest.m[0][0], 64);
    memcpy(other, &rest.m[0][0], 64);
    ctl.RegisterOutput("bone", bone);
    ctl.RegisterOutput("other", other);
  }
  // The matrix is row-major with translation in elements 12 to 14; AngleDeg reads the angle about
  // z from the first row's cosine and sine.
  float X() const { return bone[12]; }
  float Y() const { return bone[13]; }
  float AngleDeg() const { return std::atan2(bone[1], bone[0]) * 180 / kPi; }
};

TEST(AnimCtl, SamplesPositionLinearlyAndRotationSpherically) {
  Rig r;
  // At position 0.25 a spherical blend turns exactly a quarter of 90 degrees; -0.75 and 1.25 both
  // wrap to 0.25 in the one-second period.
  ASSERT_TRUE(r.ctl.RegisterAnimationSet(Slide("s", 0, 10, 1.0, 90)));
  struct {
    double pos;
    float x, deg;
  } cases[] = {
      {0.0, 0, 0},
      {0.25, 2.5f, 22.5f},  // a normalised linear blend of the quaternions would give 21.6
      {0.5, 5, 45},
      {0.999, 9.99f, 89.91f},
      {1.25, 2.5f, 22.5f},  // loops with the period
      {-0.75, 2.5f, 22.5f},
  };
  for (auto& c : cases) {
    r.ctl.SetTrackPosition(0, c.pos);
    // Samples the track at its new position and writes the outputs without moving time.
    r.ctl.AdvanceTime(0);
    EXPECT_NEAR(r.X(), c.x, 1e-3f) << c.pos;
    EXPECT_NEAR(r.AngleDeg(), c.deg, 0.02f) << c.pos;
    EXPECT_NEAR(r.other[13], 7.0f, 1e-6f);  // not animated: rest pose
  }
  // No scale keys: the rest scale (1) holds; no y keys either: y is keyed 0 here.
  EXPECT_NEAR(r.bone[10], 1.0f, 1e-5f);
  EXPECT_NEAR(r.Y(), 0.0f, 1e-6f);
}

TEST(AnimCtl, SetsFromAFileKeepOrderPeriodsAndMissingParts) {
  std::vector<sampledata::FigureBone> bones = {{"hip", -1, {0, 1, 0}}};
  XFile f = sampledata::MakeRiggedFigureX(bones, {{"Idle", 2.0f, 40}, {"Walk", 0.5f, 10}});
  // A third set with matrix keys and one with only rotation keys.
  XAnimationSet m;
  m.name = "Matrix";
  XAnimation a;
  a.frame = "hip";
  XAnimationKey k;
  k.type = kXKeyMatrix;
  k.times = {0, 4800};
  xm::Mat m0 = xm::Mul(xm::Scaling(2, 2, 2), xm::Translation(1, 2, 3)), m1 = xm::Translation(3, 2, 1);
  k.values.insert(k.values.end(), &m0.m[0][0], &m0.m[0][0] + 16);
  k.values.insert(k.values.end(), &m1.m[0][0], &m1.m[0][0] + 16);
  a.keys = {k};
  m.animations = {a};
  f.animationSets.push_back(m);
  XAnimationSet rot;
  rot.name = "RotOnly";
  a.keys = {f.animationSets[0].animations[0].keys[0]};
  rot.animations = {a};
  f.animationSets.push_back(rot);
  std::string text = sampledata::WriteXText(f);
  XFile back;
  ASSERT_TRUE(ParseXFile(text.data(), text.size(), &back, nullptr));
  // Each set's period is its last key in ticks over the file's 4800 ticks per second, so Idle's
  // 9600 ticks last 2 s, and at 30 ticks per second they last 320 s.
  EXPECT_EQ(back.ticksPerSecond, 4800u);
  auto sets = AnimationSet::FromX(back);
  ASSERT_EQ(sets.size(), 4u);
  EXPECT_EQ(sets[0]->Name(), "Idle");
  EXPECT_EQ(sets[1]->Name(), "Walk");
  EXPECT_DOUBLE_EQ(sets[0]->Period(), 2.0);
  EXPECT_DOUBLE_EQ(sets[1]->Period(), 0.5);
  back.ticksPerSecond = 30;  // the same keys at another tick rate
  EXPECT_NEAR(AnimationSet::FromX(back)[0]->Period(), 9600.0 / 30, 1e-9);

  Rig r;
  xm::Mat rest = xm::Translation(0, 1, 0);
  memcpy(r.bone, &rest.m[0][0], 64);
  // A separate controller with room for one output and one track; sets keep file order, so index 2
  // is Matrix and 3 is RotOnly.
  AnimationController ctl(1, 4, 1, 4);
  ASSERT_TRUE(ctl.RegisterOutput("hip", r.bone));
  for (auto& s : sets) ASSERT_TRUE(ctl.RegisterAnimationSet(s));
  ASSERT_TRUE(ctl.SetTrackAnimationSet(0, sets[2].get()));
  ctl.SetTrackPosition(0, 0);
  ctl.AdvanceTime(0);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(r.bone[i], (&m0.m[0][0])[i], 1e-5f) << i;
  ctl.SetTrackPosition(0, 0.5);
  ctl.AdvanceTime(0);
  // The matrix keys lie at 0 and 1 s; halfway, scale goes from 2 to 1.5 and x from 1 to 2.
  EXPECT_NEAR(r.bone[0], 1.5f, 1e-5f);  // scale halfway from 2 to 1
  EXPECT_NEAR(r.bone[12], 2.0f, 1e-5f);
  // Rotation only: the frame's rest translation stays.
  ASSERT_TRUE(ctl.SetTrackAnimationSet(0, sets[3].get()));
  ctl.SetTrackPosition(0, 1.0);
  ctl.AdvanceTime(0);
  EXPECT_NEAR(r.bone[13], 1.0f, 1e-5f);
  EXPECT_NEAR(std::atan2(r.bone[1], r.bone[0]) * 180 / kPi, 40.0f, 0.05f);
}

TEST(AnimCtl, FreshTracksAndWeightedMixing) {
  Rig r;
  auto a = Slide("a", 0, 0, 1), b = Slide("b", 10, 10, 1), c = Slide("c", 100, 100, 1);
  r.ctl.RegisterAnimationSet(a);
  r.ctl.RegisterAnimationSet(b);
  r.ctl.RegisterAnimationSet(c);
  TrackDesc d;
  ASSERT_TRUE(r.ctl.GetTrackDesc(0, &d));
  EXPECT_TRUE(d.enable);
  // Only track 0 starts enabled with the first registered set; the others are disabled with set
  // -1.
  EXPECT_EQ(d.set, 0);
  EXPECT_EQ(d.weight, 1.0f);
  EXPECT_EQ(d.speed, 1.0f);
  ASSERT_TRUE(r.ctl.GetTrackDesc(1, &d));
  EXPECT_FALSE(d.enable);
  EXPECT_EQ(d.set, -1);

  r.ctl.SetTrackAnimationSet(1, b.get());
  r.ctl.SetTrackAnimationSet(2, c.get());
  struct {
    bool on1, on2;
    float w0, w1, w2, x;
  } cases[] = {
      {false, false, 1, 1, 1, 0},
      {true, false, 1, 1, 1, 5},
      {true, false, 1, 3, 1, 7.5f},
      {true, false, 0, 1, 1, 10},    // weight 0 does not count
      {true, true, 1, 1, 2, 52.5f},  // (0 + 10 + 200) / 4
  };
  // Enabled tracks with non-zero weight are averaged by weight: with weights 1 and 3 over x = 0
  // and 10, (0 + 30) / 4 = 7.5.
  for (auto& k : cases) {
    r.ctl.SetTrackEnable(1, k.on1);
    r.ctl.SetTrackEnable(2, k.on2);
    r.ctl.SetTrackWeight(0, k.w0);
    r.ctl.SetTrackWeight(1, k.w1);
    r.ctl.SetTrackWeight(2, k.w2);
    r.ctl.AdvanceTime(0);
    EXPECT_NEAR(r.X(), k.x, 1e-4f);
  }
  // Every track off: the rest pose.
  r.ctl.SetTrackEnable(0, false), r.ctl.SetTrackEnable(1, false), r.ctl.SetTrackEnable(2, false);
  r.ctl.AdvanceTime(0);
  EXPECT_NEAR(r.Y(), 7.0f, 1e-6f);
  EXPECT_FALSE(r.ctl.SetTrackEnable(3, true));
  EXPECT_FALSE(r.ctl.SetTrackAnimationSet(0, Slide("unregistered", 0, 0, 1).get()));
}

TEST(AnimCtl, AdvanceMovesEnabledTracksBySpeed) {
  Rig r;
  auto s = Slide("s", 0, 10, 10);
  r.ctl.RegisterAnimationSet(s);
  r.ctl.SetTrackAnimationSet(1, s.get());
  r.ctl.SetTrackSpeed(0, 2);
  // Track 0 at speed 2 moves 0.5 s of global time to position 1.0, and the ten-second slide from 0
  // to 10 puts x at 1.
  r.ctl.AdvanceTime(0.5);
  r.ctl.AdvanceTime(0);  // holds
  TrackDesc d0, d1;
  r.ctl.GetTrackDesc(0, &d0);
  r.ctl.GetTrackDesc(1, &d1);
  EXPECT_DOUBLE_EQ(d0.position, 1.0);
  EXPECT_DOUBLE_EQ(d1.position, 0.0);  // disabled tracks stand still
  EXPECT_DOUBLE_EQ(r.ctl.GetTime(), 0.5);
  EXPECT_NEAR(r.X(), 1.0f, 1e-5f);
}

TEST(AnimCtl, KeyedWeightSpeedAndEnableChangesFollowTheGlobalTime) {
  Rig r;
  auto a = Slide("a", 0, 0, 100), b = Slide("b", 10, 10, 100);
  r.ctl.RegisterAnimationSet(a);
  r.ctl.RegisterAnimationSet(b);
  r.ctl.SetTrackAnimationSet(1, b.get());
  r.ctl.SetTrackEnable(1, true);
  r.ctl.SetTrackWeight(1, 0);
  r.ctl.SetTrackSpeed(1, 0);
  // Arguments read as track, target value, start time and duration: weight 0 to 1 from t = 1 over
  // 0.5 s, speed 0 to 2 from t = 1 over 1 s.
  ASSERT_TRUE(r.ctl.KeyTrackWeight(1, 1, 1.0, 0.5, kTransitionLinear));
  ASSERT_TRUE(r.ctl.KeyTrackSpeed(1, 2, 1.0, 1.0, kTransitionLinear));
  ASSERT_TRUE(r.ctl.KeyTrackEnable(0, false, 2.0));
  struct {
    double dt, weight1, speed1, pos1;
    bool on0;
    float x;
  } steps[] = {
      {0.5, 0, 0, 0, true, 0},
      {0.5, 0, 0, 0, true, 0},         // t = 1.0: the ramps begin at their old values
      {0.25, 0.5, 0.5, 0.125, true, 10.0f / 3},  // weights 1 and 0.5
      {0.25, 1, 1, 0.375, true, 5},
      {0.5, 1, 2, 1.375, false, 10},   // t = 2.0: speed ramp done, track 0 switched off
      {0.5, 1, 2, 2.375, false, 10},
  };
  // Position grows by the step's length times the speed after that step's keyed changes: 0.25 ·
  // 0.5 = 0.125, then + 0.25 · 1 = 0.375, then + 0.5 · 2 = 1.375. x at t = 1.25 is (0·1 + 10·0.5)
  // / 1.5 = 3.33.
  for (auto& s : steps) {
    r.ctl.AdvanceTime(s.dt);
    TrackDesc d0, d1;
    r.ctl.GetTrackDesc(0, &d0);
    r.ctl.GetTrackDesc(1, &d1);
    SCOPED_TRACE(r.ctl.GetTime());
    EXPECT_NEAR(d1.weight, s.weight1, 1e-6);
    EXPECT_NEAR(d1.speed, s.speed1, 1e-6);
    EXPECT_NEAR(d1.position, s.pos1, 1e-9);
    EXPECT_EQ(d0.enable, s.on0);
    EXPECT_NEAR(r.X(), s.x, 1e-4f);
  }
  EXPECT_EQ(r.ctl.GetNumPendingEvents(), 0u);
}

TEST(AnimCtl, UnkeyResetAndEventLimit) {
  Rig r;
  r.ctl.RegisterAnimationSet(Slide("a", 0, 0, 1));
  r.ctl.AdvanceTime(5);
  ASSERT_TRUE(r.ctl.KeyTrackEnable(0, false, 6));
  ASSERT_TRUE(r.ctl.KeyTrackWeight(1, 0, 6, 1, kTransitionLinear));
  // Reset keeps pending events as far ahead as they were.
  r.ctl.ResetTime();
  EXPECT_EQ(r.ctl.GetTime(), 0);
  r.ctl.AdvanceTime(0.9);
  TrackDesc d;
  r.ctl.GetTrackDesc(0, &d);
  EXPECT_TRUE(d.enable);
  r.ctl.AdvanceTime(0.1);
  r.ctl.GetTrackDesc(0, &d);
  EXPECT_FALSE(d.enable);
  // Unkeying one track leaves the others' events.
  r.ctl.KeyTrackEnable(0, true, 3);
  // The enable event, shifted from 6 to 1, has fired; the weight event, now starting at 1, is
  // still held, plus the new enable at 3.
  EXPECT_EQ(r.ctl.GetNumPendingEvents(), 2u);
  ASSERT_TRUE(r.ctl.UnkeyAllTrackEvents(0));
  EXPECT_EQ(r.ctl.GetNumPendingEvents(), 1u);
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(r.ctl.KeyTrackSpeed(2, 1, 10, 1, kTransitionLinear));
  EXPECT_FALSE(r.ctl.KeyTrackSpeed(2, 1, 10, 1, kTransitionLinear));  // 8 events held
}

TEST(AnimCtl, ClonesShareOutputsAndSetsButNotTime) {
  Rig r;
  auto s = Slide("s", 0, 10, 10);
  r.ctl.RegisterAnimationSet(s);
  r.ctl.SetTrackSpeed(0, 3);
  // A clone needs room for the source's 2 outputs and 1 set.
  EXPECT_EQ(r.ctl.Clone(4, 0, 2, 8), nullptr);  // the set does not fit
  EXPECT_EQ(r.ctl.Clone(1, 4, 2, 8), nullptr);  // nor the two outputs
  auto c = r.ctl.Clone(4, 4, 5, 8);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetMaxNumTracks(), 5u);
  EXPECT_EQ(c->GetNumAnimationSets(), 1u);
  TrackDesc d;
  c->GetTrackDesc(0, &d);
  EXPECT_EQ(d.speed, 3.0f);
  EXPECT_EQ(d.set, 0);
  c->AdvanceTime(1);
  // The clone copies track 0's speed 3 and writes the shared matrix: 1 s at speed 3 puts x at 3,
  // while the source's own time stays 0.
  EXPECT_NEAR(r.X(), 3, 1e-4f);  // the clone wrote the shared output
  EXPECT_EQ(r.ctl.GetTime(), 0);
  r.ctl.AdvanceTime(0);
  EXPECT_NEAR(r.X(), 0, 1e-4f);  // and the source writes its own pose back
}

}  // namespace
