// Effect instances and the effect manager.
#include "engine/effect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/app.h"
#include "engine/camera.h"
#include "engine/drawqueue.h"
#include "engine/effect_links.h"
#include "engine/renderstate.h"
#include "engine/shaders.h"
#include "engine/sprite.h"
#include "engine/meshslots.h"
#include "platform/gfx/gfx.h"
#include "services/sound.h"

// Loads effect definitions into a numbered table, plays copies of them as instances kept in a
// doubly linked list between two sentinel instances, and draws each instance's elements as meshes,
// billboards or ribbons. The loaders fill a slot. SpawnEffect makes an instance from that slot and
// appends it before the tail. UpdateEffects advances every listed instance by the frame time, and
// DrawEffects draws them in list order. Each instance allocates its per-element state in Init and
// frees it in Orphan; deleting a definition orphans every live instance using it. InitEffects must
// run first to create the sentinels, the builtin shader and the shared ribbon buffers, which
// ShutdownEffects releases.
CEffectDefinition** g_EffectDefinitions = nullptr;
uint16_t g_EffectDefinitionCount = 0;
// The sentinels carry no definition; listed instances lie strictly between them, so a walk from
// g_EffectHead->GetNext() stops at g_EffectTail.
CEffectInstance* g_EffectHead = nullptr;
CEffectInstance* g_EffectTail = nullptr;

