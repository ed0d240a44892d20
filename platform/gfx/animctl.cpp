/*
 * Samples keyframed scale, rotation and translation channels and blends them into matrices owned
 * by the caller. AnimationSet holds per-channel key arrays, which FromX builds in time order from
 * parsed X-file animations. AnimationController registers outputs (matrix pointers by frame name)
 * and sets, and maps each set's channels to output indices. Each AdvanceTime applies timed events
 * to tracks, moves enabled tracks by their speed, and writes a weighted blend of all enabled
 * tracks into every output; outputs that no track drives get their rest pose.
 */
#include "platform/gfx/animctl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat {

namespace {
// Index of the last key at or before t (0 when t precedes every key) and the fraction
// toward the next one.
template <class T>
void Bracket(const std::vector<double>& times, double t, size_t* i, float* f) {
  // upper_bound finds the first key after t: with times {0,1,2}, t=1.5 gives i=1 and f=0.5, and
  // t=1 gives i=1 and f=0.
  size_t hi = std::upper_bound(times.begin(), times.end(), t) - times.begin();
  if (hi == 0) {
    *i = 0, *f = 0;
    return;
  }
  *i = hi - 1;
  // At or past the last key the value holds there with no fraction.
  if (hi >= times.size()) {
    *f = 0;
    return;
  }
  // Two keys at the same time have zero span and yield f=0 rather than dividing by zero.
  double span = times[hi] - times[hi - 1];
  *f = span > 0 ? (float)((t - times[hi - 1]) / span) : 0.0f;
}
xm::Vec3 Lerp(xm::Vec3 a, xm::Vec3 b, float f) { return a + (b - a) * f; }
}  // namespace

void AnimationSet::Sample(uint32_t c, double t, xm::Srt* out) const {
  if (c >= channels_.size()) return;
  const Channel& ch = channels_[c];
  size_t i;
  float f;
  // A missing key type leaves that part of *out as the caller filled it; WriteOutputs fills it
  // with the rest pose.
  if (!ch.scales.empty()) {
    Bracket<xm::Vec3>(ch.scaleTimes, t, &i, &f);
    // f>0 only when Bracket found a later key, so i+1 is in range.
    out->s = f > 0 ? Lerp(ch.scales[i], ch.scales[i + 1], f) : ch.scales[i];
  }
  if (!ch.rotations.empty()) {
    Bracket<xm::Quat>(ch.rotationTimes, t, &i, &f);
    out->r = f > 0 ? xm::Slerp(ch.rotations[i], ch.rotations[i + 1], f) : ch.rotations[i];
  }
  if (!ch.positions.empty()) {
    Bracket<xm::Vec3>(ch.positionTimes, t, &i, &f);
    out->t = f > 0 ? Lerp(ch.positions[i], ch.positions[i + 1], f) : ch.positions[i];
  }
}

// The period is the latest final key time over every key array of every channel; it relies on the
// arrays being in time order.
std::shared_ptr<const AnimationSet> AnimationSet::Make(const std::string& name,
                                                       std::vector<Channel> channels) {
  auto s = std::make_shared<AnimationSet>();
  s->name_ = name;
  for (auto& c : channels) {
    for (auto* times : {&c.scaleTimes, &c.rotationTimes, &c.positionTimes})
      if (!times->empty()) s->period_ = std::max(s->period_, times->back());
  }
  s->channels_ = std::move(channels);
  return s;
}

