// platform/gfx/animctl.h: keyframed animation sets and the multi-track animation controller.
//
// Does: animation sets built from a .x model (one channel per animated frame, scale /
// rotation / position keys; matrix keys are split into those three at load), and a
// controller that mixes sets on tracks into named output matrices, with timed track events.
// Does not: run callbacks, honour track priorities, or play sets other than looping.
//
// Contract (what the skinned meshes and the fighters rely on):
// - Sets keep the order of the file. A set's period is its last key time divided by the
//   model's ticks per second; sets loop, so a track at position p samples the set at p
//   modulo the period (a period of 0 always samples time 0).
// - Sampling: scale and position keys are interpolated linearly, rotation keys spherically
//   along the shorter arc; before the first key the first holds, after the last the last.
//   A channel without keys of a kind uses that part of the output's rest pose (the matrix
//   the output held when it was registered).
// - Tracks of a new controller: track 0 plays set 0 (when there is one), enabled, weight 1,
//   speed 1, position 0; the others are disabled, without a set, weight 1, speed 1. A clone
//   shares the outputs and sets and copies the tracks it has room for, at global time 0
//   with no events.
// - AdvanceTime(dt): global time += dt; events due by the new global time are applied (an
//   enable change when its time is reached; a speed or weight change ramps from the value
//   the track had when the change began to the target over its duration, and holds the
//   target afterwards); then each enabled track's position += dt x its speed; then every
//   output is written. AdvanceTime(0) writes the outputs and moves nothing.
// - Mixing: each output takes the enabled tracks whose set animates it and whose weight is
//   above 0; scale and position are their weighted mean, rotation their weighted spherical
//   mean. An output that no such track animates gets its rest pose, so that instances
//   sharing one frame tree never leave their pose in each other's frames.
// - ResetTime: global time back to 0; pending events move back by the same amount, so they
//   stay as far ahead as they were. Track positions do not change.
// - Index arguments out of range make a call fail (false) and change nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/xfile.h"
#include "platform/gfx/xmath.h"

namespace plat {

class AnimationSet {
 public:
  struct Channel {
    std::string output;
    std::vector<double> scaleTimes, rotationTimes, positionTimes;  // seconds
    std::vector<xm::Vec3> scales, positions;
    std::vector<xm::Quat> rotations;
  };

  const std::string& Name() const { return name_; }
  double Period() const { return period_; }
  const std::vector<Channel>& Channels() const { return channels_; }
  // The channel's scale, rotation and position at `time` seconds within the period; parts
  // the channel has no keys for are left as given.
  void Sample(uint32_t channel, double time, xm::Srt* out) const;

  // Builds every set of the model; the period counts in the model's ticks per second.
  static std::vector<std::shared_ptr<const AnimationSet>> FromX(const XFile& file);
  static std::shared_ptr<const AnimationSet> Make(const std::string& name,
                                                  std::vector<Channel> channels);

 private:
  std::string name_;
  double period_ = 0;
  std::vector<Channel> channels_;
};

enum AnimTransition : uint32_t { kTransitionLinear = 0, kTransitionEaseInOut = 1 };

struct TrackDesc {
  bool enable = false;
  float weight = 1, speed = 1;
  double position = 0;
  int set = -1;  // index of the set among the controller's sets; -1 none
};

class AnimationController {
 public:
  AnimationController(uint32_t maxOutputs, uint32_t maxSets, uint32_t maxTracks,
                      uint32_t maxEvents);

  // `matrix` points at 16 floats (row-major) that outlive the controller and its clones.
  bool RegisterOutput(const std::string& name, float* matrix);
  bool RegisterAnimationSet(std::shared_ptr<const AnimationSet> set);

  // A clone with other limits; null when the outputs or sets do not fit them or a limit is 0.
  std::unique_ptr<AnimationController> Clone(uint32_t maxOutputs, uint32_t maxSets,
                                             uint32_t maxTracks, uint32_t maxEvents) const;

  uint32_t GetMaxNumOutputs() const { return maxOutputs_; }
  uint32_t GetMaxNumAnimationSets() const { return maxSets_; }
  uint32_t GetMaxNumTracks() const { return (uint32_t)tracks_.size(); }
  uint32_t GetMaxNumEvents() const { return maxEvents_; }
  uint32_t GetNumAnimationSets() const { return (uint32_t)sets_.size(); }
  std::shared_ptr<const AnimationSet> GetAnimationSet(uint32_t i) const;
  uint32_t GetNumPendingEvents() const { return (uint32_t)events_.size(); }

  bool SetTrackAnimationSet(uint32_t track, const AnimationSet* set);
  bool SetTrackEnable(uint32_t track, bool enable);
  bool SetTrackSpeed(uint32_t track, float speed);
  bool SetTrackWeight(uint32_t track, float weight);
  bool SetTrackPosition(uint32_t track, double position);
  bool GetTrackDesc(uint32_t track, TrackDesc* out) const;

  bool KeyTrackEnable(uint32_t track, bool enable, double startTime);
  bool KeyTrackSpeed(uint32_t track, float speed, double startTime, double duration,
                     AnimTransition transition);
  bool KeyTrackWeight(uint32_t track, float weight, double startTime, double duration,
                      AnimTransition transition);
  bool UnkeyAllTrackEvents(uint32_t track);

  void AdvanceTime(double dt);
  void ResetTime();
  double GetTime() const { return time_; }

 private:
  struct Output {
    std::string name;
    float* matrix;
    xm::Srt rest;
    xm::Mat restMatrix;
  };
  struct Event {
    enum Kind { kEnable, kSpeed, kWeight } kind;
    uint32_t track;
    double start, duration;
    float value;
    AnimTransition transition;
    bool begun = false;
    float from = 0;
  };
  bool AddEvent(const Event& e);
  void ApplyEvents();
  void WriteOutputs();
  int SetIndex(const AnimationSet* set) const;

  uint32_t maxOutputs_, maxSets_, maxEvents_;
  std::vector<Output> outputs_;
  std::vector<std::shared_ptr<const AnimationSet>> sets_;
  std::vector<std::vector<int>> channelOutput_;  // per set, per channel: output index or -1
  std::vector<TrackDesc> tracks_;
  std::vector<Event> events_;
  double time_ = 0;
};

}  // namespace plat