namespace {

// Shared by every ribbon of every instance: DrawRibbon refills the vertices on each call before
// drawing, so one ribbon's data never outlives its own draw.
plat::gfx::VertexBuffer* g_RibbonVertices = nullptr;
plat::gfx::IndexBuffer* g_RibbonIndices = nullptr;

// Every instance alive, listed or not, so that a definition going away can let go of them.
std::vector<CEffectInstance*>& LiveInstances() {
  // Built on first use; the constructor adds each instance, the sentinels included, and the
  // destructor removes it.
  static std::vector<CEffectInstance*> live;
  return live;
}

// ---- coverage of the view by billboards ----

constexpr int kCoverageCell = 4;  // pixels per cell side

// The grid is row-major, columns cells per row; it only grows, so marks survive a larger viewport
// appearing later in the frame.
struct Coverage {
  bool on = false;
  int columns = 0, rows = 0;
  std::vector<uint8_t> cells;  // bit 0: in a view; bit 1: under a billboard
} g_Coverage;

// Rounds the pixel extent up to whole cells: right 10 gives 3 columns. Old cells are copied into
// the wider layout row by row, because their index changes when columns changes.
void GrowCoverage(int right, int bottom) {
  Coverage& c = g_Coverage;
  const int columns = std::max(c.columns, (right + kCoverageCell - 1) / kCoverageCell);
  const int rows = std::max(c.rows, (bottom + kCoverageCell - 1) / kCoverageCell);
  if (columns == c.columns && rows == c.rows) return;
  std::vector<uint8_t> grown(size_t(columns) * size_t(rows), 0);
  for (int y = 0; y < c.rows; ++y)
    for (int x = 0; x < c.columns; ++x) grown[size_t(y) * columns + x] = c.cells[size_t(y) * c.columns + x];
  c.cells.swap(grown);
  c.columns = columns;
  c.rows = rows;
}

void MarkCoverageView() {
  const plat::gfx::Viewport v = plat::gfx::GetViewport();
  const int right = int(v.x + v.width), bottom = int(v.y + v.height);
  // An empty viewport marks nothing, and one reaching past 8192 pixels is ignored rather than
  // grown to.
  if (v.width == 0 || v.height == 0 || right > 8192 || bottom > 8192) return;
  GrowCoverage(right, bottom);
  // The left and top edges round down and the right and bottom edges round up, so every partly
  // covered cell counts as view (bit 0).
  for (int y = int(v.y) / kCoverageCell; y < (bottom + kCoverageCell - 1) / kCoverageCell; ++y)
    for (int x = int(v.x) / kCoverageCell; x < (right + kCoverageCell - 1) / kCoverageCell; ++x)
      g_Coverage.cells[size_t(y) * g_Coverage.columns + x] |= 1;
}

// The quad (-1..1, -1..1, 0) placed by `world`, seen through the current camera, marks the
// cells whose centres it covers. A quad with a corner behind the eye is left out: it can only
// be one passing by the camera, for a frame or two.
void MarkCoverageQuad(const CMatrix& world) {
  const plat::gfx::Viewport v = plat::gfx::GetViewport();
  if (v.width == 0 || v.height == 0) return;
  CMatrix proj;
  GetProjectionMatrix(&proj);
  const CMatrix* view = GetViewMatrix();
  // Row-vector order: world first, then view, then projection; a missing view matrix leaves world
  // straight into projection.
  const CMatrix m = view ? world * *view * proj : world * proj;
  const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
  float sx[4], sy[4];
  for (int i = 0; i < 4; ++i) {
    const float x = corners[i][0], y = corners[i][1];
    // Only rows 0, 1 and 3 are used because the quad's z is 0; row 3 adds the translation.
    const float cx = x * m.m[0][0] + y * m.m[1][0] + m.m[3][0];
    const float cy = x * m.m[0][1] + y * m.m[1][1] + m.m[3][1];
    const float cw = x * m.m[0][3] + y * m.m[1][3] + m.m[3][3];
    // A non-positive or NaN w means the corner is at or behind the eye; the comparison is written
    // negated so NaN also returns.
    if (!(cw > 1e-4f)) return;
    // Maps clip space to pixels, flipping y so +1 is the top: cx/cw = 0 lands at the viewport's
    // centre column.
    sx[i] = float(v.x) + (cx / cw + 1.0f) * 0.5f * float(v.width);
    sy[i] = float(v.y) + (1.0f - cy / cw) * 0.5f * float(v.height);
  }
  // The screen bounding box is clipped to the viewport before any cell is tested; an empty box
  // returns early.
  const float left = std::max(float(v.x), std::min(std::min(sx[0], sx[1]), std::min(sx[2], sx[3])));
  const float right = std::min(float(v.x + v.width), std::max(std::max(sx[0], sx[1]), std::max(sx[2], sx[3])));
  const float top = std::max(float(v.y), std::min(std::min(sy[0], sy[1]), std::min(sy[2], sy[3])));
  const float bottom = std::min(float(v.y + v.height), std::max(std::max(sy[0], sy[1]), std::max(sy[2], sy[3])));
  if (left >= right || top >= bottom) return;
  GrowCoverage(int(v.x + v.width), int(v.y + v.height));
  // The projected quad is convex: a centre is inside when it lies on one side of all four edges.
  float area = 0.0f;
  // Shoelace sum, twice the signed area; its sign gives the winding, so the edge test below works
  // for quads that face either way.
  for (int i = 0; i < 4; ++i) area += sx[i] * sy[(i + 1) % 4] - sx[(i + 1) % 4] * sy[i];
  if (area == 0.0f) return;
  const float sign = area > 0.0f ? 1.0f : -1.0f;
  for (int y = int(top) / kCoverageCell; y <= int(bottom) / kCoverageCell && y < g_Coverage.rows; ++y)
    for (int x = int(left) / kCoverageCell; x <= int(right) / kCoverageCell && x < g_Coverage.columns; ++x) {
      // Each cell is tested at its centre: cell (2, 3) is tested at pixel (10, 14).
      const float px = (float(x) + 0.5f) * kCoverageCell, py = (float(y) + 0.5f) * kCoverageCell;
      bool inside = true;
      for (int i = 0; i < 4 && inside; ++i) {
        const int j = (i + 1) % 4;
        // A cross product of the edge with the centre, times the winding sign, is non-negative
        // when the centre lies on the inner side or on the edge.
        inside = sign * ((sx[j] - sx[i]) * (py - sy[i]) - (sy[j] - sy[i]) * (px - sx[i])) >= 0.0f;
      }
      if (inside) g_Coverage.cells[size_t(y) * g_Coverage.columns + x] |= 2;
    }
}

// A random component in [-1, 0.999].
float R() { return float(rand() % 2000) * 0.001f - 1.0f; }
CVector3 R3() {
  float x = R();
  float y = R();
  float z = R();
  return CVector3(x, y, z);
}

CMatrix Translation(const CVector3& v) {
  CMatrix m;
  m.SetTranslation(&v);
  return m;
}

CMatrix Identity() {
  CMatrix m;
  m.SetIdentity();
  return m;
}

// The inverse of a pure rotation is its transpose.
CMatrix Transposed3x3(const CMatrix& r) {
  CMatrix t;
  t.SetIdentity();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t.m[i][j] = r.m[j][i];
  return t;
}

// Fills n + 1 points from the element's local origin toward pathEnd. Bit 0 of pathShape makes a
// jittered straight line, and bit 1 makes a quadratic curve. With neither bit, the points are left
// as they are.
void BuildPath(const EffectElementRecord* e, CVector3* points, int n) {
  if (e->pathShape & 1) {
    // Points are cumulative: with n = 3 and pathEnd (4, 0, 0), step is (1, 0, 0) and the points
    // fall near x = 1, 2, 3, 4, each carrying the jitter of all before it.
    CVector3 step = e->pathEnd * (1.0f / float(n + 1));
    points[0] = step + e->pathJitter.ComponentProduct(R3());
    for (int i = 1; i <= n; ++i) points[i] = points[i - 1] + step + e->pathJitter.ComponentProduct(R3());
  } else if (e->pathShape & 2) {
    CVector3 offset = e->pathJitter.ComponentProduct(R3());
    CVector3 axis = e->pathEnd.Normalized();
    CMatrix m;
    // The control point swings around the start-to-end axis by a random share of curveAngle, so
    // each build bends a different way.
    m.SetRotationAxis(R() * e->curveAngle, &axis);
    CVector3 control = (e->curveControl + offset).Transform(m);
    // The end point is set first because the loop below reads it.
    points[n] = e->pathEnd + e->pathJitter.ComponentProduct(R3());
    for (int i = 0; i < n; ++i) {
      float s = float(i) / float(n);
      // Quadratic Bezier from the origin: the start term vanishes, s runs 0..(n-1)/n, and
      // points[n] itself is the end.
      points[i] = control * (2.0f * s * (1.0f - s)) + points[n] * (s * s);
    }
  }
}

uint32_t Argb(uint32_t a, uint8_t r, uint8_t g, uint8_t b) { return a << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b; }

// Splits the span evenly among count frames: elapsed 0.5 in a span of 2 with 4 frames gives frame
// 1. Times past the span clamp to the last frame and negative times clamp to the first.
int FrameIndex(float elapsed, float span, uint8_t count) {
  if (count == 0 || span <= 0.0f) return 0;
  int f = int(elapsed / (span / count));
  if (f < 0) f = 0;
  return std::min(f, int(count) - 1);
}

}  // namespace

// ---- instance ----------------------------------------------------------------------------

CEffectInstance::CEffectInstance()
    : definition_(nullptr), elements_(nullptr), cues_(nullptr), time_(0), length_(0),
      followPosition_(nullptr), followDirection_(nullptr), directionGiven_(false), alpha_(1.0f),
      finished_(0), autoRemove_(0), keep_(0), next_(nullptr), prev_(nullptr) {
  LiveInstances().push_back(this);
}

