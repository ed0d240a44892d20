// The fighter: CChara is one fighter of a battle, a copy of its character definition followed
// by its runtime status, animation state, links to other fighters and battle statistics.
// CPlayerChara adds the pad index of a human player. The only virtual function is the
// destructor (the battle scenes delete every kind of fighter through a CChara pointer); they
// call the kind's control function by the slot's kind.
//
// What a caller must know:
// - The definition part (the CCharaData base) is copied byte for byte from the chara table and
//   again at every form change. Its table pointers belong to the chara table record and are
//   never freed through a fighter.
// - Everything the fighter makes heard or seen is echoed to the network clients through the
//   Broadcast* senders, which do nothing offline and on clients, so offline play runs the same
//   code.
// - Main thread only, except that on a network host the receive threads touch fighters under
//   the game-state lock.
// - Records that travel (NetCharaState, NetCharaStatus) are byte arrays written and read field
//   by field; never cast them to a struct.
//
// Names used by the special-move and mode code for the members below:
//   moveSlot -> MoveSlotIndex            moveId -> MoveId            moveVariant -> MoveVariant
//   movePhase -> MovePhase               moveCounter -> MoveOnce
//   moveTimer -> MoveTimer2 (period clock)        movePhaseTimer -> MoveTimer (phase clock)
//   moveCharge -> MoveChargeTime (the charge level 0..1; MoveCharge is the stored charge's 10 s)
//   moveCharging -> MoveHeld             moveShots/moveShot -> HeldShots/HeldShots[0]
//   moveEffectSlots -> MoveEffect        grabPartner -> GrabPartner  target -> Target
//   nearOpponent -> NearOpponent         warpAngle -> DashAngle      formTimer -> FormTime
//   bodyLean / aim angle (status offset 16) -> Guard.Spin            eventCameraHold -> EventCamera.Time
//   eventCameraActive -> EventCamera.Active    darkeningAlpha -> EventCamera.DarkenAlpha
//   darkeningClock -> EventCamera.DarkenClock  shotTimer -> VolleyTimer
//   attackKnockKind -> AttackIndex (the melee code reads 11, 12 and 14 and up there)
//   attackHitType -> AttackHitType       attackSphereMask -> AttackSpheres
//   attackRehitDelay -> AttackRehitInterval    attackHitLimit -> AttackHitsPerTarget
//   attackHitMask -> AttackHitMask       powerUpLevel -> PowerUpLevel powerUpTime -> PowerUpTime
//   attackGuardParam -> AttackGuardBreak attackDamage -> AttackDamage attackKnock -> AttackKnock
//   heldSound, heldSoundVoice -> HeldSound, HeldSoundChannel (-1 / 255 = none)
//   heldPart -> HeldPart                 heldPartAnimation -> PartAnimation
//   the live guard record (guardKind, guardArc, guardRadius, guardOffset) -> Guard.Kind, Guard.Arc,
//   Guard.Radius, Guard.Offset; the definition's guard values -> GuardKind, GuardArc, GuardRadius,
//   GuardOffset                          motion, motionTime -> Animation, AnimTime
//   voice priority and voice time -> VoiceTime (one value serves both)
//   charaNumber -> PortraitIndex (the roster number)   portraitIndex -> SelectIndex
//   a captive's "capture effects" -> its GuardAnimEffect then GuardAnimEffect2 (opening, loop)
//   frameMotion -> FrameMotion           momentum -> Momentum        invincibleTime -> InvincibleTime
//   CheckAttackHit -> TestMeleeHit (which asks the victim's TestGuard)
//   DrawAllOverheadInfo -> DrawAllFloatingInfo
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "game/battle/camera_rig.h"
#include "game/fighter/chara_data.h"

class CChara;
class CEffectInstance;
class CShot;
class CSkinMesh;
class CStage;
struct NetCamera;
struct PlayerInput;
namespace plat {
namespace gfx {
struct Rect;
}
}  // namespace plat

// ---- network records ----------------------------------------------------------------------

// Carried inside the snapshot messages: MP, charge, position, pitch and yaw, target nibbles,
// animation and its time. Written and read byte by byte, little-endian.
struct NetCharaState {
  uint8_t bytes[28];
};
// Sent only when something that matters changed; the sender keeps the last one per fighter.
struct NetCharaStatus {
  uint8_t bytes[20];
};
static_assert(sizeof(NetCharaState) == 28, "the snapshot carries 28 bytes per fighter");
static_assert(sizeof(NetCharaStatus) == 20, "the status message is 20 bytes");

