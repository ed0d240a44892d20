// Animation instances, the pose update, bones and attach points of a skinned mesh.

#include <cstdlib>
#include <cstring>

#include "engine/skinmesh.h"

namespace {
// The cross-fade length: the float 0.15 widened to double, as the tracks are keyed with it.
constexpr double kBlendSeconds = (double)0.15f;
}  // namespace

// Keeps the animation state of each instance of a skinned mesh. Each SkinInstance has a
// controller, a current set, a current track and a clock of its own, and every entry point checks
// the instance index against m_InstanceCount before using it. ChangeAnimation swaps the set on the
// current track and restarts time, while BlendToAnimation cross-fades to the other track of the
// pair 0 and 1 over kBlendSeconds. AdvanceTime and SetTime move the clock, and Update writes it
// into the current track before refreshing the frame hierarchy from m_Root. Update then copies
// each attach point's position out of the combined matrix of the bone that SetAttachPoint bound it
// to.
bool CSkinMesh::SetInstanceValue(uint32_t value, uint32_t i) {
  if (i >= m_InstanceCount) return false;
  m_Instances[i].userValue = value;
  return true;
}

// A userValue of 0 marks an instance as free. Returns the lowest such index, or -1 when every
// instance holds a value.
int CSkinMesh::FindFreeInstance() const {
  for (uint32_t i = 0; i < m_InstanceCount; ++i)
    if (m_Instances[i].userValue == 0) return (int)i;
  return -1;
}

SkinInstance* CSkinMesh::GetInstance(uint32_t i) const {
  return i < m_InstanceCount ? &m_Instances[i] : nullptr;
}

bool CSkinMesh::ChangeAnimation(uint32_t i, uint32_t n) {
  // Choosing the set that is already current is refused, so the running animation is not restarted
  // from zero.
  if (i >= m_InstanceCount || n >= m_SetCount || n == m_Instances[i].currentSet) return false;
  SkinInstance& in = m_Instances[i];
  in.currentSet = n;
  // Both the instance clock and the controller's time are reset before the new set goes onto the
  // track.
  ResetTime(i);
  in.controller->SetTrackAnimationSet(in.currentTrack, m_Sets[n].get());
  in.controller->SetTrackPosition(in.currentTrack, 0);
  return true;
}

bool CSkinMesh::BlendToAnimation(uint32_t i, uint32_t n) {
  if (i >= m_InstanceCount || n >= m_SetCount) return false;
  SkinInstance& in = m_Instances[i];
  plat::AnimationController* c = in.controller;
  // The fade goes from the current track to the other one of the pair 0 and 1, and the two swap
  // roles after each blend.
  const uint32_t cur = in.currentTrack, next = 1 - cur;
  const double t = in.time;
  in.currentSet = n;
  c->SetTrackAnimationSet(next, m_Sets[n].get());
  // Keys left over from an earlier blend are cleared on both tracks, so none of them fires during
  // this fade.
  c->UnkeyAllTrackEvents(cur);
  c->UnkeyAllTrackEvents(next);
  // The old track is frozen at its pose, keyed to weight 0 over kBlendSeconds from the instance
  // time, and disabled when that time has passed.
  c->KeyTrackEnable(cur, false, t + kBlendSeconds);
  c->SetTrackSpeed(cur, 0);
  c->KeyTrackWeight(cur, 0, t, kBlendSeconds, plat::kTransitionLinear);
  c->SetTrackEnable(next, true);
  c->KeyTrackSpeed(next, 1, 0, kBlendSeconds, plat::kTransitionLinear);
  c->KeyTrackWeight(next, 1, 0, kBlendSeconds, plat::kTransitionLinear);
  // The new set starts from its beginning while its weight and speed are keyed up to 1.
  c->SetTrackPosition(next, 0);
  in.currentTrack = next;
  return true;
}

// Puts set n on any track at full weight and speed. It leaves currentSet, currentTrack and the
// clock unchanged, and the track number is not checked.
bool CSkinMesh::SetAnimation(uint32_t i, uint32_t track, uint32_t n) {
  if (i >= m_InstanceCount || n >= m_SetCount) return false;
  plat::AnimationController* c = m_Instances[i].controller;
  c->SetTrackEnable(track, true);
  c->SetTrackAnimationSet(track, m_Sets[n].get());
  c->SetTrackWeight(track, 1);
  c->SetTrackSpeed(track, 1);
  return true;
}

bool CSkinMesh::EnableTrack(uint32_t i, uint32_t track, bool enable) {
  if (i >= m_InstanceCount) return false;
  m_Instances[i].controller->SetTrackEnable(track, enable);
  return true;
}

bool CSkinMesh::SetTrackPosition(uint32_t i, uint32_t track, float position) {
  if (i >= m_InstanceCount) return false;
  m_Instances[i].controller->SetTrackPosition(track, (double)position);
  return true;
}