CEffectInstance::~CEffectInstance() {
  // Orphan must run before the unlinking: it stops voices and frees state using definition_, which
  // is still set here.
  Orphan();
  // Only an instance with both neighbours is spliced out; the sentinels and instances never listed
  // have a null side and are left alone.
  if (prev_ && next_) {
    prev_->next_ = next_;
    next_->prev_ = prev_;
  }
  auto& live = LiveInstances();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// Safe to call twice: it nulls every pointer it frees, so a second call finds nothing to release
// and Update, Draw and the state getters then do nothing.
void CEffectInstance::Orphan() {
  if (definition_ && cues_) {
    for (int i = 0; i < definition_->cueCount; ++i)
      if (cues_[i].state == 1) StopSoundVoice(definition_->cues[i].soundSlot, cues_[i].voice, true);
  }
  if (definition_ && elements_) {
    for (int i = 0; i < definition_->elementCount; ++i) {
      EffectElementState& s = elements_[i];
      if (s.particles)
        for (int p = 0; p < definition_->elements[i].particleCount; ++p) free(s.particles[p].points);
      free(s.particles);
      free(s.trail);
      free(s.path);
    }
  }
  free(elements_);
  free(cues_);
  elements_ = nullptr;
  cues_ = nullptr;
  definition_ = nullptr;
}

// Gives a particle a random unit direction and a start offset along it. A planar element turns
// only about Y, so its directions lie in the XZ plane; other elements draw three whole-degree
// angles.
void CEffectInstance::SeedParticle(const EffectElementRecord* e, EffectParticle* p) {
  CMatrix rot;
  if (e->planar) {
    rot.SetRotationY(float(rand() % 360));
  } else {
    float z = float(rand() % 360);
    float y = float(rand() % 360);
    float x = float(rand() % 360);
    rot.SetRotationZXYf(x, y, z);
  }
  CVector3 d = CVector3(1, 0, 0).Transform(rot);
  // Only planar ribbon-path particles follow the instance's direction, and only when Init was
  // given one.
  if (e->planar && directionGiven_ && (e->flags & kEfcRibbonPath)) {
    CMatrix r;
    r.SetRotationZXY(direction_);
    d.TransformSelf(r);
  }
  float speed = e->minParticleSpeed;
  int spread = int((e->maxParticleSpeed - e->minParticleSpeed) * 10.0f);
  // Tenths of a unit: the spread is counted in tenths.
  if (spread > 0) speed = e->minParticleSpeed + float(rand() % spread) / 10.0f;
  p->direction = d;
  p->startOffset = d * speed;
  p->position = p->startOffset;
  // Trail particles are not rebuilt: their points are filled by UpdateElements shifting in past
  // positions.
  if (p->points && (e->flags & kEfcRibbonPath) && !(e->flags & kEfcTrail)) BuildPath(e, p->points, e->segmentCount);
}

void CEffectInstance::Init(CEffectDefinition* def, const CVector3* position, const CVector3* direction,
                           uint32_t autoRemove) {
  // Releases any previous definition's state first, so one instance can be re-initialised.
  Orphan();
  position_ = CVector3(position);
  direction_ = CVector3(direction);
  directionGiven_ = direction != nullptr;
  alpha_ = 1.0f;
  definition_ = def;
  autoRemove_ = autoRemove;
  time_ = 0;
  length_ = 0;
  followPosition_ = followDirection_ = nullptr;
  finished_ = keep_ = 0;
  // With no definition the instance stays empty; Update then reports it finished at once.
  if (!def) return;
  // At least one entry is allocated, so elements_ is non-null even for a definition with no
  // elements. calloc also zeroes lastTrailTime and every trail copy's alpha, which Draw reads as
  // the end of the trail.
  elements_ = static_cast<EffectElementState*>(calloc(def->elementCount ? def->elementCount : 1, sizeof(EffectElementState)));
  if (def->cueCount) cues_ = static_cast<EffectCueState*>(calloc(def->cueCount, sizeof(EffectCueState)));
  for (int i = 0; i < def->elementCount; ++i) {
    const EffectElementRecord* e = &def->elements[i];
    EffectElementState& s = elements_[i];
    // The instance's length is the latest end time of any element.
    length_ = std::max(length_, e->endTime);
    int n = e->segmentCount;
    if (e->flags & kEfcTrail) {
      if (n > 0) s.trail = static_cast<EffectSample*>(calloc(n, sizeof(EffectSample)));
    } else if (e->flags & kEfcRibbonPath) {
      // n + 1 points: one for each segment end, the last being the path's end.
      s.path = static_cast<CVector3*>(calloc(n + 1, sizeof(CVector3)));
      BuildPath(e, s.path, n);
    }
    if (e->particles && e->particleCount) {
      s.particles = static_cast<EffectParticle*>(calloc(e->particleCount, sizeof(EffectParticle)));
      for (int p = 0; p < e->particleCount; ++p) {
        if (e->flags & (kEfcTrail | kEfcRibbonPath))
          s.particles[p].points = static_cast<CVector3*>(calloc(n + 1, sizeof(CVector3)));
        SeedParticle(e, &s.particles[p]);
      }
    }
    // Sample at time 0 so the first Draw has a valid sample before any Update.
    SampleEffectElement(e, 0.0f, &s.sample);
  }
}

const EffectElementState* CEffectInstance::GetElementState(uint8_t i) const {
  return definition_ && elements_ && i < definition_->elementCount ? &elements_[i] : nullptr;
}

const EffectCueState* CEffectInstance::GetCueState(uint8_t i) const {
  return definition_ && cues_ && i < definition_->cueCount ? &cues_[i] : nullptr;
}

void CEffectInstance::SetTimeWrapped(float t) {
  // Keeps the sign of t: with length 2, t = 5 gives 1 and t = -3 gives -1; a zero length pins the
  // time to 0.
  time_ = length_ > 0 ? t - length_ * std::trunc(t / length_) : 0.0f;
}

void CEffectInstance::SetKeep(uint32_t keep) {
  keep_ = keep;
  // A kept instance is never auto-removed, since it loops forever and would never finish.
  if (keep) autoRemove_ = 0;
}

bool CEffectInstance::Update() {
  if (!definition_) {
    finished_ = 1;
    return true;
  }
  // Advances before anything else; the cues and elements see the new time.
  time_ += GetFrameSeconds();
  if (keep_ && time_ >= length_) {
    // An effect of no length would never leave the wrap; it stays at its start instead.
    if (length_ <= 0.0f) {
      time_ = 0.0f;
    } else {
      while (time_ >= length_) time_ -= length_;
    }
    for (int i = 0; i < definition_->elementCount; ++i) {
      const EffectElementRecord* e = &definition_->elements[i];
      EffectElementState& s = elements_[i];
      // Each new loop gets fresh random paths and particle directions. Cue states are not reset
      // here, so each cue starts only once per Init.
      if (s.path) BuildPath(e, s.path, e->segmentCount);
      if (s.particles)
        for (int p = 0; p < e->particleCount; ++p) SeedParticle(e, &s.particles[p]);
    }
  }
  UpdateCues();
  return UpdateElements();
}

void CEffectInstance::UpdateCues() {
  for (int i = 0; i < definition_->cueCount; ++i) {
    const EffectCueRecord& c = definition_->cues[i];
    EffectCueState& s = cues_[i];
    // A cue starts on the first update at or past its start time. fade > 0 uses fade type 1 over
    // fade, fade < 0 uses type 2 over -fade, and zero just sets the volume.
    if (s.state == 0 && c.startTime <= time_) {
      s.voice = PlaySoundOnFreeVoice(c.soundSlot, c.playFlags, true);
      if (c.fade > 0) FadeSoundVoice(c.soundSlot, s.voice, 1, c.fadeStartVolume, c.volume, c.fade);
      else if (c.fade < 0) FadeSoundVoice(c.soundSlot, s.voice, 2, c.fadeStartVolume, c.volume, -c.fade);
      else SetSoundVoiceVolume(c.soundSlot, s.voice, c.volume);
      // The voice is placed once, at start; later moves of the instance do not move it.
      SetSoundVoicePosition(c.soundSlot, s.voice, &position_, false);
      // playFlags 1 marks a looping voice that is stopped at stopTime; any other flags play once
      // and are done.
      s.state = c.playFlags == 1 ? 1 : 2;
    }
    if (s.state == 1 && c.stopTime <= time_) {
      StopSoundVoice(c.soundSlot, s.voice, true);
      s.state = 2;
    }
  }
}

bool CEffectInstance::UpdateElements() {
  if (!definition_) return true;
  // Starts as finished and is cleared by any element whose end time is not yet past, so an
  // instance finishes only once the time is beyond every element's end.
  finished_ = 1;
  const float t = time_;
  for (int i = 0; i < definition_->elementCount; ++i) {
    const EffectElementRecord* e = &definition_->elements[i];
    EffectElementState& s = elements_[i];
    if (t <= e->endTime) finished_ = 0;
    // Elements outside their own time window neither advance nor draw.
    if (!(e->startTime <= t && t <= e->endTime)) continue;
    int n = e->segmentCount;
    // A new trail copy is pushed at most once per trailInterval, and not before one interval after
    // the element starts.
    if ((e->flags & kEfcTrail) && s.trail && t >= s.lastTrailTime + e->trailInterval &&
        t >= e->startTime + e->trailInterval) {
      // Shifts from the back so no copy is overwritten before it moves. Every shift scales again:
      // with trailAlpha 0.5 a copy's alpha falls 200, 100, 50, 25 as it ages.
      for (int k = n - 1; k >= 1; --k) {
        s.trail[k] = s.trail[k - 1];
        s.trail[k].scale *= e->trailScale;
        s.trail[k].alpha = uint8_t(int(s.trail[k].alpha * e->trailAlpha));
      }
      // The newest copy is the previous frame's sample, taken before the fresh sample below
      // replaces it.
      s.trail[0] = s.sample;
      s.trail[0].scale *= e->trailScale;
      s.trail[0].alpha = uint8_t(int(s.trail[0].alpha * e->trailAlpha));
      if (s.particles) {
        for (int p = 0; p < e->particleCount; ++p) {
          CVector3* pts = s.particles[p].points;
          if (!pts) continue;
          for (int k = n - 1; k >= 1; --k) pts[k] = pts[k - 1];
          pts[0] = s.particles[p].position;
        }
      }
      s.lastTrailTime = t;
    }
    // The sample is taken here, after the trail push, so the trail lags the live sample by one
    // frame.
    SampleEffectElement(e, t, &s.sample);
    if (s.particles) {
      float el = t - e->startTime;
      float span = e->endTime - e->startTime;
      CMatrix spin;
      if (e->particleMotion & kEfcSpin) spin.SetRotationY(el * e->spinRate);
      uint8_t mo = e->particleMotion;
      for (int p = 0; p < e->particleCount; ++p) {
        EffectParticle& pa = s.particles[p];
        const CVector3& o = pa.startOffset;
        const CVector3& d = pa.direction;
        CVector3 q = o;
        if (mo & (kEfcContractX | kEfcContractY | kEfcContractZ)) {
          // Contraction pulls the offset from full to zero across the span: at el 1 of span 4, f =
          // 0.75. It takes precedence over expansion when both are set.
          float f = span > 0.0f ? 1.0f - el / span : 0.0f;
          if (mo & kEfcContractX) q.x = f * o.x;
          if (mo & kEfcContractY) q.y = f * o.y;
          if (mo & kEfcContractZ) q.z = f * o.z;
        } else if (mo & (kEfcExpandX | kEfcExpandY | kEfcExpandZ)) {
          if (mo & kEfcExpandX) q.x = o.x + el * d.x * e->speedScale;
          // Y also grows quadratically with el times gravity, giving an arc; all expanding axes
          // scale by speedScale.
          if (mo & kEfcExpandY) q.y = o.y + el * (el * e->gravity + d.y) * e->speedScale;
          if (mo & kEfcExpandZ) q.z = o.z + el * d.z * e->speedScale;
        }
        // Spin turns the whole offset about Y by el times spinRate, after contraction or
        // expansion.
        if (mo & kEfcSpin) q.TransformSelf(spin);
        pa.position = q;
      }
    }
  }
  return finished_ != 0;
}

void CEffectInstance::Draw() {
  if (!definition_) return;
  // Follow targets are copied only when drawn, so position and direction follow them only on
  // frames that draw.
  if (followPosition_) position_ = *followPosition_;
  if (followDirection_) direction_ = *followDirection_;
  for (int i = 0; i < definition_->elementCount; ++i) {
    const EffectElementRecord* e = &definition_->elements[i];
    EffectElementState& s = elements_[i];
    if (!(e->startTime <= time_ && time_ <= e->endTime)) continue;
    DrawSample(uint8_t(i), &s.sample, -1);
    if ((e->flags & kEfcTrail) && s.trail) {
      for (int k = 0; k < e->segmentCount; ++k) {
        // Copies are in age order, and a zero alpha marks either an unfilled slot or one faded to
        // nothing, so drawing stops there.
        if (s.trail[k].alpha == 0) break;
        DrawSample(uint8_t(i), &s.trail[k], k);
      }
    }
  }
}

void CEffectInstance::DrawSample(uint8_t index, const EffectSample* s, int trailCopy) {
  const EffectElementRecord* e = &definition_->elements[index];
  const EffectElementState& st = elements_[index];
  // The sample's alpha is scaled by the instance's alpha: 200 times 0.005 gives 1, which is
  // skipped.
  int a = int(s->alpha * alpha_);
  if (a <= 1) return;
  CMatrix rd;
  rd.SetRotationZXY(direction_);
  bool billboard = e->billboard != 0;
  CVector3 p = s->position;
  // These two cases get their offset turned by the instance direction here.
  if ((e->kind == kEfcKindTexture && billboard) || (e->particles && (e->particleMotion & kEfcFaceOutward)))
    p.TransformSelf(rd);
  CMatrix r;
  r.SetRotationZXY(s->rotation);
  if (billboard) {
    // A billboard's rotation is followed by the camera's billboard matrix; with no current camera
    // it keeps its own rotation.
    if (CCamera* cam = GetCurrentCamera()) r = r * *cam->GetBillboardMatrix();
  }
  CMatrix sc = Identity();
  // Ribbons skip scaling because DrawRibbon reads scale.x as the ribbon's half width instead.
  if (!(e->flags & kEfcRibbonPath)) sc.SetScaling(&s->scale);
  // Billboards that are not meshes are placed by position alone; meshes and non-billboards also
  // turn by the instance direction.
  CMatrix place = (e->kind != kEfcKindMesh && billboard) ? Translation(position_) : rd * Translation(position_);
  // Row-vector order: rotate, move by the sample offset, then place in the world.
  CMatrix em = r * Translation(p) * place;
  uint32_t colour = Argb(uint32_t(a), s->red, s->green, s->blue);

  if (!st.particles) {
    // 0xFFFF tells Emit and the ribbon path that there is no particle.
    Emit(index, sc * em, s, colour, 0xFFFF);
    return;
  }
  for (int i = 0; i < e->particleCount; ++i) {
    const EffectParticle& pa = st.particles[i];
    // A trail copy draws the particle at the matching shifted point; the live sample uses its
    // current position.
    CVector3 q = trailCopy < 0 || !pa.points ? pa.position : pa.points[trailCopy];
    CMatrix w;
    if (e->particleMotion & kEfcFaceOutward) {
      CVector3 angles = q, offset;
      if (e->particleMotion & kEfcSpin) {
        offset = q.Transform(rd);
      } else {
        angles = q.Transform(rd);
        offset = angles;
      }
      // Yaw and pitch, in degrees, that point the particle along its offset from the element's
      // origin.
      float yaw = std::atan2(angles.x, angles.z) * 57.29578f;
      float pitch = -std::atan2(angles.y, std::sqrt(angles.x * angles.x + angles.z * angles.z)) * 57.29578f;
      CMatrix f;
      f.SetRotationXYf(pitch, yaw);
      if (e->particleMotion & kEfcSpin) f = f * rd;
      // The inverse of rd is applied before em so the facing is not turned a second time by the
      // direction em already carries.
      w = sc * f * Transposed3x3(rd) * em * Translation(offset);
    } else {
      w = sc * em * Translation(q);
    }
    Emit(index, w, s, colour, uint16_t(i));
  }
}

void CEffectInstance::Emit(uint8_t index, const CMatrix& w, const EffectSample* s, uint32_t colour, uint16_t particle) {
  const EffectElementRecord* e = &definition_->elements[index];
  const EffectElementState& st = elements_[index];
  uint16_t slot = uint16_t(e->resourceSlot);
  if (e->kind == kEfcKindMesh) {
    // At most 8 subsets are drawn, however many the mesh has.
    uint8_t subsets = uint8_t(std::min<uint32_t>(EffectMeshSubsetCount(slot), 8));
    if (e->depthSorted) {
      // The sort sphere grows with the sample's largest scale axis.
      float m = std::max(s->scale.x, std::max(s->scale.y, s->scale.z));
      float radius = e->sortRadius * m;
      // A particle sorts at its world matrix's translation; the element itself sorts at the
      // instance position plus the sample offset.
      CVector3 point = particle != 0xFFFF ? CVector3(w.m[3][0], w.m[3][1], w.m[3][2]) : position_ + s->position;
      point += e->sortCentre * m;
      QueueXMeshShaded(&point, &w, radius, colour, s->subsetMap, subsets, const_cast<float*>(&s->texOffsetU),
                       e->blendMode, slot);
    } else {
      SetBlendMode(e->blendMode);
      if (EffectMeshSubsetCount(slot) > 0) DrawXMeshShaded(&w, colour, s->subsetMap, subsets, &s->texOffsetU, slot);
      // Blend mode 1 is restored after each immediate draw, so later draws start from it.
      SetBlendMode(1);
    }
  } else if (e->kind == kEfcKindTexture) {
    if (e->flags & kEfcRibbonPath) {
      if (e->depthSorted) {
        // The queue later calls DrawQueuedEffectRibbon with this instance, element and particle.
        QueueEffectRibbon(&w, this, e->blendMode, index, particle);
      } else {
        SetBlendMode(e->blendMode);
        DrawQueuedRibbon(&w, index, particle);
        SetBlendMode(1);
      }
    } else {
      const RECT* frame = nullptr;
      RECT rect;
      if (e->frameRecords && e->frameRecordArray) {
        // The frame is picked by the time elapsed within the element's window.
        const EffectFrameRecord& fr = e->frameRecordArray[FrameIndex(time_ - e->startTime, e->endTime - e->startTime, e->frameRecordCount)];
        rect = {fr.left, fr.top, fr.right, fr.bottom};
        frame = &rect;
      }
      // Only billboards mark coverage; meshes and ribbons do not.
      if (g_Coverage.on) MarkCoverageQuad(w);
      if (e->depthSorted) {
        QueueBillboard(&w, 0.0f, frame, colour, e->blendMode, slot);
      } else {
        SetBlendMode(e->blendMode);
        DrawBillboard(&w, frame, colour, slot);
        SetBlendMode(1);
      }
    }
  }
  (void)st;
}

void CEffectInstance::DrawQueuedRibbon(const CMatrix* world, uint8_t element, uint16_t particle) {
  if (!definition_ || element >= definition_->elementCount) return;
  const EffectElementRecord* e = &definition_->elements[element];
  const EffectElementState& st = elements_[element];
  const CVector3* points = st.path;
  // A particle index chooses that particle's own points; otherwise the element's path is used.
  if (particle != 0xFFFF) {
    if (!st.particles || particle >= e->particleCount) return;
    points = st.particles[particle].points;
  }
  // An element with a trail keeps copies, not a path of its own: there is no ribbon to draw.
  if (!points) return;
  DrawRibbon(world, element, &st.sample, points);
}

// Draws the ribbon grown along points up to the elapsed share of the element's window. Each of up
// to the ribbon count copies turns about Y to a new plane, and its vertex pairs span scale.x on
// each side of the path.
void CEffectInstance::DrawRibbon(const CMatrix* world, uint8_t element, const EffectSample* s, const CVector3* p) {
  if (!definition_ || element >= definition_->elementCount || !world || !s || !p) return;
  const EffectElementRecord* e = &definition_->elements[element];
  const int n = e->segmentCount;
  const float span = e->endTime - e->startTime;
  if (span <= 0.0f || !g_RibbonVertices || !g_RibbonIndices) return;
  const float el = time_ - e->startTime;
  // The window splits into n + 1 segments; v counts the whole segments reached and g the fraction
  // into the next. With n = 4, a span of 5 and el 2.5, segTime is 1, v is 2 and g is 0.5.
  const float segTime = span / float(n + 1);
  const float m = el / span;
  int v = std::min(n, int(float(n + 1) * m));
  if (v < 0) v = 0;
  const float g = (el - float(v) * segTime) / segTime;
  const float steps = float(n + 1) * m;

  // Without frame records, u spans 0..1 across the ribbon and v advances by 1/steps per pair.
  float uLeft = 0, uRight = 1, vTop = 0, vStep = steps > 0 ? 1.0f / steps : 0.0f;
  uint16_t slot = uint16_t(e->resourceSlot);
  if (e->frameRecords && e->frameRecordArray) {
    uint32_t tw = 0, th = 0;
    if (EffectTextureSize(slot, &tw, &th) && tw && th) {
      const EffectFrameRecord& fr = e->frameRecordArray[FrameIndex(el, span, e->frameRecordCount)];
      uLeft = float(fr.left) / tw;
      uRight = float(fr.right) / tw;
      vTop = float(fr.top) / th;
      // With a frame record, the texture rectangle of the current frame is used in place of the
      // whole texture.
      vStep = steps > 0 ? (float(fr.bottom) / th - vTop) / steps : 0.0f;
    }
  }
  const int A = s->alpha;
  // h is the alpha lost per segment back from the head: alpha 200 with trailAlpha 0.75 gives h =
  // 50.
  const int h = int(A - A * e->trailAlpha);
  // Subtracts x from the full alpha, clamped at 0, then scales by the instance alpha.
  auto fadeAlpha = [&](float x) { return uint32_t(int((A - std::min(float(A), x)) * alpha_)); };

  struct RibbonVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
  };
  static_assert(sizeof(RibbonVertex) == 24, "the shared ribbon buffer holds 24-byte vertices");
  auto* vb = static_cast<RibbonVertex*>(plat::gfx::LockVertexBuffer(g_RibbonVertices, 0, 0, 0));
  if (!vb) return;
  const int ribbons = std::min<int>(e->ribbonCount, kEfcMaxRibbons);
  const uint32_t rgb = uint32_t(s->red) << 16 | uint32_t(s->green) << 8 | s->blue;
  for (int k = 0; k < ribbons; ++k) {
    // Each ribbon owns 100 vertex slots, room for 50 pairs, matching the index layout that
    // InitEffects builds.
    RibbonVertex* out = vb + 100 * k;
    // Ribbons are spread over half a turn, degrees converted to radians: 3 ribbons lie at 0, 60
    // and 120 degrees.
    float angle = 180.0f / float(ribbons) * float(k) * 0.017453292f;
    float w = s->scale.x;
    CVector3 side(std::cos(angle) * w, 0, std::sin(angle) * w);
    auto pair = [&](int at, const CVector3& c, float vc, uint32_t alpha) {
      uint32_t col = alpha << 24 | rgb;
      CVector3 a = c - side, b = c + side;
      out[2 * at] = {a.x, a.y, a.z, col, uLeft, vc};
      out[2 * at + 1] = {b.x, b.y, b.z, col, uRight, vc};
    };
    // The origin pair is the faintest. In the example above, v = 2 and g = 0.5 give alphas of 75,
    // 125 and 175 from the origin to p[1], with the head at the full 200.
    pair(0, CVector3(), vTop, fadeAlpha(h * (v + g)));
    for (int j = 0; j < v; ++j) pair(j + 1, p[j], vTop + j * vStep, fadeAlpha((v - 1 - j) * h + h * g));
    CVector3 from = v > 0 ? p[v - 1] : CVector3();
    // The head pair moves from the last reached point toward p[v] by g, so the ribbon grows
    // smoothly between points.
    CVector3 head = from + (p[v] - from) * g;
    pair(v + 1, head, vTop + v * vStep, uint32_t(int(A * alpha_)));
  }
  plat::gfx::UnlockVertexBuffer(g_RibbonVertices);
  SetWorldMatrix(world);
  plat::gfx::SetFvf(plat::gfx::kFvfXyz | plat::gfx::kFvfDiffuse | plat::gfx::kFvfTex1);
  BindEffectTexture(slot);
  // Lighting is off while ribbons draw and is set back on afterwards.
  plat::gfx::SetRenderState(plat::gfx::kRsLighting, 0);
  plat::gfx::SetStreamSource(g_RibbonVertices, 0, sizeof(RibbonVertex));
  plat::gfx::SetIndices(g_RibbonIndices);
  for (int k = 0; k < ribbons; ++k)
    plat::gfx::DrawIndexedPrimitive(plat::gfx::kPtTriangleList, 0, 0, kEffectRibbonVertices, 588 * k, 4 * v + 4);
  plat::gfx::SetRenderState(plat::gfx::kRsLighting, 1);
}