// ---- records ------------------------------------------------------------------------------

// A camera key of the intro flights, story cameras and move cameras.
struct CameraKey {
  float Distance;
  float Pitch;   // degrees
  float Yaw;     // degrees
  CVector3 Offset;  // look-at offset
  int32_t UpFollows;
  float Time;    // seconds
  // The vector is cleared; the scalars are the caller's to fill.
  CameraKey() : Offset() {}
  ~CameraKey() {}
};

// The runtime record of one remote unit (allocated zero-filled per battle and per form).
struct RemoteUnit {
  CVector3 Position;
  CVector3 MuzzlePoint;  // position + facing x 5
  CVector3 Rotation;     // pitch, yaw, roll in degrees
  CVector3 TargetPoint;  // a point to travel to, or an offset from the owner's aim point
  CVector3 HomePoint;
  CChara* TargetChara;
  float OrderTimer;      // seconds since the order
  uint8_t Order;
  CEffectInstance* Effect;  // the unit's glow, effect slot 26 + unit index
  int32_t Local;         // 1 when the order was given on this machine
};

// u32 counters zeroed at battle start; the result screens and the HUD read them.
struct BattleStats {
  uint32_t BattleTime;          // not counted by the fighter or shot code
  uint32_t KnockOuts;
  uint32_t PlacedShotsBroken;
  uint32_t MaxCombo;
  uint32_t Hits;
  uint32_t DamageTaken;         // counted on the victim
  uint32_t ReflectStreak;
  uint32_t BestReflectStreak;
  uint32_t Awakenings;
  uint32_t SlotUses[3];
  uint32_t SlotMoveScore[3];
  uint32_t SuperUses[2];
  uint32_t SuperMoveScore[2];
};
static_assert(sizeof(BattleStats) == 19 * 4, "the result screens read 19 words");

// The live guard shape.
struct GuardState {
  uint8_t Kind;          // from GuardKind
  float Arc;             // half-angle in degrees
  float Spin;            // turn of the shape; decays 180 degrees per second toward 0
  float Radius;
  CVector3 Offset;
  CVector3 Direction;    // (0, 0, -1) turned by the guard's yaw
  int16_t WallDurability;  // magic wall
  int16_t Effect;
};

// The fighter's own camera for moves and events, and the screen darkening that goes with it.
struct EventCamera {
  int32_t Active;
  CVector3 Eye;
  CVector3 Target;
  CVector3 Up;
  uint32_t DarkenClock;  // milliseconds
  float Time;
  uint8_t DarkenAlpha;   // 0..192
};

// Disabled-action flags (a set flag refuses the action).
enum : uint32_t {
  kDisableShots = 0x4,
  kDisableSteps = 0x8,
  kDisableBoostDash = 0x10,
  kDisableBanish = 0x20,
  kDisableAwakening = 0x40,
  kDisableCombo = 0x80,
  kDisableSpecialAttacks = 0x100,
  kDisableBurst = 0x200,
  kDisableGuard = 0x400,
  kDisableMagicCharge = 0x800,
  kDisableNormalSlot0 = 0x1000,  // << slot for slots 1 and 2
  kDisableSuperSlot0 = 0x8000,   // << slot for slot 1
  kDisableBehaviourFirst = 0x100000,  // computer-player behaviour selectors from here up
  kNoHitNoCollision = 0x200000,
};

// Effect slots of a fighter.
constexpr uint8_t kEffectSlotGuard = 0;
constexpr uint8_t kEffectSlotBind = 1;
constexpr uint8_t kEffectSlotAfterImage = 2;   // 2-4
constexpr uint8_t kEffectSlotMove = 5;         // 5-24
constexpr uint8_t kEffectSlotNone = 25;        // the instance is not kept
constexpr uint8_t kEffectSlotRemoteUnit = 26;  // 26 + unit index
constexpr uint8_t kNoSelector = 255;