std::vector<std::shared_ptr<const AnimationSet>> AnimationSet::FromX(const XFile& file) {
  std::vector<std::shared_ptr<const AnimationSet>> out;
  // A zero tick rate falls back to 4800, so tick 9600 becomes 2 seconds.
  const double tps = file.ticksPerSecond ? file.ticksPerSecond : 4800;
  for (auto& xs : file.animationSets) {
    std::vector<Channel> channels;
    for (auto& a : xs.animations) {
      Channel c;
      c.output = a.frame;
      // Keys sorted by time; the file's order is not trusted.
      auto sortedKeys = [](const XAnimationKey& k, size_t per) {
        std::vector<size_t> order(k.times.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return k.times[x] < k.times[y]; });
        // A key whose values are too few for its time count is dropped whole by returning an empty
        // order.
        if (k.values.size() < k.times.size() * per) order.clear();
        return order;
      };
      // The pointer only flags that a matrix key exists; when one does, every other key type of
      // this animation is ignored.
      const XAnimationKey* matrix = nullptr;
      for (auto& k : a.keys)
        if (k.type == kXKeyMatrix) matrix = &k;
      for (auto& k : a.keys) {
        if (matrix && k.type != kXKeyMatrix) continue;
        size_t per = k.type == kXKeyRotation ? 4 : k.type == kXKeyMatrix ? 16 : 3;
        for (size_t i : sortedKeys(k, per)) {
          double t = k.times[i] / tps;
          const float* v = &k.values[i * per];
          if (k.type == kXKeyRotation) {
            c.rotationTimes.push_back(t);
            // Moves the first stored component to the end and normalizes the quaternion.
            c.rotations.push_back(xm::QuatNormalize({v[1], v[2], v[3], v[0]}));
          } else if (k.type == kXKeyScale) {
            c.scaleTimes.push_back(t), c.scales.push_back({v[0], v[1], v[2]});
          } else if (k.type == kXKeyPosition) {
            c.positionTimes.push_back(t), c.positions.push_back({v[0], v[1], v[2]});
          } else {
            xm::Mat m;
            // Copies the 16 stored floats straight into the matrix, in file order.
            memcpy(&m.m[0][0], v, 64);
            xm::Srt d = xm::Decompose(m);
            c.scaleTimes.push_back(t), c.scales.push_back(d.s);
            c.rotationTimes.push_back(t), c.rotations.push_back(d.r);
            c.positionTimes.push_back(t), c.positions.push_back(d.t);
          }
        }
      }
      channels.push_back(std::move(c));
    }
    out.push_back(Make(xs.name, std::move(channels)));
  }
  return out;
}

// All maxTracks tracks exist from the start with default settings; the output, set and event
// limits are enforced as items are added.
AnimationController::AnimationController(uint32_t maxOutputs, uint32_t maxSets,
                                         uint32_t maxTracks, uint32_t maxEvents)
    : maxOutputs_(maxOutputs), maxSets_(maxSets), maxEvents_(maxEvents), tracks_(maxTracks) {}

bool AnimationController::RegisterOutput(const std::string& name, float* matrix) {
  if (!matrix || outputs_.size() >= maxOutputs_) return false;
  for (auto& o : outputs_)
    if (o.name == name) return false;
  xm::Mat m;
  memcpy(&m.m[0][0], matrix, 64);
  // The rest pose is whatever the matrix holds at registration, both decomposed and as the raw
  // matrix.
  outputs_.push_back({name, matrix, xm::Decompose(m), m});
  // Binds this new output to channels of sets registered earlier that name it and are still
  // unbound.
  for (size_t s = 0; s < sets_.size(); ++s) {
    auto& map = channelOutput_[s];
    for (size_t c = 0; c < sets_[s]->Channels().size(); ++c)
      if (map[c] < 0 && sets_[s]->Channels()[c].output == name) map[c] = (int)outputs_.size() - 1;
  }
  return true;
}

bool AnimationController::RegisterAnimationSet(std::shared_ptr<const AnimationSet> set) {
  if (!set || sets_.size() >= maxSets_ || SetIndex(set.get()) >= 0) return false;
  std::vector<int> map;
  for (auto& c : set->Channels()) {
    int found = -1;
    // The first output with a matching name wins; -1 stays until RegisterOutput binds one later.
    for (size_t o = 0; o < outputs_.size() && found < 0; ++o)
      if (outputs_[o].name == c.output) found = (int)o;
    map.push_back(found);
  }
  sets_.push_back(std::move(set));
  channelOutput_.push_back(std::move(map));
  // The first set registered is put on track 0 and enabled, unless track 0 already has a set.
  if (sets_.size() == 1 && !tracks_.empty() && tracks_[0].set < 0) {
    tracks_[0].set = 0;
    tracks_[0].enable = true;
  }
  return true;
}

