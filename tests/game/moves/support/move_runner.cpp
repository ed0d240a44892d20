/*
 * Plays one fighter's move against a dummy outside a battle. The world is built in a scratch
 * folder, with placeholder effects and sounds and generated fighter definitions. StartWorld sets
 * up the window, graphics, sound, effects and the two definitions, and puts the clock under g.now.
 * Setup creates the mover and the dummy. Run steps frames until the move ends or time runs out:
 * each frame runs Frame, then the start or hold operation or the fighters' passes, then the melee
 * and scenario actions, then Observe. CheckAfterMove then inspects both fighters, and Teardown
 * frees them with their shots, effects and sounds. All shared state lives in the one World g,
 * which the network broadcast functions at the end also use: they write into the Trace that
 * g.trace points at and return g.hosting.
 */
#include "move_runner.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/graphics.h"
#include "game/battle/computer_chara.h"
#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/versus/net_senders.h"
#include "platform/audio/audio.h"
#include "platform/os/os.h"
#include "platform/os/window.h"
#include "services/sound.h"
#include "engine/pack.h"
#include "engine/texture_slots.h"
#include "game/settings/settings.h"
#include "game/shell/preload.h"
#include "game/shell/startup.h"
#include "game/shell/unity.h"
#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/dataset/roster_moves.h"
#include "tools/sampledata/unity_writer.h"
#include "tools/sampledata/efc_writer.h"
#include "tools/sampledata/png_writer.h"
#include "tools/sampledata/sample_fighter.h"
#include "tools/sampledata/wav_writer.h"