bool CSkinMesh::AdvanceTime(uint32_t i, double dt) {
  if (i >= m_InstanceCount) return false;
  m_Instances[i].controller->AdvanceTime(dt);
  // The instance clock moves by the same dt as the controller, because Update overwrites the track
  // position from this clock.
  m_Instances[i].time += dt;
  return true;
}

bool CSkinMesh::SetTime(uint32_t i, double t) {
  if (i >= m_InstanceCount) return false;
  SkinInstance& in = m_Instances[i];
  in.time = t;
  // AdvanceTime(0) applies the controller's state without moving time; the current track is then
  // placed at t directly.
  in.controller->AdvanceTime(0);
  in.controller->SetTrackPosition(in.currentTrack, t);
  return true;
}

bool CSkinMesh::ResetTime(uint32_t i) {
  if (i >= m_InstanceCount) return false;
  m_Instances[i].time = 0;
  m_Instances[i].controller->ResetTime();
  return true;
}

double CSkinMesh::GetAnimationLength(uint32_t n) const {
  if (n >= m_SetCount) return 0;
  // The length is kept just under the period, so a 2 s set reports 1.9999 and a position set to it
  // stays inside the period.
  return m_Sets[n]->Period() - 0.0001;
}

void CSkinMesh::Update(const CMatrix* world, uint32_t i) {
  if (i >= m_InstanceCount || !m_Root) return;
  SkinInstance& in = m_Instances[i];
  // The track position is taken from in.time on every call, so the pose follows the clock kept by
  // AdvanceTime, SetTime and ResetTime.
  in.controller->AdvanceTime(0);
  in.controller->SetTrackPosition(in.currentTrack, in.time);
  UpdateFrameMatrices(m_Root, world);
  // Each bound point takes the translation row of its bone's combined matrix, which
  // UpdateFrameMatrices has just refreshed; unbound points keep their last position.
  for (uint32_t k = 0; k < m_AttachPointCount; ++k) {
    SkinAttachPoint& a = m_AttachPoints[k];
    if (a.combined) a.position = CVector3(a.combined->m[3][0], a.combined->m[3][1], a.combined->m[3][2]);
  }
}

// Because the index is a uint8_t, only bones 0 to 255 can be reached through it.
SkinBone* CSkinMesh::GetBone(uint8_t i) const { return i < m_BoneCount ? &m_Bones[i] : nullptr; }

// Exact, case-sensitive linear search; when names repeat, the first bone with the name is
// returned.
SkinBone* CSkinMesh::FindBone(const char* name) const {
  if (!name) return nullptr;
  for (uint32_t b = 0; b < m_BoneCount; ++b)
    if (strcmp(m_Bones[b].name, name) == 0) return &m_Bones[b];
  return nullptr;
}

void CSkinMesh::CreateAttachPoints(uint32_t n) {
  // SetAttachPoint allocates the names with malloc, so they are freed before the array goes. The
  // new points are value-initialised, and n of 0 leaves a null array.
  for (uint32_t k = 0; k < m_AttachPointCount; ++k) free(m_AttachPoints[k].boneName);
  delete[] m_AttachPoints;
  m_AttachPoints = n ? new SkinAttachPoint[n]() : nullptr;
  m_AttachPointCount = n;
}

bool CSkinMesh::SetAttachPoint(const char* name, float radius, uint8_t flag, uint32_t k) {
  // On failure, either k out of range or no bone with that name, the point is left untouched.
  if (k >= m_AttachPointCount || !name) return false;
  SkinBone* bone = FindBone(name);
  if (!bone) return false;
  SkinAttachPoint& a = m_AttachPoints[k];
  free(a.boneName);
  size_t len = strlen(name);
  a.boneName = (char*)malloc(len + 1);
  // If the allocation fails, the name stays null but the point is still bound.
  if (a.boneName) memcpy(a.boneName, name, len + 1);
  a.offset = bone->offset;
  a.combined = bone->combined;
  a.flag = flag;
  // A radius of 0 asks for the bounding sphere of the mesh in the bone's container; a container
  // without a mesh gives 0.
  if (radius != 0) {
    a.radius = radius;
  } else {
    const plat::MeshData* m = bone->container->mesh.get();
    plat::xm::Vec3 centre;
    float r = 0;
    if (m) plat::ComputeBoundingSphere(m->vertices.data(), m->vertexCount, m->Stride(), &centre, &r);
    a.radius = r;
  }
  return true;
}

void CSkinMesh::GetAttachPositions(CVector3* out) const {
  if (!out) return;
  // out must have room for m_AttachPointCount entries.
  for (uint32_t k = 0; k < m_AttachPointCount; ++k) out[k] = m_AttachPoints[k].position;
}
