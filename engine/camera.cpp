#include "engine/camera.h"

#include <cmath>
#include <cstring>

#include "engine/renderstate.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/matrix.h"

namespace gfx = plat::gfx;

CCamera* g_Cameras = nullptr;
uint8_t g_CameraCount = 0;
uint8_t g_CurrentCamera = 0;

namespace {

gfx::Matrix ToGfx(const CMatrix& m) {
  gfx::Matrix r;
  std::memcpy(r.m, m.m, sizeof r.m);
  return r;
}

CMatrix FromGfx(const gfx::Matrix& m) {
  CMatrix r;
  std::memcpy(r.m, m.m, sizeof r.m);
  return r;
}

gfx::Vec3 ToGfx(const CVector3& v) { return {v.x, v.y, v.z}; }

// (x, y, z, 1) through this camera's view and the projection of the view information.
void Project(const CCamera& c, const CVector3& p, float out[4]) {
  float v[4];
  gfx::Vec3TransformToVec4(ToGfx(p), ToGfx(c.view), v);
  const CMatrix& pr = g_ViewInfo.projection;
  for (int j = 0; j < 4; ++j)
    out[j] = v[0] * pr.m[0][j] + v[1] * pr.m[1][j] + v[2] * pr.m[2][j] + v[3] * pr.m[3][j];
}

}  // namespace

void CCamera::ApplyView() const { gfx::SetTransform(gfx::kTsView, ToGfx(view)); }

void CCamera::GetInverseView(CMatrix* out) const {
  if (!out) return;
  gfx::Matrix inv;
  if (gfx::MatrixInverse(ToGfx(view), &inv, nullptr)) *out = FromGfx(inv);
}

void CCamera::GetYawMatrix(CMatrix* out) const {
  if (!out) return;
  CVector3 d = target - eye;
  const float pi = 3.14159265f;
  if (d.x > 0) {
    out->SetRotationY((pi / 2 - std::atan(d.z / d.x)) * 180.0f / pi);
  } else if (d.x < 0) {
    out->SetRotationY((-std::atan(d.z / d.x) - pi / 2) * 180.0f / pi);
  } else if (d.z < 0) {
    // Straight along -z both sides of the formula approach half a turn; the identity here
    // would flip a yaw-billboarded object on exactly those frames.
    out->SetRotationY(180.0f);
  } else {
    out->SetIdentity();
  }
}

void CCamera::WorldToScreen(const CVector3* point, float* x, float* y, float* depth) const {
  if (!point || !x || !y) return;
  float v[4];
  Project(*this, *point, v);
  if (std::fabs(v[3]) < 1e-6f) {
    // On the eye plane there is no projection; report a point far outside any viewport.
    *x = -1e6f;
    *y = -1e6f;
    if (depth) *depth = -1.0f;
    return;
  }
  const ViewInfo& vi = g_ViewInfo;
  *x = (v[0] / v[3] + 1.0f) * float(vi.width) * 0.5f + float(vi.x);
  *y = (1.0f - v[1] / v[3]) * float(vi.height) * 0.5f + float(vi.y);
  if (depth) *depth = v[2] / v[3];
}

void CCamera::WorldToNdc(const CVector3* point, float* x, float* y, float* z) const {
  if (!point || !x || !y || !z) return;
  float v[4];
  Project(*this, *point, v);
  if (std::fabs(v[3]) < 1e-6f) {
    *x = *y = -1e6f;
    *z = -1.0f;
    return;
  }
  *x = v[0] / v[3];
  *y = v[1] / v[3];
  *z = v[2] / v[3];
}

void SetCameraLookAt(uint32_t index, uint32_t makeCurrent, const CVector3* eye,
                     const CVector3* target, const CVector3* up, int32_t rightHanded) {
  // The table is made by the first valid call, so an ignored first call cannot leave an
  // unset camera 0 behind for the draw queue and the HUD to use.
  if (!eye || !target || !up) return;
  if (!g_Cameras) {
    if (index != 0) return;
    g_Cameras = new CCamera[1];
    g_CameraCount = 1;
  }
  if (index >= g_CameraCount) return;
  CCamera& c = g_Cameras[index];
  gfx::Matrix v = rightHanded == 1 ? gfx::MatrixLookAtRH(ToGfx(*eye), ToGfx(*target), ToGfx(*up))
                                   : gfx::MatrixLookAtLH(ToGfx(*eye), ToGfx(*target), ToGfx(*up));
  c.view = FromGfx(v);
  c.eye = *eye;
  c.target = *target;
  c.up = *up;
  gfx::Matrix rot = v;
  rot.m[3][0] = rot.m[3][1] = rot.m[3][2] = 0;
  rot.m[3][3] = 1;
  gfx::Matrix inv;
  if (gfx::MatrixInverse(rot, &inv, nullptr)) c.billboard = FromGfx(inv);
  if (makeCurrent & 0xFF) {
    c.ApplyView();
    g_CurrentCamera = uint8_t(index);
  }
}

CCamera* GetCurrentCamera() {
  return g_Cameras && g_CurrentCamera < g_CameraCount ? &g_Cameras[g_CurrentCamera] : nullptr;
}

const CMatrix* GetViewMatrix() {
  CCamera* c = GetCurrentCamera();
  return c ? &c->view : nullptr;
}

void FreeCameras() {
  delete[] g_Cameras;
  g_Cameras = nullptr;
  g_CameraCount = 0;
  g_CurrentCamera = 0;
}
