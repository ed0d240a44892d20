// The move runner: one special move of a fighter run frame by frame against a dummy, with
// everything it does written down. The move lab prints what it wrote; the move tests read it.
//
// The world: a scratch folder with the fighters' files, a hidden window on the offscreen driver,
// sound into memory, one placeholder effect (finishing after kEffectSeconds) in every effect
// slot but those a run leaves out, a tone in the fixed sound slots, and a frame clock the
// runner drives. The network echo is recorded as a host would send it, GameRandom plays a
// script, and the shots either go to a recording spawner (tests: shot_pool.cpp) or to the real
// shot list (the lab).
//
// A run starts the move through the real start operations: a normal slot held for
// holdSeconds (one start call with held set per frame, a fresh one first) and released on
// the next frame, a super slot at once. It ends when the fighter has left the special-move
// states, or after maxSeconds; then the invariants are checked.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/math.h"

class CChara;
class CShot;
class CCharaData;

namespace movelab {

constexpr float kEffectSeconds = 0.4f;

enum class Scenario {
  kNone,       // no lock-on target
  kTarget,     // the dummy is the target, 30 ahead
  kCaptured,   // as kTarget; a capturing shot, a grab or a catching guard takes the dummy at once
  kCancelled,  // as kTarget; a heavy hit cancels the move when it reaches cancelPhase
};
const char* ScenarioName(Scenario s);

struct RunOptions {
  uint8_t moveId = 0;       // run from the slot that holds it
  float holdSeconds = 0.0f; // a normal slot's button held this long before the release
  Scenario scenario = Scenario::kTarget;
  uint8_t cancelPhase = 1;
  uint32_t frameMs = 17;
  int spikeFrame = -1;      // this frame (from 0) lasts 500 ms
  float maxSeconds = 60.0f;
  float distance = 30.0f;   // dummy ahead of the fighter
  // The opponent is a computer fighter of this level (0-4) playing against the mover, instead
  // of a dummy that only stands; -1 for the dummy.
  int computerLevel = -1;
  // Called after every frame with the frame number; return false to stop early.
  std::function<bool(int)> eachFrame;
  // The fighter's control code acting on the running move, each frame from the one after the
  // start, before the move's own frame (a pad's steering, a computer player's).
  std::function<void(int frame, CChara* mover, CChara* dummy)> control;
  // The mover is a computer fighter of this level (0-4), so that `control` can steer as the
  // computer player does; -1 for a plain fighter.
  int moverComputerLevel = -1;