std::unique_ptr<AnimationController> AnimationController::Clone(uint32_t maxOutputs,
                                                                uint32_t maxSets,
                                                                uint32_t maxTracks,
                                                                uint32_t maxEvents) const {
  // Refuses limits smaller than what is already registered. Sets are shared, and outputs keep the
  // same matrix pointers, so both controllers write the same matrices. Tracks beyond the new count
  // are dropped, and events are not copied.
  if (maxOutputs < outputs_.size() || maxSets < sets_.size() || maxTracks == 0) return nullptr;
  auto c = std::make_unique<AnimationController>(maxOutputs, maxSets, maxTracks, maxEvents);
  c->outputs_ = outputs_;
  c->sets_ = sets_;
  c->channelOutput_ = channelOutput_;
  for (size_t t = 0; t < c->tracks_.size() && t < tracks_.size(); ++t) c->tracks_[t] = tracks_[t];
  return c;
}

std::shared_ptr<const AnimationSet> AnimationController::GetAnimationSet(uint32_t i) const {
  return i < sets_.size() ? sets_[i] : nullptr;
}

int AnimationController::SetIndex(const AnimationSet* set) const {
  for (size_t i = 0; i < sets_.size(); ++i)
    if (sets_[i].get() == set) return (int)i;
  return -1;
}

bool AnimationController::SetTrackAnimationSet(uint32_t t, const AnimationSet* set) {
  // A null set clears the track to -1; a non-null set must already be registered.
  int i = set ? SetIndex(set) : -1;
  if (t >= tracks_.size() || (set && i < 0)) return false;
  tracks_[t].set = i;
  return true;
}
bool AnimationController::SetTrackEnable(uint32_t t, bool e) {
  if (t >= tracks_.size()) return false;
  tracks_[t].enable = e;
  return true;
}
bool AnimationController::SetTrackSpeed(uint32_t t, float s) {
  if (t >= tracks_.size()) return false;
  tracks_[t].speed = s;
  return true;
}
bool AnimationController::SetTrackWeight(uint32_t t, float w) {
  if (t >= tracks_.size()) return false;
  tracks_[t].weight = w;
  return true;
}
bool AnimationController::SetTrackPosition(uint32_t t, double p) {
  if (t >= tracks_.size()) return false;
  tracks_[t].position = p;
  return true;
}
bool AnimationController::GetTrackDesc(uint32_t t, TrackDesc* out) const {
  if (t >= tracks_.size() || !out) return false;
  *out = tracks_[t];
  return true;
}

bool AnimationController::AddEvent(const Event& e) {
  // Events are refused for a track index out of range or once maxEvents_ are pending.
  if (e.track >= tracks_.size() || events_.size() >= maxEvents_) return false;
  events_.push_back(e);
  return true;
}
bool AnimationController::KeyTrackEnable(uint32_t t, bool enable, double start) {
  // Enable events take no duration and store the flag as 1 or 0.
  return AddEvent({Event::kEnable, t, start, 0, enable ? 1.0f : 0.0f, kTransitionLinear});
}
bool AnimationController::KeyTrackSpeed(uint32_t t, float speed, double start, double duration,
                                        AnimTransition tr) {
  return AddEvent({Event::kSpeed, t, start, duration, speed, tr});
}
bool AnimationController::KeyTrackWeight(uint32_t t, float weight, double start,
                                         double duration, AnimTransition tr) {
  return AddEvent({Event::kWeight, t, start, duration, weight, tr});
}
bool AnimationController::UnkeyAllTrackEvents(uint32_t t) {
  if (t >= tracks_.size()) return false;
  // Drops both pending and in-progress events of the track.
  events_.erase(std::remove_if(events_.begin(), events_.end(), [&](const Event& e) { return e.track == t; }),
                events_.end());
  return true;
}

