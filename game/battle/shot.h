// Shots: every projectile, beam, blast, held object and placed object of a battle is a CShot
// in one doubly linked list between two sentinels, in creation order. A shot is made by
// SpawnShot from a row of the shot type table and ends through CShot::Destroy; its behaviour
// follows from its row and its id.
//
// What a caller must know:
// - The list, its sentinels and the GPU buffers that shot traces and the fighters' weapon
//   trails share are made once at start-up (InitShots) and freed at exit (ReleaseShots).
// - Every walk reads the next shot before it handles the current one, so a shot may destroy
//   itself; a shot created while the last one is handled is first reached in the next pass.
// - SpawnShot, CShot::Trigger and CShot::Destroy make and free CPU-side objects only (effect
//   instances, skin animation instances, heap arrays): a network client runs them on its
//   receive threads under the game-state lock, where no GL context is current.
// - A shot's serial names it to the network peers. The host numbers its shots 0..32766.
// - Shots keep raw pointers to fighters: a fighter that goes away mid-battle (a summon) calls
//   ForgetShotChara first.
// - Main thread otherwise; the walks take no lock of their own.
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "platform/gfx/gfx.h"

class CChara;
class CEffectInstance;
class CStage;
struct CameraRig;

// One row of the shot type table. A new shot copies its row; the update changes some members
// of the copy (timer, radius, speed, damage, model).
struct ShotTypeEntry {
  uint8_t Id;
  uint8_t Kind;           // 0-10, see the kinds below
  float Lifetime;         // seconds; in a shot's copy the count-down timer
  int16_t Damage;         // for placed objects (kind 10) their hit points
  float Knock;
  float TurnRate;         // homing: degrees per second
  float Speed;            // units per second; beams: the growth speed
  float RehitInterval;    // also the cooldown between stage hit effects
  uint8_t HitsPerTarget;
  float Radius;
  uint8_t HitType;        // 15: touches nothing through the common tests
  uint8_t GuardBreak;     // 8 wins among clashing beams
  int16_t HitEffect;      // -1 none
  uint16_t Model;         // mesh or texture slot; kinds 7 and 8: the skin animation instance
  uint32_t BlendMode;
  uint8_t Queued;
  uint8_t DestroyOnHit;
};

// Shot kinds.
enum : uint8_t {
  kShotMesh = 0,          // mesh projectile, straight mover
  kShotGlow = 1,          // billboard with trail, trail mover
  kShotBeam = 2,
  kShotEffect = 3,        // shown by its carried effects, straight mover
  kShotSpinner = 4,       // spinning mesh with trail
  kShotBlast = 5,
  kShotHeld = 6,
  kShotAnimated = 7,      // skin-mesh slot 0
  kShotCreature = 8,      // skin-mesh slot 1, nine hit spheres
  kShotMeshTrail = 9,
  kShotPlaced = 10,
};

// Trail parameters of the shots that draw a trail; copied whole into the trace members.
struct ShotTracePreset {
  uint32_t Count;
  float Interval;
  float Timer;
  float Scale;
  CVector3* Points;  // null in the table
  CVector3* Angles;  // null in the table
};

constexpr uint8_t kShotTypeCount = 115;
constexpr uint8_t kShotTracePresetCount = 9;
// Model of a kind 7 or 8 shot that got no animation instance: nothing to animate or free.
constexpr uint16_t kNoSkinInstance = 0xFFFF;

extern const ShotTypeEntry g_ShotTypeTable[kShotTypeCount];
extern const ShotTracePreset g_ShotTracePresets[kShotTracePresetCount];
// The trace preset row of a type, -1 for types without a trail.
int GetShotTracePresetIndex(uint8_t id);

class CShot {
 public:
  // Every member zero except Alpha (255).
  CShot();

  // ---- initialisation (shot_init.cpp) ----
  // Places, aims and types a fresh shot, runs the type's set-up and reports it to the peers.
  // Null (nothing made) for an id of 115 or more.
  CShot* InitFromType(const CVector3* position, const CVector3* direction, float power, uint8_t id,
                      CChara* owner, CChara* target, uint16_t serial);

  // ---- update (shot_update.cpp) ----
  // Once per battle pass; may destroy the shot.
  void Update();
  void MoveStraight();
  void MoveTrail();
  void MoveBeam();
  void UpdateBlast();
  // Kinds 7 and 8: the skinned model's timeline.
  void UpdateModel();
  // Releases a held or remote-controlled shot; the result matters for type 24 only.
  bool Trigger();
  // Keeps an attached beam on its owner; true for types 4, 15, 41, 93 with an owner.
  bool FollowOwner();
  // Turns Velocity toward the unit direction d by at most dt x rate degrees.
  void TurnToward(const CVector3& d, float rate, float dt);