// The runtime status block, zeroed at construction and by ResetForBattle.
struct CharaStatus {
  float Life;
  float Magic;
  uint8_t Awakened;
  float AwakeningGauge;
  float SlotGauge[3];
  float DamageTakenRate;
  float MagicRegenRate;
  float AwakeningGainRate;
  uint32_t DisabledActions;
  uint8_t Costume;
  uint8_t NoLimit;
  CVector3 Position;
  CVector3 Rotation;
  CVector3 AimVector;
  CVector3 AimRotation;
  CVector3 AnchorPoint;
  float AimAngle;
  CVector3 FrameMotion;
  CVector3 Momentum;
  float ActionAngle;
  float DashAngle;
  float VolleyTimer;
  int16_t VolleyShots;
  CVector3* BonePointPositions;
  float ChargeTime;
  uint8_t Attack;
  int16_t AttackDamage;
  float AttackKnock;
  float AttackHitStart;
  float AttackRecovery;
  float AttackHoldTime;
  uint8_t AttackSpheres;
  uint32_t AttackHitMask;
  uint8_t AttackHitCount[32];
  float RehitTimer[32];
  uint8_t AttackHitsPerTarget;
  float AttackRehitInterval;
  uint8_t AttackIndex;
  uint8_t AttackHitType;
  uint8_t AttackGuardBreak;
  int16_t AttackHitSound;
  int16_t AttackHitEffect;
  int16_t AttackStartEffect;
  int16_t AttackStartSound;
  uint8_t ComboCount;
  float ComboTimer;
  uint8_t AttackTrail;
  uint8_t ReactionKind;
  float RedLife;
  float KnockSpeed;
  int32_t OnGround;
  float HitCountTimer;
  uint32_t LightHits;
  uint32_t HeavyHits;
  CEffectInstance* BindEffect;
  GuardState Guard;
  CVector3 GuardPoint;
  CVector3 GuardRotation;
  CEffectInstance* GuardEffect;
  uint8_t MoveSlotIndex;
  uint8_t MoveId;
  uint8_t MoveVariant;
  uint8_t MovePhase;
  float MoveChargeTime;
  float MoveTimer2;
  uint8_t MoveOnce;
  float MoveTimer;
  uint8_t MoveHeld;
  uint8_t MoveCharged;
  float MoveCharge;
  uint8_t PrevMoveSlot;
  int32_t MoveHitPhase;
  CEffectInstance* MoveEffect[20];
  CShot* HeldShots[20];
  CChara* GrabPartner;
  CChara* Summon[2];
  float TrailTimer;
  CVector3* TrailBase;
  CVector3 TrailBasePoint;
  CVector3* TrailTip;
  CVector3 TrailTipPoint;
  RemoteUnit* RemoteUnits;
  uint8_t FaceTrack[3];
  float FaceTime;
  // Set by a story scene that poses the face itself (through choices 1, 2 and 5): while set,
  // the voice's face tracks are not sampled over its cells.
  uint8_t FaceFrozen;
  int16_t HeldSound;
  uint8_t HeldSoundChannel;
  int16_t VoiceSound;
  uint8_t VoiceChannel;
  float VoiceTime;
  uint8_t ActionState;
  uint8_t NextAction;
  float StateTimer;
  float InvincibleTime;
  float HitStop;
  float AuraTimer;
  float FormTime;
  float HudFlashTime;
  uint8_t Eliminated;
  uint8_t PowerUpLevel;
  float PowerUpTime;
  float PowerUpEffectTime;
  uint8_t ViewIndex;
  int32_t OnField;
  float Opacity;
  uint8_t VariantChoice[7];
  uint16_t HudClock;
  uint8_t HeldPart;
  CVector3 HeldPartPoint;
  CVector3 HeldPartRotation;
  CMatrix HeldPartMatrix;
  uint8_t PartAnimation;
  float PartAnimTime;
  float PartAnimPrevTime;
  int32_t* PartAnimInstances;
  struct EventCamera EventCamera;
  CEffectInstance* AfterImage[3];
  char ChatText[44];
  float ChatTime;
};

// ---- the fighter --------------------------------------------------------------------------

class CChara : public CCharaData {
 public:
  // ---- construction, battle reset, animation (construction and forms) ----
  CChara();
  virtual ~CChara() = default;
  void Destroy();
  void ResetForBattle(uint32_t charaBit, uint8_t team, uint8_t costume);
  void CreateAnimInstances();
  int ChangeAnimation(uint8_t animation, int atOnce, int force);
  void ChangeWeaponAnimation(uint8_t animation, int echo);
  void UpdateAnimation();
  void AdvanceAnimation(float speed);
  void UpdateBoneFrames();
  uint8_t ChangeWeapon(uint8_t index);
  void ChangeCharaData(const CCharaData* def, int broadcast, int keepAnimation);
  void MoveAndClampToStage(CChara** charas, uint8_t count, CStage* stage);

