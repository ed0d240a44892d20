#include "engine/math.h"

#include <cmath>
#include <cstring>

// ---- CVector3 ----------------------------------------------------------------------------

float CVector3::Dot(const CVector3* v) const {
  if (!v) return 0;
  return x * v->x + y * v->y + z * v->z;
}

void CVector3::CrossTo(const CVector3* v, CVector3* out) const {
  if (!v || !out) return;
  CVector3 r(y * v->z - z * v->y, z * v->x - x * v->z, x * v->y - y * v->x);
  *out = r;  // through a temporary, so v or out may be this vector
}

CVector3 CVector3::Cross(const CVector3* v) const {
  CVector3 r;
  CrossTo(v, &r);
  return r;
}

void CVector3::TransformSelf(const CMatrix* m) {
  if (!m) return;
  const float (*a)[4] = m->m;
  float nx = x * a[0][0] + y * a[1][0] + z * a[2][0] + a[3][0];
  float ny = x * a[0][1] + y * a[1][1] + z * a[2][1] + a[3][1];
  float nz = x * a[0][2] + y * a[1][2] + z * a[2][2] + a[3][2];
  x = nx;
  y = ny;
  z = nz;
}

CVector3 CVector3::Transform(const CMatrix* m) const {
  CVector3 r(*this);
  r.TransformSelf(m);
  return r;
}

float CVector3::Length() const { return std::sqrt(x * x + y * y + z * z); }

float CVector3::AngleTo(const CVector3* v) const {
  if (!v) return 0;
  float p = Length() * v->Length();
  if (p <= 0) return 0;
  float c = Dot(v) / p;
  if (c > 1) c = 1;
  if (c < -1) c = -1;
  return std::acos(c) * 180.0f / 3.1415927f;
}

void CVector3::NormalizeTo(CVector3* out) const {
  if (!out) return;
  float len = Length();
  float inv = len > 0 ? 1.0f / len : 0.0f;
  *out = CVector3(x * inv, y * inv, z * inv);
}

CVector3 CVector3::Normalized() const {
  CVector3 r;
  NormalizeTo(&r);
  return r;
}

// ---- CMatrix -----------------------------------------------------------------------------

CMatrix::CMatrix() { std::memset(m, 0, sizeof m); }

CMatrix::CMatrix(const CMatrix* o) {
  if (o)
    std::memcpy(m, o->m, sizeof m);
  else
    std::memset(m, 0, sizeof m);
}

void CMatrix::SetIdentity() {
  std::memset(m, 0, sizeof m);
  m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1;
}

void CMatrix::SetTranslation(const CVector3* v) {
  if (!v) return;
  SetTranslationf(v->x, v->y, v->z);
}

void CMatrix::SetTranslationf(float x, float y, float z) {
  SetIdentity();
  m[3][0] = x;
  m[3][1] = y;
  m[3][2] = z;
}

void CMatrix::SetScaling(const CVector3* v) {
  if (!v) return;
  std::memset(m, 0, sizeof m);
  m[0][0] = v->x;
  m[1][1] = v->y;
  m[2][2] = v->z;
  m[3][3] = 1;
}

void CMatrix::SetScalingUniform(float s) {
  CVector3 v(s, s, s);
  SetScaling(&v);
}

void CMatrix::SetRotationX(float deg) {
  float a = deg * kDegToRad, c = std::cos(a), s = std::sin(a);
  std::memset(m, 0, sizeof m);
  m[0][0] = m[3][3] = 1;
  m[1][1] = c;
  m[1][2] = s;
  m[2][1] = -s;
  m[2][2] = c;
}

void CMatrix::SetRotationY(float deg) {
  float a = deg * kDegToRad, c = std::cos(a), s = std::sin(a);
  std::memset(m, 0, sizeof m);
  m[1][1] = m[3][3] = 1;
  m[0][0] = c;
  m[0][2] = -s;
  m[2][0] = s;
  m[2][2] = c;
}

void CMatrix::SetRotationZ(float deg) {
  float a = deg * kDegToRad, c = std::cos(a), s = std::sin(a);
  std::memset(m, 0, sizeof m);
  m[2][2] = m[3][3] = 1;
  m[0][0] = c;
  m[0][1] = s;
  m[1][0] = -s;
  m[1][1] = c;
}

void CMatrix::SetRotationAxis(float deg, const CVector3* axis) {
  CQuaternion q;
  q.SetRotationAxis(deg, axis);
  q.Normalized().ToMatrix(this);
}