  // ---- hits on fighters (shot_hit.cpp) ----
  // The main test of a battle pass: contact, guard, damage and reaction; true on contact.
  bool HitChara(CChara* chara);
  bool HitCharaBlast(CChara* chara);     // type 100; never its target
  bool HitCharaByEffect(CChara* chara);  // type 66, along its effect's particle trails
  bool HitCharaByModel(CChara* chara);   // type 73, its nine attach spheres
  bool HitCharaPlaced(CChara* chara);    // kind 10: push-out, wear-down by attacks
  // Contact only, no damage; with clip the shot's step ends at the contact.
  bool TestHitChara(CChara* chara, int clip);
  // Before the fighter moves: shots stop its motion like solid bodies; type 63 pulls.
  void ApplyToCharaMotion(CChara* chara);

  // ---- drawing (shot_draw.cpp) and HUD marks (shot_hud.cpp) ----
  void Draw();
  // The trail, from the draw queue's callback: rewrites the shared trace buffers.
  void DrawTrace();
  // Marks the side of the viewport a threatening shot comes from (distances and flags per
  // side: 0 left, 1 right, 2 top, 3 bottom).
  void AddThreat(const CameraRig* rig, CChara* chara, float* distances, uint8_t* flags);

  // ---- stage (shot_stage.cpp): the only place a shot moves ----
  // True when the shot touched the stage or ended there.
  bool HitStage(CStage* stage);
  bool HitStageBeam(CStage* stage);   // types 93 charged, 94, 95: through walls
  bool StageReaction(CStage* stage);  // periodic sparks, floor and arena-box ends

  // ---- clashes (shot_clash.cpp), impacts and destruction (shot_impact.cpp) ----
  // Bits: 1 contact, 2 this shot destroyed, 4 the other destroyed.
  int HitShot(CShot* other, bool host);
  bool TestHitShot(CShot* other, CVector3* contact);
  bool HitShotByModel(CShot* other, bool host);
  // Impact kinds: 0 expired, 1 hit a fighter, 2 guarded, 3 hit the stage, 4 hit a shot.
  void Impact(CChara* chara, const CVector3* point, uint8_t kind);
  // Removes the shot for good (deletes it).
  void Destroy();

  // ---- accessors and queries ----
  CVector3* GetVelocity() { return &Velocity; }
  ShotTypeEntry* GetTypeEntry() { return &Type; }
  uint8_t GetTypeId() const { return Type.Id; }
  float GetRadius() const { return Type.Radius; }
  CChara* GetTarget() const { return Target; }
  CShot* GetNext() const { return Next; }
  CShot* GetPrev() const { return Prev; }
  uint16_t GetSerial() const { return Serial; }
  void SetNext(CShot* next) { Next = next; }
  void SetPrev(CShot* prev) { Prev = prev; }
  // Ends a timed shot at its next update (the special moves end their shots this way).
  void ResetTimer() { Type.Lifetime = 0.0f; }
  bool IsApproaching(CChara* chara) const;

  // ---- members, in order ----
  CVector3 Position;
  CVector3 Velocity;  // unit direction; beams: direction x full length
  CVector3 Step;      // this pass's displacement; beams: Position to the tip
  uint8_t Alpha;
  uint8_t HitCount[33];   // per chara index; [32] holds type 60's voice
  float RehitTimer[33];   // per chara index; [32] the stage hit-effect cooldown
  ShotTypeEntry Type;
  uint8_t TraceCount;
  float TraceInterval;
  float TraceTimer;
  float TraceScale;
  CVector3* TracePoints;  // newest first; type 73: its nine attach points
  CVector3* TraceAngles;  // attached beams: the owner's last rotation; type 73: its aim point
  CShot* Next;
  CShot* Prev;
  CChara* Owner;
  CChara* Target;
  CEffectInstance* Effect[3];
  uint16_t Serial;
};

extern CShot* g_ShotListHead;
extern CShot* g_ShotListTail;
extern uint16_t g_NextShotSerial;

// A trace holds at most 20 rings of four vertices each.
constexpr uint32_t kShotTraceRings = 20;
constexpr uint32_t kShotTraceVertexBytes = 20;  // position, one texture coordinate pair
constexpr uint32_t kShotTraceVertexCount = 80;
constexpr uint32_t kShotTraceIndexCount = 456;
constexpr uint32_t kRibbonVertexBytes = 24;  // position, diffuse, one texture coordinate pair
constexpr uint32_t kRibbonVertexCount = 40;
constexpr uint32_t kRibbonIndexCount = 228;
constexpr uint32_t kShotTraceFvf = plat::gfx::kFvfXyz | plat::gfx::kFvfTex1;
constexpr uint32_t kRibbonFvf = plat::gfx::kFvfXyz | plat::gfx::kFvfDiffuse | plat::gfx::kFvfTex1;