  // ---- names, chat, setters ----
  // Copies at most 43 characters and always terminates (the text may come off the network).
  // Returns the address after the source text's terminator, null for a null text.
  const char* SetChatText(const char* text);
  // Callers pass at most 16 characters; longer names are cut. Returns the address after the
  // source name's terminator.
  const char* SetPlayerName(const char* name);
  void SetPosition(const CVector3* position);
  void SetRotation(const CVector3* rotation);
  void SetTarget(CChara* target);
  void SetDisabledActions(uint32_t flags);
  void SetOnField(int onField);
  void SetOpacity(float opacity);
  bool TurnYawToward(const CVector3* direction, float rate);

  // ---- accessors and predicates ----
  CVector3* GetPosition() { return &Status.Position; }
  CVector3* GetRotation() { return &Status.Rotation; }
  CharaStatus* GetStatus() { return &Status; }
  BattleStats* GetBattleStats() { return &Stats; }
  void GetCenter(CVector3* out) const;
  // Hit sphere 1, or the centre when the definition has fewer spheres.
  void GetBodyPoint(CVector3* out) const;
  CVector3* GetHitSpheres() { return HitSpherePositions; }
  CVector3* GetPrevHitSpheres() { return PrevHitSpherePositions; }
  CVector3* GetHitSphere(uint8_t i);
  CChara* GetTarget() const { return Target; }
  uint8_t GetTeam() const { return Team; }
  uint32_t GetCharaBit() const { return CharaBit; }
  uint8_t GetCharaIndex() const;
  uint8_t GetBoostDashCost() const;
  float GetAnimationLength() const;
  struct EventCamera* GetEventCamera();
  bool IsOnField() const { return Status.OnField != 0; }
  bool IsFreeToAct() const;
  bool IsAnimationFinished();
  bool IsAnimationNearEnd(float margin) const;
  bool IsLoopingAnimation() const;
  bool IsNeutralState() const;
  bool IsHittable() const;
  bool CanUseSlot(uint8_t slot) const;
  bool IsBusy() const;
  bool IsTargetNear() const;
  bool IsAttackActive();
  bool IsTrailActive() const;
  bool IsGuarding() const;
  bool IsVulnerable() const;
  bool IsCatchMove() const;
  bool CanBurst() const;
  bool IsBoostDashing() const;

  // ---- status, gauges and timers ----
  void UpdateTimers();
  void UpdateStatus(int gauges);
  void SetBattleHandicap(uint8_t noLimit, uint8_t damageTakenLevel, uint8_t magicRegenLevel,
                         uint8_t awakeningGainLevel);
  void AddAwakening(float amount);

  // ---- damage and hit reactions ----
  int StartHitReaction(int16_t damage, float knock, const CVector3* direction, uint8_t hitType,
                       CChara* attacker, int interrupt);
  void ApplyDamage(int16_t damage, uint8_t hitType, CChara* attacker);
  int UpdateHitReaction(CameraRig* rig);
  bool CanBeHitBy(uint8_t hitType, int interrupt) const;
  uint8_t GetHitDirection(const CVector3* direction, uint8_t hitType) const;
  int StartBurst();

  // ---- melee contact and guard ----
  int ResolveContact(CChara* other);
  int TestMeleeHit(CChara* target);
  int TestGuard(const CVector3* start, const CVector3* motion, float radius, uint8_t level,
                int16_t effect, CChara* attacker, uint8_t shotType, int16_t damage,
                CVector3* contact);

  // ---- special-move framework ----
  int StartSpecialMove(uint8_t slot, int held, int fresh, int keepMomentum);
  int StartSuperMove(uint8_t slot);
  int UpdateSpecialMove(CChara** charas, uint8_t count);
  // While a slot of charge kind 4 is held and charged for 1 s: keeps the charge for 10 s for
  // the next start of the same slot (the control calls it on the store input). False when
  // nothing was stored.
  bool StoreMoveCharge();
  void SetEventCamera(const CVector3* eyeOffset, float pitch, float yaw, float lookAtHeight,
                      int rollWithFighter);
  bool FadeInDarkening();
  bool FadeOutDarkening();

  // ---- action-state machine ----
  int RunAction(CameraRig* rig, CChara** charas, uint8_t count);
  int UpdateStep();
  int UpdateBanishMove(CameraRig* rig);
  void CancelAction();
  void KnockOut();
  int RespawnAtRandomPoint(CStage* stage);
  int StartMatchEndPose(uint8_t winningTeam);