  // ---- the sweep's starts ----
  // The fighter's own timers start the move (a borrowed form's timer running out on the first
  // frame): no slot is pressed, and the move need not be in a slot.
  bool selfStarted = false;
  // The mover's action runs without the battle's fighter list, as the versus battle's own pass
  // calls it.
  bool noCharaList = false;
};

struct ShotRecord {
  float time;
  uint8_t type;
  CVector3 position;
  bool hasDirection;
  CVector3 direction;
  float power;
  bool hasTarget;
};
struct EffectRecord {
  float time;
  int16_t id;
  uint8_t slot;
  int keep, autoRemove;
  uint8_t positionSelector, rotationSelector;
  CVector3 position;
  float startTime;
  CVector3 rotation;  // what the effect faces (pitch, yaw, roll); zero when none was given
};
struct Event {
  float time;
  // "phase", "voice", "sound", "remove", "weapon", "hit", "link", "counter", ...; the echoes
  // "trigger" (a = serial), "form" (a = fighter, b = definition), "unitorder" (a = unit,
  // b = order; point = the unit's position, vector = the order point, none: hasVector false),
  // "summon" (a = definition, b = slot; point = where) and "releasesummons".
  std::string what;
  int a = 0, b = 0;
  float value = 0.0f;
  CVector3 point = CVector3(), vector = CVector3();
  bool hasVector = false;
};

struct Trace {
  std::vector<ShotRecord> shots;
  std::vector<EffectRecord> effects;
  std::vector<Event> events;
  bool ended = false;
  float seconds = 0.0f;
  int frames = 0;
  std::vector<std::string> broken;  // invariants broken after the run
  int Count(const std::string& what, int a = -1) const;
  int EffectCount(int16_t id) const;
  int ShotCount(uint8_t type) const;
  const Event* First(const std::string& what, int a = -1) const;
  std::string Text() const;
};

// ---- the world ----
// The size of the world's window, for a caller that draws (before StartWorld; 160 x 120).
void SetWindowSize(int width, int height);
// realShots: the real shot list instead of the recording spawner. missingEffects: effect
// slots left without a definition.
// dataSet: the whole sample data set is written into the scratch folder too, so that
// DataSetChara can load the roster's characters.
bool StartWorld(std::string* error, bool realShots = false, const std::set<uint16_t>& missingEffects = {},
                bool dataSet = false);
void StopWorld();
// The values GameRandom gives next; rand() when empty.
std::deque<int>& ScriptedRandom();
// Whether the echo senders report a host (they record either way).
void SetHosting(bool hosting);

// Velisse's definition: the sample figure with moves 0-2 in the normal slots (charged at
// 1 per second, move 2 in guard variant 2) and moves 3 and 4 in the super slots.
const CCharaData* VelisseDefinition();
const CCharaData* DummyDefinition();
// Chara-table entry `entry` of the data set (its definition file and its resources from the
// chara pack); null with a reason when it does not load. Kept until StopWorld.
const CCharaData* DataSetChara(int entry, std::string* error);
// The same entry built alone, as the data set's writer builds it, from loose files: no need to
// write the whole data set first. Kept until StopWorld.
const CCharaData* RosterChara(int entry, std::string* error);
// The game's own chara table read from the data set (StartWorld with dataSet), and entry
// `entry` in it with its companions' resources loaded by the game's loader, so that the form
// changes of the moves find their definitions. Null with a reason when it does not load.
const CCharaData* DataSetTableChara(int entry, std::string* error);

// The fighters of the next run, made fresh by Setup: the mover facing -z at the origin and the
// dummy `distance` ahead (a computer fighter when options.computerLevel is 0-4).
struct Fighters {
  CChara* mover = nullptr;
  CChara* dummy = nullptr;
};
Fighters Setup(const CCharaData* mover, const RunOptions& options);
// Frees the fighters, the effects, the sounds and the shots of the last run.
void Teardown();
// Runs the move on the fighters Setup made; the trace of the run.
Trace Run(const RunOptions& options);
// Setup, Run, Teardown.
Trace RunMove(const CCharaData* mover, const RunOptions& options);

// Echoes and notes go into `t` from now on (null stops); Run does this itself.
void RecordInto(Trace* t);
// One frame of `ms` on the clock, with the effects (and real shots) advanced.
void Frame(uint32_t ms);
// The invariants of a fighter after a move: not in states 13-15, move slots empty, no held
// loop, opaque, no darkening, no event camera, no grab link, no summon. Appends what is broken.
void CheckAfterMove(const CChara* c, const char* who, std::vector<std::string>* broken);

// ---- hooks for the recording fakes ----
void NoteShot(const CVector3* position, const CVector3* direction, float power, uint8_t type, CChara* target);
void NoteEffect(const EffectRecord& e);
void NoteEvent(const char* what, int a, int b = 0, float value = 0.0f);
void NoteEvent(const Event& e);
float Now();
// The recording spawner's: called with a shot's serial when it is destroyed, and at teardown to
// free the shots still kept.
std::function<void(int16_t)>& ShotDestroyedHook();
std::function<void()>& ShotsClearHook();


// ---- the data set's chara table (the form-changing moves take their forms from it) ----
// Writes only the data set's roster into the world's folder, far quicker than the whole data
// set: every entry's definition file, the chara list, and the chara packs' files of `entries`.
bool WriteRoster(const std::vector<uint8_t>& entries, std::string* error);
// Reads the data set's chara list into the game's chara table (StartWorld with the data set or
// WriteRoster first) and loads the resources of `entries` with it, as a battle's load would; GetCharaData
// then gives those whole. The caller frees the table (FreeCharaTable) before StopWorld.
bool LoadCharaTable(const std::vector<uint8_t>& entries, std::string* error);
// One battle pass of a fighter as a run makes it (its motion, its action, its timers, its
// frame motion, its bones), for a test that drives the fighters itself after Setup.
void Pass(CChara* c, CChara** all, uint8_t count);

}  // namespace movelab