void DrawQueuedEffectRibbon(CEffectInstance* instance, const CMatrix* world, uint8_t element, uint16_t particle) {
  if (instance) instance->DrawQueuedRibbon(world, element, particle);
}

// ---- manager -----------------------------------------------------------------------------

namespace {

void DeleteDefinition(CEffectDefinition* def) {
  if (!def) return;
  // Every live instance of this definition is orphaned before the delete, so none keeps a pointer
  // into it.
  for (CEffectInstance* i : std::vector<CEffectInstance*>(LiveInstances()))
    if (i->GetDefinition() == def) i->Orphan();
  delete def;
}

}  // namespace

bool InitEffects() {
  // The builtin shader 0 must exist or be creatable, or nothing else is set up.
  if (!GetBuiltinShader(0) && !CreateBuiltinShader(0)) return false;
  // The sentinels are made once and persist until ShutdownEffects.
  if (!g_EffectHead) {
    g_EffectHead = new CEffectInstance;
    g_EffectTail = new CEffectInstance;
    g_EffectHead->SetNext(g_EffectTail);
    g_EffectTail->SetPrev(g_EffectHead);
  }
  if (!g_RibbonVertices)
    g_RibbonVertices = plat::gfx::CreateVertexBuffer(kEffectRibbonVertices * 24, 0,
                                                     plat::gfx::kFvfXyz | plat::gfx::kFvfDiffuse | plat::gfx::kFvfTex1,
                                                     plat::gfx::kPoolManaged);
  if (!g_RibbonIndices)
    g_RibbonIndices = plat::gfx::CreateIndexBuffer(kEffectRibbonIndices * 2, 0, plat::gfx::kFmtIndex16, plat::gfx::kPoolManaged);
  if (!g_RibbonVertices || !g_RibbonIndices) return false;
  auto* idx = static_cast<uint16_t*>(plat::gfx::LockIndexBuffer(g_RibbonIndices, 0, 0, 0));
  if (!idx) return false;
  // Six ribbons of 49 quads and 12 indices each give 3528 indices over 600 vertices. Each quad
  // holds both triangles in both windings, so a ribbon shows from either side.
  for (int k = 0; k < 6; ++k) {
    for (int j = 0; j < 49; ++j) {
      uint16_t a = uint16_t(100 * k + 2 * j), b = uint16_t(a + 1), c = uint16_t(a + 2), d = uint16_t(a + 3);
      const uint16_t quad[12] = {a, c, b, c, d, b, a, b, c, c, b, d};
      memcpy(idx + 588 * k + 12 * j, quad, sizeof quad);
    }
  }
  plat::gfx::UnlockIndexBuffer(g_RibbonIndices);
  return true;
}