  // ---- human control (the pad-driven steps every fighter kind can take) ----
  void QueueFromPad(const PlayerInput* input, CameraRig* rig, CChara** charas, uint8_t count);
  int PadActions(const PlayerInput* input, CameraRig* rig);
  void MoveFromPad(const PlayerInput* input, CameraRig* rig);
  int PadTriggerRemoteShots(const PlayerInput* input);
  void UpdateLockOn(const PlayerInput* input, CameraRig* rig, CChara** charas, uint8_t count,
                    int duringMove);
  void SteerMoveFromPad(const PlayerInput* input, CameraRig* rig, CChara** charas, uint8_t count);
  void PadCatchMoveInput(const PlayerInput* input);

  // ---- network status ----
  int BuildNetUpdate(NetCharaState* state, NetCharaStatus* status, NetCamera* camera,
                     CameraRig* rig, CStage* stage);
  void ApplyNetStatus(const NetCharaStatus* status);
  void ApplyNetSnapshot(const NetCharaState* state, CChara** charas);

  // ---- action starts ----
  int StartShotVolley(int keepMomentum);
  int StartStep(float angle);
  int StartBoostDash(const CameraRig* rig, float angle);
  int StartBanishMove(float angle);
  int StartAttack(uint8_t attackIndex, int keepMomentum);
  bool RaiseMagicWall();
  bool CommandRemoteUnit(const CVector3* point, const CVector3* targetPoint, CChara* target,
                         uint8_t orderType, uint8_t unitIndex, int local);
  void ChargeMagic();
  void UpdateGuard(float tilt);

  // ---- action-state updates ----
  int UpdateShotVolley();
  void UpdateMovingShot();
  int UpdateBoostDash(const CameraRig* rig);
  void WarpBesideTarget(CChara* target);
  int UpdateAwakening();
  int UpdateAttack();
  void EndBindReaction();

  // ---- remote units and summons ----
  void UpdateWeaponAppearance(float t);
  void UpdateRemoteUnits();
  bool SpawnSummon(const CCharaData* def, const CVector3* position, uint8_t slot, int withEffect);
  void UpdateSummons();
  void ReleaseSummons(int freeEffects, int vanishEffect);

  // ---- drawing ----
  void Draw(const CVector3* viewPos, int nearFade, uint8_t shaderLevel);
  void DrawCulled(const CVector3* viewPos, uint8_t shaderLevel);
  void DrawWeaponTrail();
  void DrawWeaponTrailRibbon();
  void DrawHeldPart(CSkinMesh* bodyMesh, float viewDistance, int nearFade);
  void DrawSkinnedWithUnits(const CMatrix* world, CSkinMesh* mesh, int instance);
  void DrawShadow(CStage* stage);
  void DrawStageBoundary(CStage* stage);

  // ---- HUD and floating displays ----
  // The rig, not only its eye: the threat arrows turn by its yaw.
  void DrawHud(CStage* stage, const CameraRig* rig, const plat::gfx::Rect* viewport,
               CChara** others, uint8_t otherCount, float timeValue, int clockMode);
  void DrawStatusPanel(const plat::gfx::Rect* viewport, uint8_t row, CChara* viewer);
  void DrawFloatingInfo();
  void DrawChatBalloon();

  // ---- locomotion ----
  int UpdateMovement(const CameraRig* rig, float angle, int boost, int keepAnimation);

  // ---- cameras ----
  void UpdateChaseCamera(CameraRig* rig, CStage* stage);
  void SnapChaseCamera(CameraRig* rig, CStage* stage);
  void SetEventCameraOrbit(float distance, float pitchOffset, float angle,
                           const CVector3* lookOffset, int rollWithSubject, CChara* subject);
  void PlaceCameraAround(CameraRig* rig, float distance, float pitchOffset, float angle,
                         const CVector3* lookOffset, int rollWithSubject, CChara* subject);
  void UpdateRoundEndCamera();

  // ---- placement, aiming and turning ----
  void SelectNearOpponent(CChara** opponents, uint8_t count);
  bool StartGuard(const CameraRig* rig, int keepMomentum, float angle);
  bool StartChargedShot();
  bool BounceOffWall(const CVector3* normal);
  bool PlaceAtRandomPoint(CStage* stage);
  bool PlaceAtRandomPointNearCentre(CStage* stage);
  void UpdateAim();
  bool SteerChargedShot();
  bool TurnPitchToward(const CVector3* direction, float rate);
  void FaceTarget();
  void UpdateKnockbackSlide();
  bool UpdateGetUp();
  bool UpdateRespawnDrop();