void AnimationController::ApplyEvents() {
  for (size_t i = 0; i < events_.size();) {
    Event& e = events_[i];
    if (time_ < e.start) {
      ++i;
      continue;
    }
    TrackDesc& tr = tracks_[e.track];
    if (e.kind == Event::kEnable) {
      tr.enable = e.value != 0;
      events_.erase(events_.begin() + i);
      continue;
    }
    float& value = e.kind == Event::kSpeed ? tr.speed : tr.weight;
    if (!e.begun) e.begun = true, e.from = value;
    // A zero duration jumps straight to the target and removes the event.
    double frac = e.duration > 0 ? (time_ - e.start) / e.duration : 1.0;
    if (frac >= 1) {
      value = e.value;
      events_.erase(events_.begin() + i);
      continue;
    }
    float f = (float)frac;
    // Smoothstep: f=0.25 becomes 0.15625, and f=0.5 stays 0.5.
    if (e.transition == kTransitionEaseInOut) f = f * f * (3 - 2 * f);
    value = e.from + (e.value - e.from) * f;
    ++i;
  }
}

// Scale and translation are weighted sums. Rotation is blended incrementally with each new weight
// over the running total: weights 1 then 3 give slerp(first, second, 0.75).
void AnimationController::WriteOutputs() {
  const size_t n = outputs_.size();
  std::vector<float> wsum(n, 0.0f);
  std::vector<xm::Srt> acc(n);
  std::vector<xm::Quat> rot(n);
  for (auto& tr : tracks_) {
    if (!tr.enable || tr.weight <= 0 || tr.set < 0) continue;
    const AnimationSet& set = *sets_[tr.set];
    double p = set.Period(), local = 0;
    if (p > 0) {
      // Wraps the position into [0, period): -0.5 with period 2 becomes 1.5; a zero period samples
      // at 0.
      local = std::fmod(tr.position, p);
      if (local < 0) local += p;
    }
    const std::vector<int>& map = channelOutput_[tr.set];
    for (uint32_t c = 0; c < map.size(); ++c) {
      int o = map[c];
      if (o < 0) continue;
      // Starting from the rest pose lets channels without some key type keep that part of the rest
      // pose.
      xm::Srt k = outputs_[o].rest;
      set.Sample(c, local, &k);
      float w = tr.weight;
      // The first contribution seeds the rotation directly, since there is nothing yet to slerp
      // from.
      if (wsum[o] == 0) {
        acc[o].s = k.s * w, acc[o].t = k.t * w, rot[o] = k.r;
      } else {
        acc[o].s = acc[o].s + k.s * w, acc[o].t = acc[o].t + k.t * w;
        rot[o] = xm::Slerp(rot[o], k.r, w / (wsum[o] + w));
      }
      wsum[o] += w;
    }
  }
  for (size_t o = 0; o < n; ++o) {
    xm::Mat m = outputs_[o].restMatrix;
    if (wsum[o] > 0) {
      xm::Srt k;
      // Dividing by the weight sum normalizes the blend, so a lone track at weight 0.3 still gives
      // its full pose rather than fading toward rest.
      k.s = acc[o].s * (1 / wsum[o]);
      k.t = acc[o].t * (1 / wsum[o]);
      k.r = rot[o];
      m = xm::SrtToMatrix(k);
    }
    // Every output is written on each call, including those that get their rest matrix.
    memcpy(outputs_[o].matrix, &m.m[0][0], 64);
  }
}

void AnimationController::AdvanceTime(double dt) {
  time_ += dt;
  // Events see the new time before positions move, so a speed change due now already affects this
  // step's advance.
  ApplyEvents();
  if (dt != 0)
    for (auto& tr : tracks_)
      if (tr.enable) tr.position += dt * tr.speed;
  WriteOutputs();
}

void AnimationController::ResetTime() {
  // Shifts event starts by the elapsed time, so pending events keep their remaining delay (start
  // 12 at time 10 becomes 2) and events in progress keep their progress; track positions are
  // untouched.
  for (auto& e : events_) e.start -= time_;
  time_ = 0;
}

}  // namespace plat