void ResizeEffectTable(uint16_t count) {
  // Allocates at least one entry so the table pointer stays non-null for a count of 0.
  auto** next = static_cast<CEffectDefinition**>(calloc(count ? count : 1, sizeof(CEffectDefinition*)));
  uint16_t keep = std::min(count, g_EffectDefinitionCount);
  for (uint16_t i = 0; i < keep; ++i) next[i] = g_EffectDefinitions[i];
  // Slots cut off by shrinking are deleted, which orphans their instances.
  for (uint16_t i = keep; i < g_EffectDefinitionCount; ++i) DeleteDefinition(g_EffectDefinitions[i]);
  free(g_EffectDefinitions);
  g_EffectDefinitions = next;
  g_EffectDefinitionCount = count;
}

static CEffectDefinition* FreshSlot(uint16_t slot) {
  // Grows the table to hold the slot. The old definition in the slot is deleted first, orphaning
  // its instances.
  if (slot >= g_EffectDefinitionCount) ResizeEffectTable(uint16_t(slot + 1));
  DeleteDefinition(g_EffectDefinitions[slot]);
  g_EffectDefinitions[slot] = new CEffectDefinition;
  return g_EffectDefinitions[slot];
}

bool LoadEffectFromFile(const char* path, uint16_t slot, bool resolve, const char* prefix) {
  // 0xFFFF is refused because slot + 1 would wrap to 0 in 16 bits, leaving the table too small for
  // the slot. A failed read still leaves the fresh, empty definition in the slot.
  if (slot == 0xFFFF) return false;
  return FreshSlot(slot)->ReadFile(path, resolve, prefix);
}

