// The three value types that carry all 3D arithmetic: CVector3, CMatrix, CQuaternion.
//
// Conventions every caller relies on:
// - Row vectors on the left of row-major matrices (v' = v * M), translation in row 3,
//   left-handed rotations laid out as the device expects them. A CMatrix is passed to the
//   graphics layer unchanged.
// - Angles crossing this interface are degrees.
// - Default construction zeroes everything: a default CMatrix is the ALL-ZERO matrix, not the
//   identity, and a default CQuaternion is (0, 0, 0, 0).
// - CQuaternion::ToMatrix builds the transpose of the usual library conversion, so
//   CMatrix::SetRotationAxis(d, axis) turns by -d compared with SetRotationX/Y/Z(d). Stored
//   data and the callers' aiming code depend on that sense; never swap in a library rotation.
// - Rotation triples are (pitch x, yaw y, roll z): SetRotationZXY = Rz * Rx * Ry, so a point
//   is rolled first and turned by the yaw last.
// - Operations that take a pointer treat null as documented next to them (mostly: leave the
//   object unchanged). Nothing here allocates or keeps shared state.
#pragma once

#include <cstdint>

class CMatrix;

class CVector3 {
 public:
  float x, y, z;

  CVector3() : x(0), y(0), z(0) {}
  CVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  CVector3(const CVector3& v) = default;
  // A null source gives the zero vector (reading indeterminate members helps nobody).
  explicit CVector3(const CVector3* v) : x(v ? v->x : 0), y(v ? v->y : 0), z(v ? v->z : 0) {}
  CVector3& operator=(const CVector3& v) = default;

  // 0 for null.
  float Dot(const CVector3* v) const;
  // out = this x v; nothing is written when v or out is null.
  void CrossTo(const CVector3* v, CVector3* out) const;
  // this x v; (0, 0, 0) for null.
  CVector3 Cross(const CVector3* v) const;

  CVector3 operator-() const { return CVector3(-x, -y, -z); }
  CVector3& operator+=(const CVector3& v) { x += v.x; y += v.y; z += v.z; return *this; }
  CVector3& operator-=(const CVector3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  CVector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  CVector3 operator+(const CVector3& v) const { return CVector3(x + v.x, y + v.y, z + v.z); }
  CVector3 operator-(const CVector3& v) const { return CVector3(x - v.x, y - v.y, z - v.z); }
  CVector3 operator*(float s) const { return CVector3(x * s, y * s, z * s); }
  CVector3 ComponentProduct(const CVector3& v) const { return CVector3(x * v.x, y * v.y, z * v.z); }
  // Exact float compare, as the callers test for "changed since last frame".
  bool operator!=(const CVector3& v) const { return x != v.x || y != v.y || z != v.z; }

  // As a point: (x, y, z, 1) * M keeping the first three results, no division by w.
  // A null matrix leaves the vector unchanged (Transform then returns a copy).
  void TransformSelf(const CMatrix* m);
  void TransformSelf(const CMatrix& m) { TransformSelf(&m); }
  CVector3 Transform(const CMatrix* m) const;
  CVector3 Transform(const CMatrix& m) const { return Transform(&m); }

  float Length() const;
  float LengthSquared() const { return x * x + y * y + z * z; }
  // Degrees in 0..180; 0 for null or when either vector has zero length. The cosine is
  // clamped, so antiparallel vectors give 180 and never NaN.
  float AngleTo(const CVector3* v) const;
  // out = this / length; a zero vector stays zero. Nothing when out is null.
  void NormalizeTo(CVector3* out) const;
  CVector3 Normalized() const;
};

class CMatrix {
 public:
  // m[row][col]; memory order m00, m01, ... m33. Row 3 holds the translation.
  float m[4][4];

  CMatrix();  // all zero
  CMatrix(const CMatrix& o) = default;
  // A null source gives the all-zero matrix.
  explicit CMatrix(const CMatrix* o);
  CMatrix& operator=(const CMatrix& o) = default;

  void SetIdentity();
  // Identity with row 3 = (x, y, z, 1); null leaves the matrix unchanged.
  void SetTranslation(const CVector3* v);
  void SetTranslationf(float x, float y, float z);
  // Diagonal (x, y, z, 1); null leaves the matrix unchanged.
  void SetScaling(const CVector3* v);
  void SetScalingUniform(float s);
  void SetRotationX(float deg);
  void SetRotationY(float deg);
  void SetRotationZ(float deg);
  // Built through CQuaternion: turns by -deg in the sense of SetRotationX/Y/Z for a unit
  // axis. A null axis gives the identity.
  void SetRotationAxis(float deg, const CVector3* axis);

  // this = this * o; safe when o is this matrix.
  CMatrix& operator*=(const CMatrix& o);
  CMatrix operator*(const CMatrix& o) const;

  // Rz(deg.z) * Rx(deg.x) * Ry(deg.y); null leaves the matrix unchanged.
  void SetRotationZXY(const CVector3* deg);
  void SetRotationZXY(const CVector3& deg) { SetRotationZXY(&deg); }
  void SetRotationZXYf(float x, float y, float z);
  // Rx(deg.x) * Ry(deg.y), z ignored; null leaves the matrix unchanged.
  void SetRotationXY(const CVector3* deg);
  void SetRotationXY(const CVector3& deg) { SetRotationXY(&deg); }
  void SetRotationXYf(float x, float y);
};

class CQuaternion {
 public:
  float x, y, z, w;

  CQuaternion() : x(0), y(0), z(0), w(0) {}
  CQuaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  // (x, y, z) = sin(deg / 2) * axis, w = cos(deg / 2); the axis is used as given, not
  // normalised. Null leaves the quaternion unchanged.
  void SetRotationAxis(float deg, const CVector3* axis);
  float Length() const;
  // A zero quaternion stays zero.
  CQuaternion Normalized() const;
  // Writes all sixteen elements; nothing when out is null.
  void ToMatrix(CMatrix* out) const;
  // The exact inverse of ToMatrix for rotation matrices (q or -q comes back). Null leaves
  // the quaternion unchanged.
  void FromMatrix(const CMatrix* m);
};

static_assert(sizeof(CVector3) == 12, "records copy CVector3 as 12 raw bytes");
static_assert(sizeof(CMatrix) == 64, "CMatrix goes to the graphics layer as 16 floats");
static_assert(sizeof(CQuaternion) == 16, "CQuaternion is x, y, z, w");

// Degree and radian conversions with the constants the stored data was made with.
constexpr float kDegToRad = 0.017453292f;
constexpr float kHalfDegToRad = 0.008726646f;
inline float RadToDeg(float r) { return r * 180.0f / 3.1415927f; }