namespace movelab {

namespace {

// Sound ids 10 to 79 each load the same tone in StartWorld, and the effect table is sized for ids
// 0 to 368.
constexpr uint16_t kFirstSound = 10, kLastSound = 79;
constexpr uint16_t kEffectCount = 369;

// The runner's single shared state, read by every function here and by the broadcast functions
// outside the namespace.
struct World {
  bool started = false;
  bool realShots = false;
  bool hosting = true;
  bool computer = false;  // the opponent is a computer fighter
  // Milliseconds the clock override reports; Frame adds each frame's length, so engine timing
  // follows the run's frames rather than the wall clock.
  uint32_t now = 10000;
  // Game seconds since the last Setup; every event, shot and effect record is stamped with it.
  float seconds = 0.0f;
  std::string dir, oldDir;
  // Next free skin-mesh, mesh and sound slots. Each load gets them by pointer and moves them on,
  // so later fighters take fresh slots instead of the earlier ones.
  uint16_t skinSlot = 2, meshSlot = 124, soundSlot = 136;
  // Read by StartWorld when it creates the window, so SetWindowSize must come before it.
  int width = 160, height = 120;
  bool drawn = false;  // the drawing lab: effects get a picture to show
  CCharaData* velisse = nullptr;
  CCharaData* dummy = nullptr;
  // Definitions from DataSetChara and RosterChara; the runner owns them and StopWorld unloads and
  // deletes each.
  std::vector<CCharaData*> dataSetCharas;
  bool charaTable = false;  // the game's chara table was read
  Fighters fighters;
  // Where the Note functions write; null outside Run and RecordInto, and then every record is
  // dropped.
  Trace* trace = nullptr;
};
World g;

// Game paths use backslashes; they become forward slashes so the folders are created on disk,
// relative to the scratch folder StartWorld has made current. An existing file is truncated.
void WriteGameFile(const std::string& gamePath, const std::string& bytes) {
  std::string p = gamePath;
  for (char& c : p)
    if (c == '\\') c = '/';
  std::filesystem::path fp(p);
  if (fp.has_parent_path()) std::filesystem::create_directories(fp.parent_path());
  std::ofstream(fp, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// Generates a sample fighter, writes all its files, then loads the definition and its resources
// with the shared slot counters. On any failure the half-loaded definition is freed and nullptr
// returned; otherwise the caller owns it.
CCharaData* LoadDefinition(const sampledata::SampleFighterOptions& options, const char* file) {
  sampledata::SampleFighter f = sampledata::MakeSampleFighter(options);
  for (auto& [path, bytes] : sampledata::SampleFighterFiles(f, file)) WriteGameFile(path, bytes);
  auto* def = new CCharaData;
  if (!def->LoadFromFile(file, 0) || !def->LoadResources(nullptr, &g.skinSlot, &g.meshSlot, &g.soundSlot, 0)) {
    def->Unload();
    delete def;
    return nullptr;
  }
  return def;
}

// Every slot gets charge rate 1, reach 40 and durability 100; only id, charge kind and variant
// differ.
void SetSlot(MoveSlot& slot, uint8_t id, uint8_t kind, uint8_t variant) {
  slot.MoveId = id;
  slot.ChargeKind = kind;
  slot.Variant = variant;
  slot.ChargeRate = 1.0f;
  slot.Reach = 40.0f;
  slot.Durability = 100;
}

// The fighter's CCharaData part takes the definition by assignment, so slot edits made later on
// the fighter leave the definition alone. The fighter's bit is 1 << index, and any level of 0 or
// more makes a computer fighter with that level.
CChara* NewFighter(const CCharaData* def, uint8_t index, uint8_t team, int computerLevel = -1) {
  CChara* c = computerLevel >= 0 ? new CComputerChara : new CChara;
  static_cast<CCharaData&>(*c) = *def;
  c->ResetForBattle(1u << index, team, 0);
  c->SetOnField(1);
  c->CreateAnimInstances();
  c->ChangeAnimation(c->Motion[0], 1, 1);
  c->Status.Life = float(c->MaxLife);
  if (computerLevel >= 0) {
    auto* ai = static_cast<CComputerChara*>(c);
    ai->SetLevelAndHandicap(uint32_t(computerLevel), 0, 5, 1, 1);
    ai->ChooseProfile();
  }
  return c;
}

// A fighter still holding a charge counts as in its move, so Run does not end a run during the
// hold.
bool InMove(const CChara* c) {
  const uint8_t s = c->Status.ActionState;
  return s == 13 || s == 14 || c->Status.MoveHeld;
}

// Where the move's slot is: normal slots 0-2 then super slots 0-1 (3-4); -1 when none holds it.
int SlotOf(const CChara* c, uint8_t id) {
  // Normal slots are searched first, so an id held in both kinds is found as normal. With three
  // normal slots, super slot 1 gives 4.
  for (int i = 0; i < kNormalSlotCount; ++i)
    if (c->NormalSlot[i].MoveId == id) return i;
  for (int i = 0; i < kSuperSlotCount; ++i)
    if (c->SuperSlot[i].MoveId == id) return kNormalSlotCount + i;
  return -1;
}

// The motion entry a victim plays when caught by a shot of this type; -1 means the type does not
// capture, and Run then skips the capture.
int CaptureEntry(uint8_t type) {
  switch (type) {
    case 6: case 21: case 27: case 67: return 40;
    case 33: case 45: case 89: return 0;
    case 57: return 42;
    default: return -1;
  }
}

// What a capturing shot does when it reaches its victim.
void Capture(CChara* owner, CChara* victim, uint8_t type) {
  // The shot is taken out of the owner's held slot before anything else and destroyed only after
  // the link is made; a null shot is allowed.
  CShot* shot = owner->Status.HeldShots[0];
  owner->Status.HeldShots[0] = nullptr;
  victim->EndBindReaction();
  victim->CancelAction();
  owner->Status.GrabPartner = victim;
  // The victim is put in action state 15, which Act skips, so its own action does not run while it
  // is held.
  victim->Status.ActionState = 15;
  victim->Status.GrabPartner = owner;
  victim->ChangeAnimation(victim->Motion[CaptureEntry(type)], 0, 0);
  owner->SetTarget(victim);
  victim->SetTarget(owner);
  if (shot) shot->Destroy();
}

// The battle's melee pass: each fighter's armed spheres against the other. In the captured
// scenario, once a run, a grab the mover arms reaches the dummy at once, or a catching guard
// catches a blow the dummy throws into it, as contact would do in a battle.
void Melee(CChara* m, CChara* d, bool captured, bool* caught) {
  // Both directions are tested every frame before any forced contact below.
  m->TestMeleeHit(d);
  d->TestMeleeHit(m);
  CharaStatus& s = m->Status;
  // Forced contact happens at most once a run, through caught, and never when either fighter
  // already has a grab link.
  if (!captured || *caught || s.GrabPartner || d->Status.GrabPartner) return;
  // An armed hit of type 15 goes straight into the dummy's hit reaction with the attack's own
  // damage and knock. Caught is set if the reaction takes it or a link has formed.
  if (m->IsAttackActive() && s.AttackHitType == 15) {
    const CVector3 toward = (d->Status.Position - s.Position).Normalized();
    *caught = d->StartHitReaction(s.AttackDamage, s.AttackKnock, &toward, 15, m, 0) != 0 || s.GrabPartner;
  } else if (s.ActionState == 13 && s.Guard.Kind >= 5 && s.Guard.Kind <= 7) {
    CMatrix turn;
    turn.SetRotationXYf(s.Guard.Spin, s.Rotation.y);
    CVector3 offset = s.Guard.Offset.Transform(turn);
    offset.y = s.Guard.Offset.y;
    const CVector3 centre = s.Position + offset;
    const CVector3 still;
    m->TestGuard(&centre, &still, 0.0f, 0, 14, d, 255, 0, nullptr);
    *caught = s.GrabPartner != nullptr;
  }
}

// One battle pass of a fighter as the runner sees it: its action, its timers, its motion.
void Act(CChara* c, CChara** all, uint8_t n) {
  // Order matters: motion first, then the action unless idle (0) or held (15), then timers, then
  // the frame's motion applied once and cleared, and bone frames last so the melee pass sees the
  // new position.
  c->UpdateAnimation();
  if (c->Status.ActionState != 0 && c->Status.ActionState != 15) {
    c->Status.NextAction = 0;
    // When the action reports done and has returned to state 0, motion 0 is restarted.
    if (c->RunAction(nullptr, all, n) && c->Status.ActionState == 0) c->ChangeAnimation(c->Motion[0], 0, 0);
  }
  c->UpdateTimers();
  c->Status.Position += c->Status.FrameMotion;
  c->Status.FrameMotion = CVector3();
  c->UpdateBoneFrames();
}

// Last seen values; phase 255 makes the first in-move phase always noted, even 0.
struct Watch {
  uint8_t phase = 255;
  CChara* link = nullptr;
  float life[2] = {0, 0};
  uint32_t score[5] = {0, 0, 0, 0, 0};
};

// Records only changes. A phase is noted only while in the move, a link as 1 or 0, a hit as the
// life lost plus the new life, and a counter as slot 0-4 plus its new score.
void Observe(Watch& w) {
  CChara* m = g.fighters.mover;
  CChara* d = g.fighters.dummy;
  if (InMove(m) && m->Status.MovePhase != w.phase) {
    w.phase = m->Status.MovePhase;
    NoteEvent("phase", w.phase);
  }
  if (m->Status.GrabPartner != w.link) {
    w.link = m->Status.GrabPartner;
    NoteEvent("link", w.link ? 1 : 0);
  }
  CChara* both[2] = {m, d};
  for (int i = 0; i < 2; ++i) {
    float life = both[i]->Status.Life;
    // The loss is an integer difference of truncated lives: 100.0 to 87.5 records 100 - 87 = 13.
    if (life != w.life[i]) NoteEvent("hit", i, int(w.life[i]) - int(life), life);
    w.life[i] = life;
  }
  const BattleStats* st = m->GetBattleStats();
  const uint32_t scores[5] = {st->SlotMoveScore[0], st->SlotMoveScore[1], st->SlotMoveScore[2],
                              st->SuperMoveScore[0], st->SuperMoveScore[1]};
  for (int i = 0; i < 5; ++i) {
    if (scores[i] != w.score[i]) NoteEvent("counter", i, int(scores[i]));
    w.score[i] = scores[i];
  }
}

}  // namespace

// Must come before StartWorld, which reads both the size and the drawn flag.
void SetWindowSize(int width, int height) {
  g.width = width;
  g.height = height;
  // Only the drawing lab sizes the window.
  g.drawn = true;
}

const char* ScenarioName(Scenario s) {
  switch (s) {
    case Scenario::kNone: return "none";
    case Scenario::kTarget: return "target";
    case Scenario::kCaptured: return "captured";
    case Scenario::kCancelled: return "cancelled";
  }
  return "?";
}

// Values GameRandom hands out in order before it falls back to rand().
std::deque<int>& ScriptedRandom() {
  static std::deque<int> values;
  return values;
}

// The value every broadcast function returns.
void SetHosting(bool hosting) { g.hosting = hosting; }

float Now() { return g.seconds; }

void RecordInto(Trace* t) { g.trace = t; }

// Empty unless a test sets it; BroadcastDestroyShot calls it with the shot's serial.
std::function<void(int16_t)>& ShotDestroyedHook() {
  static std::function<void(int16_t)> hook;
  return hook;
}

// Empty unless set; Teardown calls it after clearing the shot list.
std::function<void()>& ShotsClearHook() {
  static std::function<void()> hook;
  return hook;
}

// A null position or direction leaves the record's zeroed field, and hasDirection tells which
// applies.
void NoteShot(const CVector3* position, const CVector3* direction, float power, uint8_t type, CChara* target) {
  if (!g.trace) return;
  ShotRecord r{};
  r.time = g.seconds;
  r.type = type;
  if (position) r.position = *position;
  r.hasDirection = direction != nullptr;
  if (direction) r.direction = *direction;
  r.power = power;
  r.hasTarget = target != nullptr;
  g.trace->shots.push_back(r);
}

void NoteEffect(const EffectRecord& e) {
  if (g.trace) g.trace->effects.push_back(e);
}

void NoteEvent(const char* what, int a, int b, float value) {
  if (g.trace) g.trace->events.push_back(Event{g.seconds, what, a, b, value});
}
void NoteEvent(const Event& e) {
  if (g.trace) g.trace->events.push_back(e);
}

// A negative a matches any a, so Count("counter") counts all five slots.
int Trace::Count(const std::string& what, int a) const {
  int n = 0;
  for (const Event& e : events)
    if (e.what == what && (a < 0 || e.a == a)) ++n;
  return n;
}

int Trace::EffectCount(int16_t id) const {
  int n = 0;
  for (const EffectRecord& e : effects) n += e.id == id ? 1 : 0;
  return n;
}

int Trace::ShotCount(uint8_t type) const {
  int n = 0;
  for (const ShotRecord& s : shots) n += s.type == type ? 1 : 0;
  return n;
}

const Event* Trace::First(const std::string& what, int a) const {
  for (const Event& e : events)
    if (e.what == what && (a < 0 || e.a == a)) return &e;
  return nullptr;
}

// Events, shots and effects are merged and stable-sorted by time, so records with equal times keep
// the order events, shots, effects. A summary line and each broken check follow.
std::string Trace::Text() const {
  std::string out;
  char line[256];
  std::vector<std::pair<float, std::string>> rows;
  for (const Event& e : events) {
    // For a counter, a below 3 names normal slot a, otherwise super slot a - 3: a = 4 prints
    // "super 1".
    if (e.what == "hit")
      std::snprintf(line, sizeof line, "hit       %s takes %d, life %.1f", e.a == 0 ? "mover" : "dummy", e.b, double(e.value));
    else if (e.what == "counter")
      std::snprintf(line, sizeof line, "counter   %s %d = %d", e.a < 3 ? "normal" : "super", e.a < 3 ? e.a : e.a - 3, e.b);
    else if (e.what == "unitorder")
      std::snprintf(line, sizeof line, "unitorder unit %d order %d at (%.1f %.1f %.1f) to (%.1f %.1f %.1f)%s", e.a, e.b,
                    double(e.point.x), double(e.point.y), double(e.point.z), double(e.vector.x),
                    double(e.vector.y), double(e.vector.z), e.hasVector ? "" : " none");
    else
      std::snprintf(line, sizeof line, "%-9s %d %d", e.what.c_str(), e.a, e.b);
    rows.emplace_back(e.time, line);
  }
  for (const ShotRecord& s : shots) {
    std::snprintf(line, sizeof line, "shot      type %d at (%.1f %.1f %.1f) dir (%.2f %.2f %.2f)%s power %.2f%s", s.type,
                  double(s.position.x), double(s.position.y), double(s.position.z), double(s.direction.x),
                  double(s.direction.y), double(s.direction.z), s.hasDirection ? "" : " none", double(s.power),
                  s.hasTarget ? " at target" : "");
    rows.emplace_back(s.time, line);
  }
  for (const EffectRecord& e : effects) {
    // An effect with no slot shows its auto-remove and looping flags; a slotted one shows the
    // slot.
    if (e.slot == kEffectSlotNone || e.slot == 255)
      std::snprintf(line, sizeof line, "effect    %d%s%s sel %d/%d", e.id, e.autoRemove ? " auto" : "",
                    e.keep ? " looping" : "", e.positionSelector, e.rotationSelector);
    else
      std::snprintf(line, sizeof line, "effect    %d in slot %d%s sel %d/%d", e.id, e.slot, e.keep ? " looping" : "",
                    e.positionSelector, e.rotationSelector);
    rows.emplace_back(e.time, line);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [t, text] : rows) {
    std::snprintf(line, sizeof line, "%8.3f  ", double(t));
    out += line + text + "\n";
  }
  std::snprintf(line, sizeof line, "%s after %.3f s (%d frames)\n", ended ? "ended" : "STILL RUNNING", double(seconds),
                frames);
  out += line;
  for (const std::string& b : broken) out += "broken: " + b + "\n";
  return out;
}

// Steps run in order and each failure returns at once with a message. started is set only at the
// very end, so StopWorld does nothing after a failed start.
bool StartWorld(std::string* error, bool realShots, const std::set<uint16_t>& missingEffects, bool dataSet) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  // mkdtemp replaces the X's in place to make a new folder.
  char tmpl[] = "/tmp/vorn_moves_XXXXXX";
  if (!mkdtemp(tmpl)) return fail("no scratch folder");
  g.dir = tmpl;
  g.oldDir = std::filesystem::current_path();
  g.realShots = realShots;
  // SDL's offscreen video driver, so no display is needed.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // Message boxes are swallowed so a failing load cannot wait for a click.
  plat::SetMessageBoxHook([](const char*, const char*) {});
  if (!g_App.CreateMainWindow(nullptr, "move runner", g.width, g.height, 101, plat::DefaultWindowProc))
    return fail("no window");
  // From here on every relative game path lands in the scratch folder.
  std::filesystem::current_path(g.dir);
  if (dataSet && !sampledata::WriteDataSet(g.dir, error)) return false;
  if (!InitGraphics(&g_App, 0, 0, 0)) return fail("no graphics");
  plat::UseMemorySoundOutput(true);
  if (!InitSound(nullptr, false, 200)) return fail("no sound");
  if (!InitEffects()) return fail("no effects");
  // The table is sized before ids 0 to 368 are loaded into it.
  ResizeEffectTable(kEffectCount);

  // One element showing white.png for kEffectSeconds, with a single keyframe at time 0.
  EfcSource efc;
  efc.elements.push_back(MakeEfcElement("white.png", 0.0f, kEffectSeconds));
  efc.elements[0].keyframes = {MakeEfcKeyframe(0.0f)};
  if (g.drawn) {
    // A soft amber disc a few units wide, so a drawn move shows where each of its effects is;
    // the tests need no picture and resolve none.
    constexpr int kSide = 32;
    std::vector<uint32_t> disc(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        // Each pixel centre maps to -1..1, and alpha is 200 × (1 - r²): near 200 at the centre, 0
        // at the edge and corners. Alpha goes in the top byte over the fixed colour in the low
        // three.
        const float dx = (x + 0.5f) / kSide * 2 - 1, dy = (y + 0.5f) / kSide * 2 - 1;
        const float a = std::clamp(1.0f - (dx * dx + dy * dy), 0.0f, 1.0f);
        disc[size_t(y) * kSide + x] = uint32_t(a * 200) << 24 | 0xFFB040u;
      }
    WriteGameFile("white.png", sampledata::EncodePng(kSide, kSide, disc.data()));
    // A slot far above those the fighters' own pictures take.
    if (!LoadTextureFromFile("white.png", 900))
      return fail("effect picture not loaded");
    efc.elements[0].keyframes[0].scale = CVector3(1.5f, 1.5f, 1.5f);
  }
  WriteGameFile("Effect\\move.efc", WriteEfc(efc));
  // Every id loads the same file; ids in missingEffects stay unloaded.
  for (uint16_t id = 0; id < kEffectCount; ++id)
    if (!missingEffects.count(id) && !LoadEffectFromFile("Effect\\move.efc", id, g.drawn, ""))
      return fail("effect not loaded");

  sampledata::WavSpec wav;
  wav.channels = 1;
  wav.rate = 22050;
  WriteGameFile("Sound\\tone.wav",
                sampledata::WriteWav(wav, sampledata::Pcm16Bytes(sampledata::ToneSamples(4410, 1, 22050, 440, 4000))));
  // Every sound id from 10 to 79 loads the same tone file.
  for (uint16_t s = kFirstSound; s <= kLastSound; ++s)
    if (!LoadSound("Sound\\tone.wav", 0, s, 4)) return fail("sound not loaded");

  // The move tests place their dummies for figures two units tall.
  sampledata::SampleFighterOptions v;
  v.scale = 1.0f;
  v.name = "Velisse";
  v.bodyMeshFile = "Chara\\Velisse\\Body.x";
  v.partPrefix = "Chara\\Velisse\\Weapon";
  v.soundPrefix = "Chara\\Velisse\\Voice";
  v.weaponParts = 3;
  v.voiceCount = 42;
  g.velisse = LoadDefinition(v, "Data\\Chara\\Velisse.chr");
  if (!g.velisse) return fail("Velisse not loaded");
  // Normal slots hold moves 0 to 2 with charge kind 1 (the third with variant 2); super slots hold
  // 3 and 4 with kind 0.
  SetSlot(g.velisse->NormalSlot[0], 0, 1, 0);
  SetSlot(g.velisse->NormalSlot[1], 1, 1, 0);
  SetSlot(g.velisse->NormalSlot[2], 2, 1, 2);
  SetSlot(g.velisse->SuperSlot[0], 3, 0, 0);
  SetSlot(g.velisse->SuperSlot[1], 4, 0, 0);
  sampledata::SampleFighterOptions d;
  d.scale = 1.0f;
  d.name = "Dummy";
  d.bodyMeshFile = "Chara\\Dummy\\Body.x";
  d.partPrefix = "Chara\\Dummy\\Weapon";
  d.soundPrefix = "Chara\\Dummy\\Voice";
  d.guardKind = 2;
  g.dummy = LoadDefinition(d, "Data\\Chara\\Dummy.chr");
  if (!g.dummy) return fail("dummy not loaded");

  // Without real shots the shot list is never started, and Frame, Teardown and StopWorld skip it
  // too.
  if (realShots && !InitShots()) return fail("no shot list");
  if (g.drawn && dataSet) {
    // The drawn lab shows the data set's own shot models and pictures; effects stay the
    // placeholders above, so a drawn run keeps the timing of the tests' runs.
    // The low fixed slots hold the beams' meshes, the first shots' pictures, the traces and
    // the two skinned creatures that some shots are.
    if (!OpenPackFiles()) return fail("the data set's packs did not open");
    // Only picture rows of both tables are loaded (textures, meshes, skinned meshes, attach
    // points); all other rows are skipped.
    const std::pair<const PreloadRow*, size_t> tables[] = {{kPreloadTable, kPreloadTableSize},
                                                           {kFixedLoadTable, kFixedLoadTableSize}};
    for (const auto& [rows, count] : tables)
      for (size_t i = 0; i < count; ++i) {
        const PreloadRow& row = rows[i];
        const bool picture = row.kind == kPreloadTexture || row.kind == kPreloadMesh ||
                             row.kind == kPreloadSkinMesh || row.kind == kPreloadAttachPoints;
        if (picture && !LoadPreloadRow(row, GetPackFiles()))
          return fail("a shot model or picture of the data set did not load");
      }
  }
  // The frame timer reads g.now from here on; one wait runs before any Frame.
  plat::SetClockOverride([] { return g.now; });
  g_App.StartFrameTimer(0);
  g_App.WaitNextFrame();
  g.started = true;
  return true;
}

// Undoes StartWorld in reverse: fighters and shots, loaded definitions, the chara table, the two
// own definitions, the subsystems and window, the hooks, then back to the old folder. The scratch
// folder is then removed, with errors ignored.
void StopWorld() {
  if (!g.started) return;
  Teardown();
  if (g.realShots) ReleaseShots();
  for (CCharaData* def : g.dataSetCharas) {
    def->Unload();
    delete def;
  }
  g.dataSetCharas.clear();
  if (g.charaTable) FreeCharaTable();
  g.charaTable = false;
  for (CCharaData** def : {&g.velisse, &g.dummy}) {
    if (*def) {
      (*def)->Unload();
      delete *def;
      *def = nullptr;
    }
  }
  ShutdownEffects();
  ShutdownSound();
  ShutdownGraphics();
  plat::DestroyMainWindow();
  plat::SetClockOverride(nullptr);
  plat::SetMessageBoxHook(nullptr);
  plat::UseMemorySoundOutput(false);
  std::filesystem::current_path(g.oldDir);
  std::error_code ec;
  std::filesystem::remove_all(g.dir, ec);
  g.started = false;
}

const CCharaData* VelisseDefinition() { return g.velisse; }

// Reads the entry from its chara pack, so it fails unless the data set was written. The range
// check comes before the pack is opened, and a loaded definition is kept for StopWorld.
const CCharaData* DataSetChara(int entry, std::string* error) {
  char path[64];
  std::snprintf(path, sizeof path, "Data\\Chara\\Chara%02d.dat", entry);
  CPackFile pack;
  if (entry < 0 || entry > 255 || !pack.Open(kPackFileNames[GetCharaPackId(uint8_t(entry))])) {
    if (error) *error = "the chara pack did not open (start the world with the data set)";
    return nullptr;
  }
  auto* def = new CCharaData;
  if (!def->LoadFromFile(path, uint8_t(entry)) ||
      !def->LoadResources(&pack, &g.skinSlot, &g.meshSlot, &g.soundSlot, 0)) {
    def->Unload();
    delete def;
    if (error) *error = std::string(path) + " did not load";
    return nullptr;
  }
  g.dataSetCharas.push_back(def);
  return def;
}
const CCharaData* DummyDefinition() { return g.dummy; }

// Writes the roster fighter's files loose on disk, along with the pictures of its variant list 5,
// then loads without a pack.
const CCharaData* RosterChara(int entry, std::string* error) {
  if (entry < 0 || entry >= sampledata::kRosterEntryCount) {
    if (error) *error = "no such roster entry";
    return nullptr;
  }
  char path[64];
  std::snprintf(path, sizeof path, "Data\\Chara\\Chara%02d.dat", entry);
  sampledata::SampleFighter f = sampledata::MakeRosterFighter(entry);
  for (auto& [file, bytes] : sampledata::SampleFighterFiles(f, path)) WriteGameFile(file, bytes);
  for (const std::string& texture : f.definition.Variants[5]) WriteGameFile(texture, sampledata::PictureForEntry(texture));
  auto* def = new CCharaData;
  if (!def->LoadFromFile(path, uint8_t(entry)) || !def->LoadResources(nullptr, &g.skinSlot, &g.meshSlot, &g.soundSlot, 0)) {
    def->Unload();
    delete def;
    if (error) *error = std::string(path) + " did not load";
    return nullptr;
  }
  g.dataSetCharas.push_back(def);
  return def;
}

// The game's chara table is loaded on the first call only. An entry whose resources are already
// loaded is returned as it is.
const CCharaData* DataSetTableChara(int entry, std::string* error) {
  GameState* gs = GetGameState();
  if (!g.charaTable) {
    if (!OpenPackFiles() || !LoadCharaUnity()) {
      if (error) *error = "the chara table did not load (start the world with the data set)";
      return nullptr;
    }
    g.charaTable = true;
  }
  CCharaData* def = entry >= 0 && entry <= 255 ? GetCharaData(uint8_t(entry)) : nullptr;
  if (!def) {
    if (error) *error = "no such chara-table entry";
    return nullptr;
  }
  if (def->ResourcesLoaded) return def;
  // The game's loader counts the slots in the game state: it goes on from the runner's own.
  gs->NextSkinMeshSlot = g.skinSlot;
  gs->NextMeshSlot = g.meshSlot;
  gs->NextSoundSlot = g.soundSlot;
  const bool loaded = LoadCharaResources(uint8_t(entry));
  g.skinSlot = gs->NextSkinMeshSlot;
  g.meshSlot = gs->NextMeshSlot;
  g.soundSlot = gs->NextSoundSlot;
  if (!loaded) {
    if (error) *error = "the entry's resources did not load";
    return nullptr;
  }
  return def;
}

// Any earlier pair is torn down first. Levels above 4 become 4, and -1 gives a plain fighter.
Fighters Setup(const CCharaData* mover, const RunOptions& options) {
  Teardown();
  g.seconds = 0.0f;
  g.fighters.mover = NewFighter(mover, 0, 0, options.moverComputerLevel > 4 ? 4 : options.moverComputerLevel);
  g.fighters.dummy = NewFighter(g.dummy, 1, 1, options.computerLevel > 4 ? 4 : options.computerLevel);
  // Only the dummy's level decides whether it is driven by its AI in Run.
  g.computer = options.computerLevel >= 0;
  CChara* m = g.fighters.mover;
  CChara* d = g.fighters.dummy;
  // The second super slot waits for low life; the runs are about the move, not that rule.
  m->Status.NoLimit = 1;
  // The mover stays at the origin; the dummy stands distance units along -z, turned 180 degrees.
  // Every scenario except kNone links their targets.
  d->Status.Position = CVector3(0, 0, -options.distance);
  d->Status.Rotation.y = 180.0f;
  if (options.scenario != Scenario::kNone) {
    m->SetTarget(d);
    d->SetTarget(m);
  }
  m->UpdateBoneFrames();
  d->UpdateBoneFrames();
  return g.fighters;
}

// Callable with no fighters. Each fighter is destroyed and then deleted, and shots, effects and
// sounds are cleared so the next Setup starts empty.
void Teardown() {
  for (CChara** c : {&g.fighters.mover, &g.fighters.dummy}) {
    if (*c) {
      (*c)->Destroy();
      delete *c;
      *c = nullptr;
    }
  }
  if (g.realShots) ClearShots();
  if (ShotsClearHook()) ShotsClearHook()();
  DestroyAllEffects();
  StopAllSounds(true);
}

// Moves both clocks and the engine's sounds, effects and shots; the fighters are moved by Run, not
// here.
void Frame(uint32_t ms) {
  g.now += ms;
  g.seconds += float(ms) * 0.001f;
  g_App.WaitNextFrame();
  UpdateSounds();
  UpdateEffects();
  if (g.realShots) UpdateShots();
}

// Needs Setup first, since it uses the current pair. The trace is recorded from the first frame to
// the end or to maxSeconds.
Trace Run(const RunOptions& options) {
  Trace trace;
  g.trace = &trace;
  CChara* m = g.fighters.mover;
  CChara* d = g.fighters.dummy;
  CChara* all[2] = {m, d};
  Watch watch;
  watch.life[0] = m->Status.Life;
  watch.life[1] = d->Status.Life;
  // A self-started run has no slot and counts as started and released from the first frame.
  const int slot = options.selfStarted ? -1 : SlotOf(m, options.moveId);
  if (slot < 0 && !options.selfStarted) {
    trace.broken.push_back("no slot holds the move");
    g.trace = nullptr;
    return trace;
  }
  const bool super = slot >= kNormalSlotCount;
  // A super has no hold, so it counts as released at once.
  bool started = options.selfStarted, released = super || options.selfStarted;
  bool cancelled = false, caught = false;
  int frame = 0;
  for (; g.seconds < options.maxSeconds; ++frame) {
    // The spike frame lasts 500 ms instead of frameMs.
    Frame(frame == options.spikeFrame ? 500 : options.frameMs);
    // The start: the held frames through the start operation, then the release.
    if (!started) {
      started = true;
      // The first frame only calls the start operation, with the hold flag when a hold is asked
      // for and the slot charges. One animation, timer and bone update then stands in for Act.
      if (super) {
        if (!m->StartSuperMove(uint8_t(slot - kNormalSlotCount))) trace.broken.push_back("super start refused");
      } else if (options.holdSeconds > 0.0f && m->NormalSlot[slot].ChargeKind != 0) {
        m->StartSpecialMove(uint8_t(slot), 1, 1, 0);
      } else {
        m->StartSpecialMove(uint8_t(slot), 0, 1, 0);
        released = true;
      }
      m->UpdateAnimation();
      m->UpdateTimers();
      m->UpdateBoneFrames();
    } else if (!released && m->Status.MoveHeld) {
      const bool hold = g.seconds < options.holdSeconds;
      m->StartSpecialMove(uint8_t(slot), hold ? 1 : 0, 0, 0);
      released = !hold;
      m->UpdateAnimation();
      m->UpdateTimers();
      m->UpdateBoneFrames();
    } else {
      // A move that released itself (or a cancelled charge) is not released again: the start
      // operation would count a second start.
      released = true;
      if (options.control) options.control(frame, m, d);
      Act(m, options.noCharaList ? nullptr : all, options.noCharaList ? 0 : 2);
    }
    // The AI plays with the mover as its only opponent, and its motion is applied directly.
    if (g.computer) {
      // A computer opponent plays against the mover; there is no stage to clamp it.
      static_cast<CComputerChara*>(d)->ControlByAi(&all[0], 1, nullptr);
      d->Status.Position += d->Status.FrameMotion;
      d->Status.FrameMotion = CVector3();
      d->UpdateBoneFrames();
    } else {
      Act(d, all, 2);
    }
    // The scenarios act between frames, as the shot and hit passes of a battle would.
    Melee(m, d, options.scenario == Scenario::kCaptured, &caught);
    CShot* held = m->Status.HeldShots[0];
    // A capture needs a held shot of a capturing type, no link yet, and the mover in action state
    // 13.
    if (options.scenario == Scenario::kCaptured && held && !m->Status.GrabPartner &&
        CaptureEntry(GetShotTypeOf(held)) >= 0 && m->Status.ActionState == 13)
      Capture(m, d, GetShotTypeOf(held));
    // The cancel happens once, on the first in-move frame whose phase is at least cancelPhase. It
    // is a hit reaction of 10 damage and knock 10 from +z, hit type 5, with the dummy as the
    // attacker.
    if (options.scenario == Scenario::kCancelled && !cancelled && (m->Status.ActionState == 13 || m->Status.ActionState == 14) &&
        m->Status.MovePhase >= options.cancelPhase) {
      cancelled = true;
      NoteEvent("cancel", m->Status.MovePhase);
      const CVector3 back(0, 0, 1);
      m->StartHitReaction(10, 10.0f, &back, 5, d, 0);
    }
    Observe(watch);
    trace.frames = frame + 1;
    // A false from eachFrame stops the run without marking it ended.
    if (options.eachFrame && !options.eachFrame(frame)) break;
    // The run ends on the first released frame on which the mover is out of its move.
    if (released && !InMove(m)) {
      trace.ended = true;
      break;
    }
  }
  trace.seconds = g.seconds;
  // Both fighters are checked whether or not the move ended; a run that did not end also gets its
  // own broken entry.
  CheckAfterMove(m, "mover", &trace.broken);
  CheckAfterMove(d, "dummy", &trace.broken);
  if (!trace.ended) trace.broken.push_back("the move did not end");
  // Cleared so that no later Note call writes into the returned trace's old storage.
  g.trace = nullptr;
  return trace;
}

// Setup, one Run and Teardown together, leaving no fighters behind.
Trace RunMove(const CCharaData* mover, const RunOptions& options) {
  Setup(mover, options);
  Trace t = Run(options);
  Teardown();
  return t;
}

void CheckAfterMove(const CChara* c, const char* who, std::vector<std::string>* broken) {
  const CharaStatus& s = c->Status;
  auto add = [&](const char* what) { broken->push_back(std::string(who) + ": " + what); };
  // Action states 13 to 15 all count as left in a move.
  if (s.ActionState >= 13 && s.ActionState <= 15) add("still in a move state");
  for (CEffectInstance* e : s.MoveEffect)
    if (e) {
      add("an effect left in a move slot");
      break;
    }
  if (s.HeldSound != -1 || s.HeldSoundChannel != 255) add("a held loop plays");
  if (s.Opacity != 1.0f) add("not opaque");
  if (s.EventCamera.DarkenAlpha != 0) add("screen still darkened");
  if (s.EventCamera.Active) add("event camera on");
  if (s.GrabPartner) add("grab link left");
  if (s.Summon[0] || s.Summon[1]) add("a summon left");
}

// ---- the data set's chara table ----

bool WriteRoster(const std::vector<uint8_t>& entries, std::string* error) {
  // One file list per pack file. Each roster entry's definition is written loose; its other files,
  // and the pictures of its variant list 5, go into its pack only when the entry is listed. A file
  // already in that pack under the same name is not added again.
  std::vector<sampledata::PackSource> packs[kPackFileCount];
  sampledata::CharaUnityDesc list;
  // The list names every roster definition, with 14 selectable and 10 for story.
  list.SelectableCount = 14;
  list.StoryCount = 10;
  for (int id = 0; id < sampledata::kRosterSize; ++id) {
    const bool whole = std::find(entries.begin(), entries.end(), uint8_t(id)) != entries.end();
    const sampledata::SampleFighter f = sampledata::MakeRosterFighter(id);
    // Ids are padded to two digits: 7 gives Chara07.dat, 12 gives Chara12.dat.
    const std::string definition = "Data\\Chara\\Chara" + std::string(id < 10 ? "0" : "") + std::to_string(id) + ".dat";
    const auto files = sampledata::SampleFighterFiles(f, definition);
    // An unlisted entry stops after its first file, the definition.
    for (size_t i = 0; i < files.size() && (i == 0 || whole); ++i) {
      if (i == 0) {
        WriteGameFile(files[i].first, files[i].second);
        continue;
      }
      auto& pack = packs[GetCharaPackId(uint8_t(id))];
      bool there = false;
      for (const sampledata::PackSource& e : pack) there = there || e.name == files[i].first;
      if (!there) pack.push_back({files[i].first, files[i].second});
    }
    if (whole)
      for (const std::string& texture : f.definition.Variants[5])
        packs[GetCharaPackId(uint8_t(id))].push_back({texture, sampledata::PictureForEntry(texture)});
    list.Paths.push_back(definition);
  }
  WriteGameFile("Data\\CharaUnity.dat", sampledata::WriteCharaUnity(list));
  for (int p = 0; p < kPackFileCount; ++p) {
    // Packs with no files are not written.
    if (packs[p].empty()) continue;
    std::string file = kPackFileNames[p];
    for (char& c : file)
      if (c == '\\') c = '/';
    if (!sampledata::WritePack(file, packs[p], error)) return false;
  }
  return true;
}

// Reads the chara list, then loads each listed entry's resources from its pack, stopping at the
// first entry that fails.
bool LoadCharaTable(const std::vector<uint8_t>& entries, std::string* error) {
  if (!LoadCharaUnity()) {
    if (error) *error = "the chara list did not load (start the world with the data set)";
    return false;
  }
  for (uint8_t entry : entries) {
    CCharaData* def = GetCharaData(entry);
    CPackFile pack;
    if (!def || !pack.Open(kPackFileNames[GetCharaPackId(entry)]) ||
        !def->LoadResources(&pack, &g.skinSlot, &g.meshSlot, &g.soundSlot, 0)) {
      if (error) *error = "chara-table entry " + std::to_string(entry) + " did not load";
      return false;
    }
  }
  return true;
}

// Lets a test run one of the runner's fighter passes by hand.
void Pass(CChara* c, CChara** all, uint8_t count) { Act(c, all, count); }

}  // namespace movelab

// ---- recording fakes of the network echo ----
// The game's senders live in one object of the game library, never linked in while every one
// of them is defined here. Each records what it is given, so that a move dropping an echo fails.
using movelab::NoteEvent;

int BroadcastPlaySound(uint16_t sound, uint8_t, const CVector3*, int follow, int loop) {
  // The second value packs both flags: follow 1 with loop 0 records 2.
  NoteEvent("sound", sound, follow * 2 + loop);
  return movelab::g.hosting;
}
int BroadcastStopLoopSound(uint8_t) {
  NoteEvent("stoploop", 0);
  return movelab::g.hosting;
}
int BroadcastPlayVoice(uint8_t voice, uint8_t, int stop) {
  NoteEvent(stop ? "stopvoice" : "voice", voice);
  return movelab::g.hosting;
}
// Records the full spawn, with the position and rotation left zero when null.
int BroadcastSpawnEffect(const CVector3* position, const CVector3* rotation, int32_t autoRemove, int32_t keep, int16_t effect,
                         float startTime, uint8_t positionSelector, uint8_t rotationSelector, uint8_t slot, uint8_t) {
  movelab::EffectRecord e{};
  e.time = movelab::Now();
  e.id = effect;
  e.slot = slot;
  e.keep = keep;
  e.autoRemove = autoRemove;
  e.positionSelector = positionSelector;
  e.rotationSelector = rotationSelector;
  if (position) e.position = *position;
  if (rotation) e.rotation = *rotation;
  e.startTime = startTime;
  movelab::NoteEffect(e);
  return movelab::g.hosting;
}
int BroadcastRemoveEffect(uint8_t slot, uint8_t) {
  NoteEvent("remove", slot);
  return movelab::g.hosting;
}
int BroadcastSpawnShot(CShot* shot, const CVector3* velocity, float power, uint8_t type, CChara*, CChara* target,
                       int16_t) {
  movelab::NoteShot(shot ? &shot->Position : nullptr, velocity, power, type, target);
  return movelab::g.hosting;
}
int BroadcastDestroyShot(int16_t serial) {
  NoteEvent("shotgone", serial);
  // The destroy hook also receives the serial, after the event is noted.
  if (movelab::ShotDestroyedHook()) movelab::ShotDestroyedHook()(serial);
  return movelab::g.hosting;
}
int BroadcastChangeWeaponAnimation(uint8_t part, uint8_t animation, uint8_t) {
  NoteEvent("weapon", part, animation);
  return movelab::g.hosting;
}

int BroadcastTriggerShot(int16_t serial) {
  NoteEvent("trigger", serial);
  return movelab::g.hosting;
}
int BroadcastChangeCharaData(uint8_t fighter, uint8_t definition) {
  NoteEvent("form", fighter, definition);
  return movelab::g.hosting;
}
int BroadcastCommandRemoteUnit(const RemoteUnit* unit, const CVector3* orderPoint, CChara*, CChara*, uint8_t order,
                               uint8_t unitIndex) {
  movelab::Event e{movelab::Now(), "unitorder", unitIndex, order};
  if (unit) e.point = unit->Position;
  if (orderPoint) e.vector = *orderPoint;
  e.hasVector = orderPoint != nullptr;
  movelab::NoteEvent(e);
  return movelab::g.hosting;
}
int BroadcastSpawnSummon(CChara*, uint8_t definition, const CVector3* position, uint8_t slot) {
  movelab::Event e{movelab::Now(), "summon", definition, slot};
  if (position) e.point = *position;
  movelab::NoteEvent(e);
  return movelab::g.hosting;
}
int BroadcastReleaseSummons(CChara*) {
  NoteEvent("releasesummons", 0);
  return movelab::g.hosting;
}

// Scripted values come first, in the order queued; after that rand(), so an earlier srand fixes
// the sequence.
int GameRandom() {
  auto& q = movelab::ScriptedRandom();
  if (q.empty()) return rand();
  int v = q.front();
  q.pop_front();
  return v;
}
