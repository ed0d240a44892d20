#include "battle_harness.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "engine/app.h"
#include "engine/effect.h"
#include "tools/sampledata/png_writer.h"
#include "tools/sampledata/sample_stages.h"
#include "tools/sampledata/stage_writer.h"

namespace aitest {

namespace {

constexpr uint32_t kFrameMs = 17;

struct Hash {
  uint64_t h = 1469598103934665603ull;
  void Add(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  void Add(float f) { Add(&f, sizeof f); }
  void Add(const CVector3& v) { Add(v.x), Add(v.y), Add(v.z); }
};

bool Finite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Inside(const CVector3& v, const CVector3& half, float margin) {
  return std::fabs(v.x) <= half.x + margin && std::fabs(v.y) <= half.y + margin && std::fabs(v.z) <= half.z + margin;
}

bool Out(const CChara* c) { return c->Status.ActionState == 16 || c->Status.Life <= 0.0f; }

// The shot list walks forward and back to the same sentinels.
bool ShotListIntact(size_t* count) {
  size_t n = 0;
  CShot* prev = g_ShotListHead;
  for (CShot* s = g_ShotListHead->GetNext(); s; s = s->GetNext()) {
    if (s->GetPrev() != prev) return false;
    if (s == g_ShotListTail) {
      *count = n;
      return true;
    }
    if (++n > 100000) return false;
    prev = s;
  }
  return false;
}

// The arena box as the stage's collision mesh: floor, ceiling and four walls, each facing in,
// so that shots stop at the walls as they do on a stage with its model loaded.
struct BoxMesh {
  std::vector<CVector3> vertices;
  std::vector<uint16_t> indices;
  void Quad(CVector3 a, CVector3 b, CVector3 c, CVector3 d, CVector3 inward) {
    CVector3 e1 = b - a, e2 = c - b;
    CVector3 n = e1.Cross(&e2);
    uint16_t base = uint16_t(vertices.size());
    for (const CVector3& v : {a, b, c, d}) vertices.push_back(v);
    const uint16_t front[6] = {0, 1, 2, 0, 2, 3}, back[6] = {0, 2, 1, 0, 3, 2};
    const uint16_t* order = n.Dot(&inward) > 0.0f ? front : back;
    for (int i = 0; i < 6; ++i) indices.push_back(uint16_t(base + order[i]));
  }
  void Build(const CVector3& h) {
    CVector3 p[8];
    for (int i = 0; i < 8; ++i) p[i] = CVector3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
    Quad(p[0], p[1], p[5], p[4], CVector3(0, 1, 0));   // floor
    Quad(p[2], p[3], p[7], p[6], CVector3(0, -1, 0));  // ceiling
    Quad(p[0], p[2], p[6], p[4], CVector3(1, 0, 0));   // -x wall
    Quad(p[1], p[3], p[7], p[5], CVector3(-1, 0, 0));  // +x wall
    Quad(p[0], p[1], p[3], p[2], CVector3(0, 0, 1));   // -z wall
    Quad(p[4], p[5], p[7], p[6], CVector3(0, 0, -1));  // +z wall
  }
  void Publish(CStage* stage) {
    stage->CollisionFlag = 1;
    stage->CollisionVertices.positions = vertices.data();
    stage->CollisionVertices.stride = 12;
    stage->CollisionVertices.count = uint32_t(vertices.size());
    stage->CollisionTriangles.indices = indices.data();
    stage->CollisionTriangles.count = uint32_t(indices.size() / 3);
  }
  static void Withdraw(CStage* stage) {
    stage->CollisionVertices = MeshPositions{nullptr, 0, 0};
    stage->CollisionTriangles = MeshIndices{nullptr, 0};
  }
};

}  // namespace

BattleReport BattleTest::RunBattle(const BattleOptions& o) {
  BattleReport report;
  std::set<std::string> seen;
  auto fault = [&](const std::string& what) {
    if (seen.insert(what).second) report.faults.push_back(what + " (frame " + std::to_string(report.frames) + ")");
  };

  ClearShots();
  DestroyAllEffects();
  fightertest::ScriptedRandom().clear();
  srand(o.seed);

  // The stage: the sample stage's file, read by the game.
  sampledata::SampleStage sample = sampledata::MakeSampleStage(o.stage);
  const std::string file = "Data/soak.stg";
  std::filesystem::create_directories("Data");
  EXPECT_TRUE(sampledata::WriteBytesToFile(file, sampledata::WriteStageFile(sample.Desc)));
  CStage stage;
  EXPECT_TRUE(stage.ReadFile("Data\\soak.stg"));
  const CVector3 half = stage.HalfExtents;
  BoxMesh box;
  box.Build(half);
  box.Publish(&stage);
  SetCurrentStage(&stage);

  // The sample fighter's default figure, at the sample world's scale (the fixture's own sample
  // is the rule tests' two-unit figure).
  CCharaData* figure = LoadDefinition(sampledata::SampleFighterOptions(), "Data\\Chara\\Soak.chr");
  EXPECT_NE(figure, nullptr);
  if (!figure) return report;
  CComputerChara* all[4];
  for (uint8_t i = 0; i < 4; ++i) {
    auto* c = new CComputerChara;
    static_cast<CCharaData&>(*c) = *figure;
    c->PortraitIndex = o.portraits[i];
    c->ResetForBattle(1u << i, i, 0);
    c->CreateAnimInstances();
    c->SetPosition(stage.GetSpawnPosition(i));
    c->SetRotation(stage.GetSpawnDirection(i));
    c->ChangeAnimation(c->Motion[0], 1, 1);
    c->SetOnField(1);
    c->SetLevelAndHandicap(o.levels[i], 0, 5, 1, 1);
    c->ChooseProfile();
    c->Status.DisabledActions = o.behaviour;
    c->Status.AnchorPoint = c->Status.Position + CVector3(0, 6, 0);
    fighters_.push_back(c);
    all[i] = c;
    report.fighters[i].level = c->AiLevel;
    for (int p = 0; p < int(kAiProfileCount); ++p)
      if (g_AiProfileTable[p].PreferredDistance == c->PreferredDistance &&
          g_AiProfileTable[p].ShotWatchRadius == c->ShotWatchRadius && g_AiProfileTable[p].LifeWeight == c->LifeWeight)
        report.fighters[i].profile = p;
  }
  // Placed objects push fighters out to their radius (50), most of a sample arena: they stand in
  // the corners, where the push goes toward the middle.
  for (int k = 0; k < o.placedShots; ++k) {
    const float jitter = float(rand() % 5);
    CVector3 at(k & 1 ? half.x - jitter : jitter - half.x, k & 2 ? half.y - 1.0f : 1.0f - half.y,
                k & 4 ? half.z - jitter : jitter - half.z);
    CVector3 dir(0, 0, -1);
    SpawnShot(&at, &dir, 0.0f, uint8_t(110 + k % 5), nullptr, nullptr, -1);
  }

  float timeLeft = o.seconds;
  uint8_t lastState[4];
  uint32_t lastCommand[4];
  float stateTime[4] = {};
  for (int i = 0; i < 4; ++i) lastState[i] = all[i]->Status.ActionState, lastCommand[i] = all[i]->Command;
  Hash hash;
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    Frame(kFrameMs);
    const float dt = GetFrameSeconds();
    ++report.frames;
    // Time and the end of the round.
    if (timeLeft > 0.0f && timeLeft < 999.0f) timeLeft = std::fmax(0.0f, timeLeft - dt);
    int alive = 0;
    for (CComputerChara* c : all) alive += Out(c) ? 0 : 1;
    if (alive <= 1 || timeLeft <= 0.0f) {
      report.knockOut = alive <= 1;
      report.timeOut = !report.knockOut;
      break;
    }
    // The world, then each fighter against its opponents, then contacts.
    stage.Update();
    UpdateEffects();
    UpdateShots();
    for (uint8_t i = 0; i < 4; ++i) {
      CChara* opp[3];
      uint8_t n = 0;
      for (uint8_t k = 0; k < 4; ++k)
        if (k != i && all[k]->GetTeam() != all[i]->GetTeam()) opp[n++] = all[k];
      all[i]->ControlByAi(opp, n, &stage);
    }
    for (uint8_t i = 0; i < 4; ++i) {
      CChara* others[3];
      uint8_t n = 0;
      for (uint8_t k = 0; k < 4; ++k)
        if (k != i) others[n++] = all[k];
      all[i]->MoveAndClampToStage(others, n, &stage);
      // The arena clamp holds exactly here.
      const CVector3& p = all[i]->Status.Position;
      if (Finite(p) && !Inside(p, half, 0.01f)) {
        char where[160];
        std::snprintf(where, sizeof where, "fighter outside the box after the clamp: %.2f %.2f %.2f state %d", p.x,
                      p.y, p.z, all[i]->Status.ActionState);
        fault(where);
      }
    }
    TestShotsAgainstShots(true);
    for (uint8_t i = 0; i < 4; ++i) {
      TestShotsAgainstChara(all[i]);
      for (uint8_t k = uint8_t(i + 1); k < 4; ++k) all[i]->ResolveContact(all[k]);
      all[i]->ResolveStageContact(&stage);
    }
    TestShotsAgainstStage(&stage);

    // What the soak watches.
    for (int i = 0; i < 4; ++i) {
      CComputerChara* c = all[i];
      const CharaStatus& s = c->Status;
      FighterReport& f = report.fighters[i];
      // The box is checked right after the clamp above: the contacts of step 8 (bodies, placed
      // objects) may push a fighter past it until the next frame's clamp.
      if (!Finite(s.Position)) fault("fighter position not finite");
      if (!(s.Life >= 0.0f && s.Life <= float(c->MaxLife))) fault("life out of range");
      if (!(s.Magic >= 0.0f && s.Magic <= 100.0f)) fault("MP out of range");
      if (s.ActionState == 6 || s.ActionState == 21 || (c->Command >= kAiWindUp0 && c->Command <= kAiWindUp2))
        f.attacked = true;
      if (s.ActionState == 1 || s.ActionState == 24) f.shot = true;
      // A state that no action ends (the charge's 20 after the MP is in, a guard's 23) stays as
      // a label while the fighter goes on with other commands: a hold is one state under one
      // command.
      if (s.ActionState == lastState[i] && c->Command == lastCommand[i]) {
        stateTime[i] += dt;
      } else {
        lastState[i] = s.ActionState;
        lastCommand[i] = c->Command;
        stateTime[i] = 0.0f;
      }
      if (s.ActionState != 0 && s.ActionState != 16 && stateTime[i] > f.longestHold) {
        f.longestHold = stateTime[i];
        f.longestState = s.ActionState;
      }
      hash.Add(s.Position);
      hash.Add(s.Rotation.y);
      hash.Add(s.Life);
      hash.Add(s.Magic);
      hash.Add(&s.ActionState, 1);
      hash.Add(&c->Command, sizeof c->Command);
    }
    if (report.frames % 10 == 0) {
      size_t count = 0;
      if (!ShotListIntact(&count)) {
        fault("shot list broken");
      } else {
        for (CShot* s = g_ShotListHead->GetNext(); s && s != g_ShotListTail; s = s->GetNext()) {
          if (!Finite(s->Position)) fault("shot position not finite");
          // A shot may end a pass one step past a wall (by its radius, or at an edge).
          else if (!Inside(s->Position, half, s->Type.Radius + s->Type.Speed * dt + 0.01f))
          {
            char what[160];
            std::snprintf(what, sizeof what, "shot outside the box: type %d at %.1f %.1f %.1f", s->GetTypeId(),
                          s->Position.x, s->Position.y, s->Position.z);
            fault(what);
          }
          hash.Add(s->Position);
        }
      }
    }
  }
  report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  report.hash = hash.h;
  for (int i = 0; i < 4; ++i) {
    report.fighters[i].out = Out(all[i]);
    report.fighters[i].hits = all[i]->Stats.Hits;
    report.fighters[i].lifeLeft = all[i]->Status.Life;
    if (report.fighters[i].out) ++report.knockOuts;
  }
  ClearShots();
  SetCurrentStage(nullptr);
  BoxMesh::Withdraw(&stage);
  stage.Release();
  for (CChara* c : fighters_) {
    c->Destroy();
    delete c;
  }
  fighters_.clear();
  figure->Unload();
  delete figure;
  return report;
}

}  // namespace aitest
