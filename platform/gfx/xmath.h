// platform/gfx/xmath.h: the small float math the mesh layer needs on its own (platform code
// may not use the engine's math types).
//
// Does: 4x4 row-major matrices in the row-vector convention (v' = v * M, translation in the
// fourth row, A * B applies A first), 3-vectors, unit quaternions stored (x, y, z, w) with
// spherical interpolation, and the decomposition of a matrix into scale, rotation and
// translation. Does not: handle projective matrices in the decomposition or check for
// degenerate input beyond avoiding division by zero.
#pragma once

#include <cmath>

namespace plat {
namespace xm {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

inline Vec3 V3(float x, float y, float z) { return Vec3{x, y, z}; }
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Normalize(Vec3 a) {
  float l = Length(a);
  return l > 0 ? a * (1.0f / l) : a;
}

struct Mat {
  float m[4][4] = {};
};

inline Mat Identity() {
  Mat r;
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
  return r;
}
inline Mat Mul(const Mat& a, const Mat& b) {
  Mat r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
  return r;
}
inline Vec3 TransformPoint(Vec3 v, const Mat& a) {
  return {v.x * a.m[0][0] + v.y * a.m[1][0] + v.z * a.m[2][0] + a.m[3][0],
          v.x * a.m[0][1] + v.y * a.m[1][1] + v.z * a.m[2][1] + a.m[3][1],
          v.x * a.m[0][2] + v.y * a.m[1][2] + v.z * a.m[2][2] + a.m[3][2]};
}
inline Vec3 TransformNormal(Vec3 v, const Mat& a) {
  return {v.x * a.m[0][0] + v.y * a.m[1][0] + v.z * a.m[2][0],
          v.x * a.m[0][1] + v.y * a.m[1][1] + v.z * a.m[2][1],
          v.x * a.m[0][2] + v.y * a.m[1][2] + v.z * a.m[2][2]};
}
inline Mat Translation(float x, float y, float z) {
  Mat r = Identity();
  r.m[3][0] = x, r.m[3][1] = y, r.m[3][2] = z;
  return r;
}
inline Mat Scaling(float x, float y, float z) {
  Mat r;
  r.m[0][0] = x, r.m[1][1] = y, r.m[2][2] = z, r.m[3][3] = 1;
  return r;
}
// Left-handed rotations about the axes (a positive angle turns y toward z about x, as the
// engine's math expects), in radians.
inline Mat RotationX(float a) {
  Mat r = Identity();
  float c = std::cos(a), s = std::sin(a);
  r.m[1][1] = c, r.m[1][2] = s, r.m[2][1] = -s, r.m[2][2] = c;
  return r;
}
inline Mat RotationY(float a) {
  Mat r = Identity();
  float c = std::cos(a), s = std::sin(a);
  r.m[0][0] = c, r.m[0][2] = -s, r.m[2][0] = s, r.m[2][2] = c;
  return r;
}
inline Mat RotationZ(float a) {
  Mat r = Identity();
  float c = std::cos(a), s = std::sin(a);
  r.m[0][0] = c, r.m[0][1] = s, r.m[1][0] = -s, r.m[1][1] = c;
  return r;
}

// Unit quaternion (x, y, z, w). Its matrix turns a row vector the way the quaternion
// q v q^-1 turns it, so a rotation key and the matrix of the same angle agree.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
};

inline Quat QuatNormalize(Quat q) {
  float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (l <= 0) return Quat{};
  return {q.x / l, q.y / l, q.z / l, q.w / l};
}
inline Quat QuatAxisAngle(Vec3 axis, float a) {
  axis = Normalize(axis);
  float s = std::sin(a * 0.5f);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(a * 0.5f)};
}
inline Mat QuatToMatrix(Quat q) {
  Mat r = Identity();
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  r.m[0][0] = 1 - 2 * (yy + zz), r.m[0][1] = 2 * (xy + wz), r.m[0][2] = 2 * (xz - wy);
  r.m[1][0] = 2 * (xy - wz), r.m[1][1] = 1 - 2 * (xx + zz), r.m[1][2] = 2 * (yz + wx);
  r.m[2][0] = 2 * (xz + wy), r.m[2][1] = 2 * (yz - wx), r.m[2][2] = 1 - 2 * (xx + yy);
  return r;
}
// The rotation part of an orthonormal matrix as a quaternion.
inline Quat MatrixToQuat(const Mat& a) {
  Quat q;
  float t = a.m[0][0] + a.m[1][1] + a.m[2][2];
  if (t > 0) {
    float s = std::sqrt(t + 1.0f) * 2;
    q.w = 0.25f * s;
    q.x = (a.m[1][2] - a.m[2][1]) / s;
    q.y = (a.m[2][0] - a.m[0][2]) / s;
    q.z = (a.m[0][1] - a.m[1][0]) / s;
  } else if (a.m[0][0] > a.m[1][1] && a.m[0][0] > a.m[2][2]) {
    float s = std::sqrt(1.0f + a.m[0][0] - a.m[1][1] - a.m[2][2]) * 2;
    q.w = (a.m[1][2] - a.m[2][1]) / s;
    q.x = 0.25f * s;
    q.y = (a.m[1][0] + a.m[0][1]) / s;
    q.z = (a.m[2][0] + a.m[0][2]) / s;
  } else if (a.m[1][1] > a.m[2][2]) {
    float s = std::sqrt(1.0f + a.m[1][1] - a.m[0][0] - a.m[2][2]) * 2;
    q.w = (a.m[2][0] - a.m[0][2]) / s;
    q.x = (a.m[1][0] + a.m[0][1]) / s;
    q.y = 0.25f * s;
    q.z = (a.m[2][1] + a.m[1][2]) / s;
  } else {
    float s = std::sqrt(1.0f + a.m[2][2] - a.m[0][0] - a.m[1][1]) * 2;
    q.w = (a.m[0][1] - a.m[1][0]) / s;
    q.x = (a.m[2][0] + a.m[0][2]) / s;
    q.y = (a.m[2][1] + a.m[1][2]) / s;
    q.z = 0.25f * s;
  }
  return QuatNormalize(q);
}
// Shortest-arc spherical interpolation; falls back to a normalised blend when the two are
// nearly equal.
inline Quat Slerp(Quat a, Quat b, float t) {
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  if (d < 0) d = -d, b = Quat{-b.x, -b.y, -b.z, -b.w};
  float ka, kb;
  if (d > 0.9995f) {
    ka = 1 - t, kb = t;
  } else {
    float th = std::acos(d), s = std::sin(th);
    ka = std::sin((1 - t) * th) / s, kb = std::sin(t * th) / s;
  }
  return QuatNormalize(
      {a.x * ka + b.x * kb, a.y * ka + b.y * kb, a.z * ka + b.z * kb, a.w * ka + b.w * kb});
}

