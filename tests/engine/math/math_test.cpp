/*
 * Checks the engine's vector, matrix and quaternion math against hand-worked results. Matrices are
 * row-major, with translation in row three, and points are transformed as row vectors, so each
 * rotation case names the image of one input vector. Most setters run on a matrix prefilled with
 * distinct values, which exposes any element a setter fails to overwrite. Null pointer arguments
 * must leave the target untouched or give zero. The quaternion cases steer FromMatrix into each of
 * its branches before the round trip is checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/math.h"

namespace {

// Tolerance used by the vector and matrix helpers below.
constexpr float kEps = 1e-5f;

void ExpectVec(const CVector3& got, const CVector3& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, kEps) << what;
  EXPECT_NEAR(got.y, want.y, kEps) << what;
  EXPECT_NEAR(got.z, want.z, kEps) << what;
}

void ExpectMat(const CMatrix& got, const CMatrix& want, const char* what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got.m[r][c], want.m[r][c], kEps) << what << " m" << r << c;
}

// Sets m[r][c] to base + 4r + c, so every element differs and any one a setter leaves behind is
// visible.
CMatrix Filled(float base) {
  CMatrix m;
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = base + float(i);
  return m;
}

// A default matrix is all zero, including m33, so even a point's implicit w = 1 maps to the
// origin.
TEST(Matrix, DefaultIsAllZeroAndCollapsesPoints) {
  CMatrix m;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i / 4][i % 4], 0.0f);
  ExpectVec(CVector3(3, -4, 5).Transform(m), CVector3(0, 0, 0), "zero matrix");
  CQuaternion q;
  EXPECT_EQ(q.x + q.y + q.z + q.w, 0.0f);
  EXPECT_EQ(q.Length(), 0.0f);
}

// Translation lands in elements 12 to 14 with 1 in element 15, so (1,2,3) moves by (7,8,9) to
// (8,10,12).
TEST(Matrix, MemoryLayoutIsRowMajorWithTranslationInRowThree) {
  CMatrix m;
  m.SetTranslationf(7, 8, 9);
  float raw[16];
  std::memcpy(raw, &m, sizeof raw);
  EXPECT_EQ(raw[12], 7.0f);
  EXPECT_EQ(raw[13], 8.0f);
  EXPECT_EQ(raw[14], 9.0f);
  EXPECT_EQ(raw[15], 1.0f);
  EXPECT_EQ(raw[3], 0.0f);
  ExpectVec(CVector3(1, 2, 3).Transform(&m), CVector3(8, 10, 12), "translation");
}

// One row per rotation: the image of a row vector. SetRotationAxis turns the other way round
// from SetRotationX/Y/Z, and callers depend on it.
TEST(Matrix, RotationSense) {
  struct Case {
    const char* name;
    void (*build)(CMatrix*);
    CVector3 in, out;
  } cases[] = {
      {"X 90: y to z", [](CMatrix* m) { m->SetRotationX(90); }, {0, 1, 0}, {0, 0, 1}},
      {"X 90: z to -y", [](CMatrix* m) { m->SetRotationX(90); }, {0, 0, 1}, {0, -1, 0}},
      {"Y 90: x to -z", [](CMatrix* m) { m->SetRotationY(90); }, {1, 0, 0}, {0, 0, -1}},
      {"Y 90: z to x", [](CMatrix* m) { m->SetRotationY(90); }, {0, 0, 1}, {1, 0, 0}},
      {"Y 90: ahead (0,0,-1) turns to -x", [](CMatrix* m) { m->SetRotationY(90); }, {0, 0, -1}, {-1, 0, 0}},
      {"Z 90: x to y", [](CMatrix* m) { m->SetRotationZ(90); }, {1, 0, 0}, {0, 1, 0}},
      {"Z 90: y to -x", [](CMatrix* m) { m->SetRotationZ(90); }, {0, 1, 0}, {-1, 0, 0}},
      {"axis z 90: x to -y", [](CMatrix* m) { CVector3 a(0, 0, 1); m->SetRotationAxis(90, &a); }, {1, 0, 0}, {0, -1, 0}},
      {"axis x 90: y to -z", [](CMatrix* m) { CVector3 a(1, 0, 0); m->SetRotationAxis(90, &a); }, {0, 1, 0}, {0, 0, -1}},
      {"axis y 90: x to z", [](CMatrix* m) { CVector3 a(0, 1, 0); m->SetRotationAxis(90, &a); }, {1, 0, 0}, {0, 0, 1}},
      // The axis is not normalised before the half-angle sine: (0,0,2) at 90 degrees turns
      // by 2*acos(0.4472) = 126.87 degrees after the quaternion is normalised.
      {"axis 2z 90 over-turns", [](CMatrix* m) { CVector3 a(0, 0, 2); m->SetRotationAxis(90, &a); }, {1, 0, 0}, {-0.6f, -0.8f, 0}},
      {"null axis is identity", [](CMatrix* m) { m->SetRotationAxis(90, nullptr); }, {1, 2, 3}, {1, 2, 3}},
  };
  // Starting from Filled(100) checks that each rotation setter also resets row three and the last
  // column.
  for (const Case& c : cases) {
    CMatrix m = Filled(100);
    c.build(&m);
    ExpectVec(c.in.Transform(&m), c.out, c.name);
    EXPECT_EQ(m.m[3][3], 1.0f) << c.name;
    EXPECT_EQ(m.m[3][0], 0.0f) << c.name;
  }
}

// For 30, 90 and -135 degrees, the axis form about +z must equal the elementary Z rotation by the
// negated angle.
TEST(Matrix, AxisRotationEqualsNegativeElementaryRotation) {
  CVector3 z(0, 0, 1);
  for (float deg : {30.0f, 90.0f, -135.0f}) {
    CMatrix a, b;
    a.SetRotationAxis(deg, &z);
    b.SetRotationZ(-deg);
    ExpectMat(a, b, "axis z vs Z(-d)");
  }
}

// Rotation triples: roll (z) acts on a point first, then pitch (x), then yaw (y). Every mixed
// row gives a different answer under any other order.
TEST(Matrix, RotationZXYOrder) {
  // For (90,90,0), pitch X90 maps y to z and yaw Y90 then maps z to x, giving (1,0,0). For
  // (0,90,90), roll Z90 maps x to y, which yaw leaves as it is.
  struct Case {
    CVector3 deg, in, out;
  } cases[] = {
      {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
      {{90, 90, 0}, {0, 1, 0}, {1, 0, 0}},   // pitch before yaw
      {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},   // roll before yaw
      {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},   // roll before pitch
      {{90, 90, 90}, {0, 0, 1}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    CMatrix a, b;
    a.SetRotationZXY(&c.deg);
    b.SetRotationZXYf(c.deg.x, c.deg.y, c.deg.z);
    ExpectVec(c.in.Transform(a), c.out, "ZXY pointer");
    ExpectVec(c.in.Transform(b), c.out, "ZXYf");
  }
  // With only pitch set, the triple must reduce exactly to SetRotationX.
  CMatrix single, x90;
  single.SetRotationZXYf(90, 0, 0);
  x90.SetRotationX(90);
  ExpectMat(single, x90, "ZXY of pitch alone");

  // Aiming ignores roll and keeps the pitch-then-yaw order.
  CMatrix xy;
  // The z component 77 is ignored; only pitch then yaw is applied.
  xy.SetRotationXY(CVector3(90, 90, 77));
  ExpectVec(CVector3(0, 1, 0).Transform(xy), CVector3(1, 0, 0), "XY");
  xy.SetRotationXYf(90, 90);
  ExpectVec(CVector3(0, 1, 0).Transform(xy), CVector3(1, 0, 0), "XYf");
}

// Squaring Z30 with translation x = 2 must give Z60 with translation (2,0,0)·M. That holds only if
// the product reads the unchanged operand throughout.
TEST(Matrix, ProductInPlaceUsesUnchangedOperands) {
  CMatrix m, want;
  m.SetRotationZ(30);
  m.m[3][0] = 2;  // a translation too, so row 3 takes part
  want.SetRotationZ(60);
  CVector3 t = CVector3(2, 0, 0).Transform(m);
  want.m[3][0] = t.x;
  want.m[3][1] = t.y;
  m *= m;
  ExpectMat(m, want, "M *= M");

  CMatrix a = Filled(1), b = Filled(-3);
  CMatrix p = a * b;
  // Row 1 of a is (5,6,7,8) and column 2 of b is (-1,3,7,11), giving -5 + 18 + 49 + 88 = 150.
  EXPECT_FLOAT_EQ(p.m[1][2], 5 * -1 + 6 * 3 + 7 * 7 + 8 * 11);
}

// Each setter given null must leave all 64 bytes as they were. Construction from a null pointer
// gives the zero matrix, and from a real pointer an exact copy.
TEST(Matrix, NullArgumentsLeaveTheMatrixExactly) {
  const CMatrix before = Filled(0.5f);
  struct Case {
    const char* name;
    void (*op)(CMatrix*);
  } cases[] = {
      {"SetTranslation", [](CMatrix* m) { m->SetTranslation(nullptr); }},
      {"SetScaling", [](CMatrix* m) { m->SetScaling(nullptr); }},
      {"SetRotationZXY", [](CMatrix* m) { m->SetRotationZXY(nullptr); }},
      {"SetRotationXY", [](CMatrix* m) { m->SetRotationXY(nullptr); }},
  };
  for (const Case& c : cases) {
    CMatrix m = before;
    c.op(&m);
    EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0) << c.name;
  }
  CMatrix fromNull(static_cast<const CMatrix*>(nullptr));
  const CMatrix zero;
  EXPECT_EQ(std::memcmp(&fromNull, &zero, sizeof fromNull), 0);
  CMatrix copy(&before);
  EXPECT_EQ(std::memcmp(&copy, &before, sizeof copy), 0);
}

TEST(Matrix, ScalingAndIdentityOverwriteEverything) {
  CMatrix m = Filled(9);
  m.SetScalingUniform(2);
  ExpectVec(CVector3(1, 2, 3).Transform(m), CVector3(2, 4, 6), "uniform");
  // m01, m30 and m23 started at 10, 21 and 20, so a zero sum shows they were overwritten.
  EXPECT_EQ(m.m[0][1] + m.m[3][0] + m.m[2][3], 0.0f);
  m = Filled(9);
  CVector3 s(1, 2, 3);
  m.SetScaling(&s);
  ExpectVec(CVector3(1, 1, 1).Transform(m), CVector3(1, 2, 3), "per axis");
  m = Filled(9);
  m.SetIdentity();
  ExpectVec(CVector3(4, 5, 6).Transform(m), CVector3(4, 5, 6), "identity");
}

// Unit quaternions chosen to reach each branch of FromMatrix, plus the m11 == m22 tie (which
// belongs to the y branch) and a negative w, which comes back negated.
TEST(Quaternion, MatrixRoundTripInEveryBranch) {
  struct Case {
    const char* branch;
    CQuaternion q;
  } cases[] = {
      {"trace", {0.1f, 0.2f, 0.3f, 0.9f}},
      {"trace, negative w", {0.1f, 0.2f, -0.3f, -0.9f}},
      {"x", {0.9f, 0.2f, 0.1f, 0.1f}},
      {"y", {0.1f, 0.9f, 0.2f, -0.1f}},
      {"y on a tie", {0, 0.70710678f, 0.70710678f, 0}},
      {"z", {0.2f, 0.1f, 0.9f, 0.1f}},
      {"z, 180 degrees", {0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    CQuaternion q = c.q.Normalized();
    CMatrix m = Filled(3);
    q.ToMatrix(&m);
    // With m33 = 1, t is 1 plus the rotation diagonal sum. t >= 1 marks the trace branch;
    // otherwise the largest diagonal element chooses x, y or z.
    float t = m.m[0][0] + m.m[1][1] + m.m[2][2] + m.m[3][3];
    // The fixture must reach the branch it is named after.
    if (c.branch[0] == 't') {
      EXPECT_GE(t, 1.0f) << c.branch;
    } else {
      EXPECT_LT(t, 1.0f) << c.branch;
      float big = std::max(m.m[0][0], std::max(m.m[1][1], m.m[2][2]));
      float named = c.branch[0] == 'x' ? m.m[0][0] : c.branch[0] == 'y' ? m.m[1][1] : m.m[2][2];
      EXPECT_EQ(named, big) << c.branch;
    }
    // Starting from 7s checks that FromMatrix writes all four components.
    CQuaternion back(7, 7, 7, 7);
    back.FromMatrix(&m);
    // q and -q encode the same rotation, so the result is compared after flipping it onto the sign
    // of q.
    float sign = (back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(back.x, sign * q.x, 1e-5f) << c.branch;
    EXPECT_NEAR(back.y, sign * q.y, 1e-5f) << c.branch;
    EXPECT_NEAR(back.z, sign * q.z, 1e-5f) << c.branch;
    EXPECT_NEAR(back.w, sign * q.w, 1e-5f) << c.branch;
  }
}

TEST(Quaternion, AxisUsesHalfAngleAndNullsChangeNothing) {
  CQuaternion q(1, 2, 3, 4);
  q.SetRotationAxis(90, nullptr);
  q.FromMatrix(nullptr);
  EXPECT_EQ(q.x, 1.0f);
  EXPECT_EQ(q.w, 4.0f);
  q.ToMatrix(nullptr);

  // Half of 60 degrees has sine 0.5, and the unnormalised y of 3 gives 1.5 rather than 0.5.
  CVector3 axis(0, 3, 0);  // not normalised
  q.SetRotationAxis(60, &axis);
  EXPECT_NEAR(q.y, 1.5f, 1e-6f);
  EXPECT_NEAR(q.w, std::cos(0.5235988f), 1e-6f);
  EXPECT_EQ(q.x, 0.0f);

  // Normalising zero length must return zero rather than dividing by it.
  CQuaternion zero;
  CQuaternion n = zero.Normalized();
  EXPECT_EQ(n.x + n.y + n.z + n.w, 0.0f);
  EXPECT_FALSE(std::isnan(n.w));
}

TEST(Vector, AngleToClampsAndGuards) {
  // For this vector the computed cosine with its own negation lands below -1 in float.
  CVector3 a(4 * 0.0137f, 4 * 0.731f + 0.3f, 0.1f * 4 + 7);
  CVector3 na = -a;
  // The test needs this vector to push the raw cosine below -1, so that the clamp before acos is
  // actually exercised.
  ASSERT_LT(a.Dot(&na) / (a.Length() * na.Length()), -1.0f) << "fixture no longer rounds past -1";
  struct Case {
    const char* name;
    CVector3 u;
    const CVector3* v;
    float want;
  } cases[] = {
      {"antiparallel axes", {1, 0, 0}, nullptr, 180},
      {"rounding past -1", a, &na, 180},
      {"same direction", a, &a, 0},
      {"null", {1, 0, 0}, nullptr, 0},
      {"zero this", {0, 0, 0}, &a, 0},
      {"zero other", a, nullptr, 0},
      {"right angle", {0, 2, 0}, nullptr, 90},
  };
  static const CVector3 minusX(-1, 0, 0), zero(0, 0, 0), x(3, 0, 0);
  cases[0].v = &minusX;
  cases[5].v = &zero;
  cases[6].v = &x;
  for (const Case& c : cases) {
    float got = c.u.AngleTo(c.v);
    EXPECT_FALSE(std::isnan(got)) << c.name;
    EXPECT_NEAR(got, c.want, 0.05f) << c.name;
  }
  // The axis-aligned antiparallel case must give exactly 180, not just something near it.
  EXPECT_EQ(CVector3(1, 0, 0).AngleTo(&minusX), 180.0f);
}

TEST(Vector, ProductsAndNullArguments) {
  CVector3 a(1, 2, 3), b(-4, 5, 0.5f);
  // -4 + 10 + 1.5 = 7.5.
  EXPECT_FLOAT_EQ(a.Dot(&b), -4 + 10 + 1.5f);
  EXPECT_EQ(a.Dot(nullptr), 0.0f);
  ExpectVec(a.Cross(&b), CVector3(2 * 0.5f - 3 * 5, 3 * -4 - 1 * 0.5f, 1 * 5 - 2 * -4), "cross");
  const CVector3 ey(0, 1, 0);
  ExpectVec(CVector3(1, 0, 0).Cross(&ey), CVector3(0, 0, 1), "x cross y");
  ExpectVec(a.Cross(nullptr), CVector3(0, 0, 0), "cross null");
  CVector3 out(9, 9, 9);
  // A null operand leaves the output as it was, and a null output is ignored.
  a.CrossTo(nullptr, &out);
  ExpectVec(out, CVector3(9, 9, 9), "CrossTo null v");
  a.CrossTo(&b, nullptr);
  CVector3 self = a;
  // The result must equal a.Cross(&b), so CrossTo must read the operand before writing the output.
  self.CrossTo(&b, &self);  // output aliasing the input
  ExpectVec(self, a.Cross(&b), "CrossTo into itself");
  ExpectVec(a.ComponentProduct(b), CVector3(-4, 10, 1.5f), "component product");

  CVector3 fromNull(static_cast<const CVector3*>(nullptr));
  ExpectVec(fromNull, CVector3(), "from null");
  ExpectVec(CVector3(&b), b, "from pointer");
  // The comparison is exact, so a difference of 0.0001 in z already counts.
  EXPECT_TRUE(a != CVector3(1, 2, 3.0001f));
  EXPECT_FALSE(a != CVector3(1, 2, 3));
  CVector3 t = a;
  t.TransformSelf(static_cast<const CMatrix*>(nullptr));
  ExpectVec(t, a, "transform by null");
}

TEST(Vector, NormalisationKeepsZero) {
  ExpectVec(CVector3().Normalized(), CVector3(), "zero");
  ExpectVec(CVector3(0, 3, 4).Normalized(), CVector3(0, 0.6f, 0.8f), "3-4-5");
  CVector3 out(1, 1, 1);
  CVector3().NormalizeTo(&out);
  ExpectVec(out, CVector3(), "NormalizeTo zero");
  CVector3(1, 0, 0).NormalizeTo(nullptr);
  // 4 + 9 + 36 = 49, whose root is 7.
  EXPECT_FLOAT_EQ(CVector3(2, 3, 6).LengthSquared(), 49);
  EXPECT_FLOAT_EQ(CVector3(2, 3, 6).Length(), 7);
}

}  // namespace