  // ---- voices, sounds and effects ----
  uint8_t PlayVoice(uint8_t index);
  uint8_t PlaySound(uint16_t sound, const CVector3* position, int follow, int loop);
  void StopVoice();
  void StopVoiceSound(uint8_t index);
  void StopLoopSound();
  bool SpawnEffect(const CVector3* position, const CVector3* direction, int autoRemove,
                   int16_t effect, int keep, float startTime, uint8_t positionSelector,
                   uint8_t rotationSelector, uint8_t slot, int broadcast);
  bool RemoveEffect(uint8_t slot);
  void PlayAttackStartCues();
  bool EndPartAnimation();
  bool HasSlideFriction() const;

  // ---- collision ----
  void SweepAgainstStage(CStage* stage);
  bool ResolveStageContact(CStage* stage);
  bool TestStageMove(const CVector3* direction, CStage* stage);
  void CollideWithChara(CChara* other);
  bool PushOutOfGuard(CChara* other);

  // ---- computer player ----
  bool AiTriggerRemoteShots(CChara** opponents, uint8_t count);

  // ---- special moves: one method per move id, 0 while the move runs, 1 when done ----
  int SpecialMove00(); int SpecialMove01(); int SpecialMove02(); int SpecialMove03();
  int SpecialMove04(); int SpecialMove05(); int SpecialMove06(); int SpecialMove07();
  int SpecialMove08(); int SpecialMove09(); int SpecialMove10(); int SpecialMove11();
  int SpecialMove12(); int SpecialMove13(); int SpecialMove14(); int SpecialMove15();
  int SpecialMove16(); int SpecialMove17(); int SpecialMove18(); int SpecialMove19();
  int SpecialMove20(); int SpecialMove21(); int SpecialMove22(); int SpecialMove23();
  int SpecialMove24(); int SpecialMove25(); int SpecialMove26(); int SpecialMove27();
  int SpecialMove28(); int SpecialMove29(); int SpecialMove30(); int SpecialMove31();
  int SpecialMove32(); int SpecialMove33(); int SpecialMove34(); int SpecialMove35();
  int SpecialMove36(); int SpecialMove37();
  int SpecialMove38(CChara** charas, uint8_t count);  // the one move that sees every fighter
  int SpecialMove39(); int SpecialMove40(); int SpecialMove41(); int SpecialMove42();
  int SpecialMove43(); int SpecialMove44(); int SpecialMove45(); int SpecialMove46();
  int SpecialMove47(); int SpecialMove48(); int SpecialMove49(); int SpecialMove50();
  int SpecialMove51(); int SpecialMove52(); int SpecialMove53(); int SpecialMove54();
  int SpecialMove55(); int SpecialMove56(); int SpecialMove57(); int SpecialMove58();
  int SpecialMove59(); int SpecialMove60(); int SpecialMove61(); int SpecialMove62();
  int SpecialMove63(); int SpecialMove64(); int SpecialMove65(); int SpecialMove66();
  int SpecialMove67();

  // ---- members, in order after the definition part ----
  char PlayerName[17];
  CharaStatus Status;
  uint8_t Animation;
  float AnimTime;
  float AnimPrevTime;
  float SubAnimTime;
  float SubAnimPrevTime;
  int32_t AnimInstance;
  CChara* Target;        // for a summon: its owner
  CChara* NearOpponent;  // nearest opponent within 40 units
  CVector3* HitSpherePositions;
  CVector3* PrevHitSpherePositions;
  uint32_t CharaBit;
  uint8_t Team;
  BattleStats Stats;
};

class CPlayerChara : public CChara {
 public:
  CPlayerChara();
  void SetPadIndex(uint8_t index) { PadIndex = index; }
  uint8_t GetPadIndex() const { return PadIndex; }
  void ControlFromPad(const PlayerInput* input, CameraRig* rig, CChara** charas, uint8_t count);

  uint8_t PadIndex;
};

// The stage of the running battle, read back by the special moves' stage shake and the
// fighters' stage tests.
void SetCurrentStage(CStage* stage);
CStage* GetCurrentStage();

// Draw-queue callbacks and the floating displays of all fighters.
void DrawCharaCallback(CChara* chara);
void DrawWeaponTrailCallback(CChara* chara);
void DrawAllFloatingInfo(CChara** charas, uint8_t count);
void DrawIconRow(const plat::gfx::Rect* viewport, uint8_t count, const uint8_t* teams,
                 const uint8_t* stocks);