// ---- the list (shot_init.cpp, shot_list.cpp) ----

// Creates and links the sentinels, creates and fills the four shared buffers and the ring
// diagonals. False at the first buffer that cannot be made or locked (nothing is left half
// made: what was created is released again).
bool InitShots();
// ClearShots, then the sentinels and the four buffers are gone (pointers null).
void ReleaseShots();
// Destroys every shot and restarts the serials; nothing without the sentinels.
void ClearShots();

// serial -1 takes the next local serial; any other value is a peer's and leaves the counter
// alone. Null for an id of 115 or more (nothing is made) or when the list does not exist.
CShot* SpawnShot(const CVector3* position, const CVector3* direction, float power, uint8_t id,
                 CChara* owner, CChara* target, int16_t serial);
// The first shot in list order with that serial; null when none or without the list.
CShot* FindShotBySerial(int16_t serial);
// The type id of a live shot; 255 for none.
uint8_t GetShotTypeOf(const CShot* shot);
CShot* FindIncomingShot(CChara* chara, float margin);
// Reach of a type for the computer player and the HUD; 0 for types without one.
float GetShotRange(uint8_t id);
// The types a guard can send back.
bool IsReflectableShotType(uint8_t id);
// Owner and Target of every shot naming the fighter become null (it is going away).
void ForgetShotChara(CChara* chara);

void UpdateShots();
void ApplyShotsToCharaMotion(CChara* chara);
bool TestShotsAgainstChara(CChara* chara);
bool TestOwnShotsAgainstChara(CChara* chara);
void TestShotsAgainstStage(CStage* stage);
// Pairwise clashes; only with host set do shots destroy each other.
void TestShotsAgainstShots(bool host);
// The walk of TestShotsAgainstShots over any pair function (same result bits as HitShot).
void WalkShotPairs(bool host, int (*pair)(CShot* a, CShot* b, bool host));
void DrawShots();
void DrawThreatArrows(const CameraRig* rig, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      CChara* chara, CChara** charas, uint8_t count, uint16_t clockMs);
void DrawShotRadarMarks(CChara* chara, float centreX, float centreY, float scale);

plat::gfx::VertexBuffer* GetShotTraceVertices();
plat::gfx::IndexBuffer* GetShotTraceIndices();
plat::gfx::VertexBuffer* GetRibbonVertices();
plat::gfx::IndexBuffer* GetRibbonIndices();
// Four unit vectors (cos a, sin a, 0) for a = 45, 225, 135, 315 degrees: the cross section of
// a trace ring.
const CVector3* GetShotDiagonals();

// ---- trails and HUD marks, as pure arithmetic ----
// One vertex of the trace strip: position and one texture coordinate pair (20 bytes).
struct ShotTraceVertex {
  float x, y, z;
  float u, v;
};
static_assert(sizeof(ShotTraceVertex) == kShotTraceVertexBytes, "the trace buffer's vertex");
// Writes the shot's rings, four vertices each (at most 20 rings), and returns the number of
// triangles the strip draws: 8 per pair of rings, 0 for a single ring.
uint32_t BuildShotTraceRings(const CShot* shot, ShotTraceVertex* out);
// Threat sides: 0 left, 1 right, 2 top, 3 bottom.
constexpr int kThreatSides = 4;
// The view-turned vector from the body point to a threat: x negated, normalised when asked,
// turned about Y by the camera's yaw (degrees).
CVector3 ThreatVector(const CVector3& source, const CVector3& body, float yaw, bool normalise);
// Marks the sides that v points to and keeps the smaller distance per side.
void MarkThreatSides(const CVector3& v, float distance, float* distances, uint8_t* flags);
// Top-left corner of side k's arrow inside the viewport.
void ThreatArrowPosition(int side, int32_t left, int32_t top, int32_t right, int32_t bottom, float* x, float* y);

// ---- helpers the shot code shares ----
// (pitch, yaw + 180, 0) of a direction, in degrees: how a carried effect faces along it.
CVector3 ShotEffectDirection(const CVector3& v);
// (-pitch, yaw, 0): a trace point's angles.
CVector3 ShotTraceAngles(const CVector3& v);
// A blast's radius at effect time t, and the screen shake it raises (0: none).
float GetBlastRadius(uint8_t id, float t, float* shake);
// The shot's age: its row's lifetime minus its remaining timer.
float GetShotAge(const CShot* shot);
// Every follow-up shot of an impact, an expiry or a trigger goes through here.
CShot* SpawnFollowUpShot(const CVector3* position, float power, uint8_t id, CChara* owner, CChara* target);