// Scale, rotation and translation with M = S * R * T.
struct Srt {
  Vec3 s{1, 1, 1};
  Quat r;
  Vec3 t;
};
inline Mat SrtToMatrix(const Srt& k) {
  Mat r = QuatToMatrix(k.r);
  for (int j = 0; j < 3; ++j) r.m[0][j] *= k.s.x, r.m[1][j] *= k.s.y, r.m[2][j] *= k.s.z;
  r.m[3][0] = k.t.x, r.m[3][1] = k.t.y, r.m[3][2] = k.t.z;
  return r;
}
inline Srt Decompose(const Mat& a) {
  Srt k;
  Vec3 r0{a.m[0][0], a.m[0][1], a.m[0][2]}, r1{a.m[1][0], a.m[1][1], a.m[1][2]},
      r2{a.m[2][0], a.m[2][1], a.m[2][2]};
  k.s = {Length(r0), Length(r1), Length(r2)};
  if (Dot(Cross(r0, r1), r2) < 0) k.s.x = -k.s.x;  // a mirrored matrix keeps its mirror
  Mat rot = Identity();
  Vec3 n0 = k.s.x != 0 ? r0 * (1 / k.s.x) : Vec3{1, 0, 0};
  Vec3 n1 = k.s.y != 0 ? r1 * (1 / k.s.y) : Vec3{0, 1, 0};
  Vec3 n2 = k.s.z != 0 ? r2 * (1 / k.s.z) : Vec3{0, 0, 1};
  rot.m[0][0] = n0.x, rot.m[0][1] = n0.y, rot.m[0][2] = n0.z;
  rot.m[1][0] = n1.x, rot.m[1][1] = n1.y, rot.m[1][2] = n1.z;
  rot.m[2][0] = n2.x, rot.m[2][1] = n2.y, rot.m[2][2] = n2.z;
  k.r = MatrixToQuat(rot);
  k.t = {a.m[3][0], a.m[3][1], a.m[3][2]};
  return k;
}

}  // namespace xm
}  // namespace plat