bool LoadEffectFromPack(const char* entryName, uint16_t slot, bool resolve, const char* prefix, CPackFile* pack) {
  if (slot == 0xFFFF) return false;
  return FreshSlot(slot)->ReadMemory(entryName, resolve, prefix, pack);
}

CEffectInstance* CEffectDefinition::CreateInstance(const CVector3* position, const CVector3* direction,
                                                   uint32_t autoRemove) {
  // The instance is not linked into the list; only SpawnEffect links one, so UpdateEffects and
  // DrawEffects see only spawned instances.
  CEffectInstance* i = new CEffectInstance;
  i->Init(this, position, direction, autoRemove);
  return i;
}

CEffectInstance* SpawnEffect(const CVector3* position, const CVector3* direction, bool autoRemove, uint16_t slot) {
  // Returns null before InitEffects, or for a slot that is out of range or empty.
  if (!g_EffectHead || slot >= g_EffectDefinitionCount || !g_EffectDefinitions[slot]) return nullptr;
  CEffectInstance* i = g_EffectDefinitions[slot]->CreateInstance(position, direction, autoRemove ? 1 : 0);
  // Appends before the tail, so the list stays in spawn order.
  CEffectInstance* last = g_EffectTail->GetPrev();
  i->SetPrev(last);
  i->SetNext(g_EffectTail);
  last->SetNext(i);
  g_EffectTail->SetPrev(i);
  return i;
}