CMatrix CMatrix::operator*(const CMatrix& o) const {
  CMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j] + m[i][3] * o.m[3][j];
  return r;
}

CMatrix& CMatrix::operator*=(const CMatrix& o) {
  *this = *this * o;
  return *this;
}

// The partial rotations live on the stack rather than in shared scratch matrices: the
// loading thread composes rotations too, and a stack matrix costs nothing.
void CMatrix::SetRotationZXY(const CVector3* deg) {
  if (!deg) return;
  SetRotationZXYf(deg->x, deg->y, deg->z);
}

void CMatrix::SetRotationZXYf(float x, float y, float z) {
  CMatrix rz, rx, ry;
  rz.SetRotationZ(z);
  rx.SetRotationX(x);
  ry.SetRotationY(y);
  *this = rz * rx * ry;
}

void CMatrix::SetRotationXY(const CVector3* deg) {
  if (!deg) return;
  SetRotationXYf(deg->x, deg->y);
}

void CMatrix::SetRotationXYf(float x, float y) {
  CMatrix rx, ry;
  rx.SetRotationX(x);
  ry.SetRotationY(y);
  *this = rx * ry;
}

// ---- CQuaternion -------------------------------------------------------------------------

void CQuaternion::SetRotationAxis(float deg, const CVector3* axis) {
  if (!axis) return;
  float h = deg * kHalfDegToRad, s = std::sin(h);
  x = s * axis->x;
  y = s * axis->y;
  z = s * axis->z;
  w = std::cos(h);
}

float CQuaternion::Length() const { return std::sqrt(x * x + y * y + z * z + w * w); }

CQuaternion CQuaternion::Normalized() const {
  float len = Length();
  float inv = len > 0 ? 1.0f / len : 0.0f;
  return CQuaternion(x * inv, y * inv, z * inv, w * inv);
}

void CQuaternion::ToMatrix(CMatrix* out) const {
  if (!out) return;
  float (*a)[4] = out->m;
  a[0][0] = 1 - 2 * (y * y + z * z);
  a[0][1] = 2 * (x * y - w * z);
  a[0][2] = 2 * (x * z + w * y);
  a[0][3] = 0;
  a[1][0] = 2 * (x * y + w * z);
  a[1][1] = 1 - 2 * (x * x + z * z);
  a[1][2] = 2 * (y * z - w * x);
  a[1][3] = 0;
  a[2][0] = 2 * (x * z - w * y);
  a[2][1] = 2 * (y * z + w * x);
  a[2][2] = 1 - 2 * (x * x + y * y);
  a[2][3] = 0;
  a[3][0] = a[3][1] = a[3][2] = 0;
  a[3][3] = 1;
}

void CQuaternion::FromMatrix(const CMatrix* mat) {
  if (!mat) return;
  const float (*a)[4] = mat->m;
  float t = a[0][0] + a[1][1] + a[2][2] + a[3][3];
  if (t >= 1) {
    float s = 0.5f / std::sqrt(t);
    w = 0.25f / s;
    x = s * (a[2][1] - a[1][2]);
    y = s * (a[0][2] - a[2][0]);
    z = s * (a[1][0] - a[0][1]);
    return;
  }
  float big = a[1][1] > a[2][2] ? a[1][1] : a[2][2];
  if (a[0][0] > big) {
    float r = std::sqrt(a[0][0] - a[1][1] - a[2][2] + 1);
    x = r / 2;
    float c = 0.5f / r;
    y = (a[1][0] + a[0][1]) * c;
    z = (a[2][0] + a[0][2]) * c;
    w = (a[2][1] - a[1][2]) * c;
  } else if (a[1][1] >= a[2][2]) {
    float r = std::sqrt(a[1][1] - a[0][0] - a[2][2] + 1);
    y = r / 2;
    float c = 0.5f / r;
    x = (a[1][0] + a[0][1]) * c;
    z = (a[2][1] + a[1][2]) * c;
    w = (a[0][2] - a[2][0]) * c;
  } else {
    float r = std::sqrt(a[2][2] - a[0][0] - a[1][1] + 1);
    z = r / 2;
    float c = 0.5f / r;
    x = (a[2][0] + a[0][2]) * c;
    y = (a[2][1] + a[1][2]) * c;
    w = (a[1][0] - a[0][1]) * c;
  }
}