void UpdateEffects() {
  if (!g_EffectHead) return;
  CEffectInstance* i = g_EffectHead->GetNext();
  while (i && i != g_EffectTail) {
    // The next instance is read before a possible delete frees this one.
    CEffectInstance* next = i->GetNext();
    // Only auto-remove instances are deleted; others stay listed, finished, until deleted by their
    // owner.
    if (i->Update() && i->IsAutoRemove()) delete i;
    i = next;
  }
}

bool SetEffectShaderGlobals() {
  ShaderEffect* fx = GetBuiltinShader(0);
  if (!fx) return false;
  CMatrix proj;
  GetProjectionMatrix(&proj);
  const CMatrix* view = GetViewMatrix();
  // Row-vector order: view, then projection.
  CMatrix vp = view ? *view * proj : proj;
  plat::gfx::Matrix m;
  // Copies the matrix byte for byte into the platform's matrix type.
  memcpy(&m, &vp, sizeof m);
  plat::gfx::SetMatrix(fx, "g_ViewProj", m);
  // Without a light the shader keeps its own default direction and ambient.
  if (LightEntry* light = GetLightCount() ? GetLight(0) : nullptr) {
    const float dir[4] = {light->direction.x, light->direction.y, light->direction.z, 0};
    plat::gfx::SetFloatArray(fx, "g_LightDir", dir, 3);
    uint32_t a = light->ambient;
    // The packed ARGB ambient is unpacked into RGBA floats in 0..1.
    const float ambient[4] = {((a >> 16) & 255) / 255.0f, ((a >> 8) & 255) / 255.0f, (a & 255) / 255.0f,
                              ((a >> 24) & 255) / 255.0f};
    plat::gfx::SetVector(fx, "g_MaterialAmbient", ambient);
  }
  const FogParams* fog = GetFog();
  plat::gfx::SetFloat(fx, "g_FogStart", fog->start);
  // g_FogEnd receives the fog's length, end minus start, not its end.
  plat::gfx::SetFloat(fx, "g_FogEnd", fog->end - fog->start);
  return true;
}

void DrawEffects() {
  if (!g_EffectHead) return;
  // The view is marked before any billboard, so cells covered in this pass count only within views
  // drawn by DrawEffects.
  if (g_Coverage.on) MarkCoverageView();
  for (CEffectInstance* i = g_EffectHead->GetNext(); i && i != g_EffectTail; i = i->GetNext()) i->Draw();
}

void ReleaseEffect(uint16_t slot) {
  if (slot >= g_EffectDefinitionCount) return;
  DeleteDefinition(g_EffectDefinitions[slot]);
  // The slot is emptied, so SpawnEffect returns null for it until it is loaded again.
  g_EffectDefinitions[slot] = nullptr;
}

void FreeAllEffectDefinitions() {
  for (uint16_t i = 0; i < g_EffectDefinitionCount; ++i) DeleteDefinition(g_EffectDefinitions[i]);
  free(g_EffectDefinitions);
  g_EffectDefinitions = nullptr;
  g_EffectDefinitionCount = 0;
}

void DestroyAllEffects() {
  if (!g_EffectHead) return;
  while (g_EffectHead->GetNext() && g_EffectHead->GetNext() != g_EffectTail) delete g_EffectHead->GetNext();
}

CEffectDefinition* GetEffectDefinition(uint16_t slot) {
  return slot < g_EffectDefinitionCount ? g_EffectDefinitions[slot] : nullptr;
}

int FindEffect(const char* name) {
  if (!name) return -1;
  // Returns the lowest slot whose path matches exactly; slots with an empty path never match.
  for (uint16_t i = 0; i < g_EffectDefinitionCount; ++i)
    if (g_EffectDefinitions[i] && g_EffectDefinitions[i]->path[0] && strcmp(g_EffectDefinitions[i]->path, name) == 0)
      return i;
  return -1;
}

plat::gfx::VertexBuffer* GetEffectRibbonVertices() { return g_RibbonVertices; }
plat::gfx::IndexBuffer* GetEffectRibbonIndices() { return g_RibbonIndices; }

void ShutdownEffects() {
  // Instances go before definitions, and the sentinels go last, after the list is empty.
  DestroyAllEffects();
  FreeAllEffectDefinitions();
  delete g_EffectHead;
  delete g_EffectTail;
  g_EffectHead = g_EffectTail = nullptr;
  plat::gfx::ReleaseVertexBuffer(g_RibbonVertices);
  plat::gfx::ReleaseIndexBuffer(g_RibbonIndices);
  g_RibbonVertices = nullptr;
  g_RibbonIndices = nullptr;
}

void SetEffectCoverageMeasure(bool on) {
  // Clears the whole grid, so a measurement starts from nothing.
  g_Coverage = Coverage();
  g_Coverage.on = on;
}

float TakeEffectCoverage() {
  int view = 0, covered = 0;
  // Only cells marked as view count; covered cells outside any view are ignored. 25 covered cells
  // out of 100 view cells give 0.25.
  for (uint8_t& cell : g_Coverage.cells) {
    if (cell & 1) {
      ++view;
      if (cell & 2) ++covered;
    }
    cell = 0;
  }
  return view ? float(covered) / float(view) : -1.0f;
}
