// The story battle: its end test and winner over the running stage's fighters, the battle
// intro, the battle frame, the battle's end, and the pause and continue menus.
#include <algorithm>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/geometry.h"
#include "game/battle/computer_chara.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/shell/startup.h"
#include "game/solo/story_scene.h"
#include "game/versus/versus_scene.h"
#include "services/input.h"
#include "services/sound.h"

namespace {

// Still in the fight: not out, life left. Waiting fighters count, so they keep a team alive.
bool Standing(CChara* c) {
  const CharaStatus* s = c->GetStatus();
  return s->ActionState != kActionOut && s->Life > 0.0f;
}

// The smallest of fighterCount, castCount and kMaxStoryCast, so loops over Charas stay inside both
// the cast and the array. Example: fighterCount 5 and castCount 4 give 4.
int FighterCount(const StoryStage* st) { return std::min<int>(std::min(st->fighterCount, st->castCount), kMaxStoryCast); }

// Counts teams 0..kMaxStoryTeam that are still in. In stock mode that means members and stocks
// left; otherwise it means a standing fighter. onlyTeam ends as the last team counted, which names
// the winner only when the count is 1.
int AliveTeams(const StoryStage* st, uint8_t* onlyTeam) {
  int alive = 0;
  for (uint8_t t = 0; t <= kMaxStoryTeam; ++t) {
    const bool on = st->stockMode ? st->TeamMembers[t] != 0 && st->TeamStocksLeft[t] != 0 : IsStoryTeamAlive(t);
    if (on) ++alive, *onlyTeam = t;
  }
  return alive;
}

}  // namespace

// Gives every team the stage's stock count, then counts each team's members among the first
// FighterCount cast entries. Team numbers above kMaxStoryTeam are not counted, and with no Cast
// every team keeps 0 members.
void ResetStoryTeams(StoryStage* st) {
  for (int t = 0; t <= kMaxStoryTeam; ++t) {
    st->TeamMembers[t] = 0;
    st->TeamStocksLeft[t] = st->teamStocks;
  }
  for (int i = 0; i < FighterCount(st) && st->Cast; ++i)
    if (st->Cast[i].Team <= kMaxStoryTeam) ++st->TeamMembers[st->Cast[i].Team];
}

// Reads the scene's live Charas, not the cast table, so an uncreated or fallen fighter doesn't
// keep a team in.
bool IsStoryTeamAlive(uint8_t team) {
  const StoryStage* st = CurrentStoryStage();
  if (!st) return false;
  for (int i = 0; i < FighterCount(st); ++i) {
    CChara* c = g_StoryScene.Charas[i];
    if (c && c->GetTeam() == team && Standing(c)) return true;
  }
  return false;
}

// Time out or no stage ends the battle. A target battle (not stock mode, targetIndex set) ends
// when the player's team has nobody standing or the target is missing or down. Other battles end
// when at most one team is in, so zero teams also ends it.
bool IsStoryBattleOver(float timeLeft) {
  const StoryStage* st = CurrentStoryStage();
  if (!st || timeLeft <= 0.0f) return true;
  uint8_t only = kNoStoryWinner;
  if (!st->stockMode && st->targetIndex != 0) {
    CChara* player = g_StoryScene.Charas[0];
    CChara* target = StoryCastChara(st->targetIndex);
    if (!player || !IsStoryTeamAlive(player->GetTeam())) return true;
    return !target || !Standing(target);
  }
  return AliveTeams(st, &only) <= 1;
}

// Mirrors the end test. In a target battle, a standing target wins for its team; otherwise the
// player's team wins. Elsewhere the one remaining team wins, and none or several (such as a
// time-out with two teams standing) give kNoStoryWinner.
uint8_t GetStoryWinner() {
  const StoryStage* st = CurrentStoryStage();
  if (!st) return kNoStoryWinner;
  if (!st->stockMode && st->targetIndex != 0) {
    CChara* player = g_StoryScene.Charas[0];
    CChara* target = StoryCastChara(st->targetIndex);
    if (target && Standing(target)) return target->GetTeam();
    return player ? player->GetTeam() : kNoStoryWinner;
  }
  uint8_t only = kNoStoryWinner;
  return AliveTeams(st, &only) == 1 ? only : kNoStoryWinner;
}

// ---- the battle states: intro (5), battle (6), battle end (7), and the menus --------------

namespace {

// Indices into each chara's Motion table: idle, the intro, and the intro used on a story's last
// stage.
constexpr uint8_t kMotionIdle = 0;
constexpr uint8_t kMotionIntro = 93;
constexpr uint8_t kMotionLastIntro = 94;
constexpr uint8_t kKeyEscape = 0x01;
// The bit after button 1; the confirm box takes it as cancel.
constexpr InputBits kInputButton2 = kInputButton1 << 1;

StoryScene& S() { return g_StoryScene; }

uint16_t Pressed() {
  const PlayerInput* in = GetPlayerInput(0);
  return in ? in->pressed : 0;
}

void PlayOnce(uint16_t slot) { PlaySoundVoice(slot, 0, 0, true); }

int Fighters() {
  const StoryStage* st = CurrentStoryStage();
  return st ? FighterCount(st) : 0;
}

// Created and on the field. Waiting reinforcements are created but not yet present.
bool Present(int i) { return S().Charas[i] && S().Charas[i]->IsOnField(); }

// The other present fighters; with `opponentsOnly` those of other teams only.
uint8_t Others(int i, bool opponentsOnly, CChara** out) {
  uint8_t n = 0;
  for (int k = 0; k < Fighters(); ++k) {
    if (k == i || !Present(k)) continue;
    if (opponentsOnly && S().Charas[k]->GetTeam() == S().Charas[i]->GetTeam()) continue;
    out[n++] = S().Charas[k];
  }
  return n;
}

// Compares the player's team with the Winner that EndBattle stored; false with no player.
bool PlayerWon() { return S().Charas[0] && S().Charas[0]->GetTeam() == S().Winner; }

// Advances the stage, effects and each fighter's status, animation and bones, without control or
// collision, so the intro can pose the cast.
void UpdateFighterPoses() {
  StoryScene& s = S();
  if (s.Stage) s.Stage->Update();
  UpdateEffects();
  for (int i = 0; i < Fighters(); ++i)
    if (CChara* c = s.Charas[i]) {
      c->UpdateStatus(0);
      c->UpdateAnimation();
      c->UpdateBoneFrames();
    }
}

void PlaceAround(CChara* c, const CameraKey& k) {
  c->PlaceCameraAround(&S().Camera, k.Distance, k.Pitch, k.Yaw, &k.Offset, k.UpFollows, nullptr);
}

// Stock battles: a fighter that is out comes back once its state timer has run out, for one
// of its team's stocks; the last stock takes its whole side out instead.
void RunStockRule(StoryStage* st, int i) {
  CChara* c = S().Charas[i];
  const uint8_t team = c->GetTeam();
  if (team > kMaxStoryTeam) return;
  uint8_t& stocks = st->TeamStocksLeft[team];
  const CharaStatus* cs = c->GetStatus();
  // Acts only once an out fighter's state timer has run out. With 3 stocks, the first two outs
  // respawn the fighter (3→2→1). The third knocks out the team's other present fighters and leaves
  // 0, which AliveTeams counts as out; from then on the rule returns early.
  if (cs->ActionState != kActionOut || cs->StateTimer > 0 || stocks == 0) return;
  if (stocks > 1) {
    c->RespawnAtRandomPoint(S().Stage);
  } else {
    for (int k = 0; k < Fighters(); ++k)
      if (k != i && Present(k) && S().Charas[k]->GetTeam() == team) S().Charas[k]->KnockOut();
  }
  --stocks;
}

// Knockout battles with fighters waiting: while fewer than the field's count stand, the first
// waiting one drops in, one per frame.
void SendReinforcement(const StoryStage* st) {
  // Only when the stage has more fighters than the field holds at once. With fighterCount 5 and
  // onFieldCount 2, a present fighter dropping to 0 life leaves 1 standing, so the first chara not
  // on the field enters.
  if (st->stockMode || st->onFieldCount >= st->fighterCount) return;
  int standing = 0;
  for (int i = 0; i < Fighters(); ++i)
    if (Present(i) && S().Charas[i]->GetStatus()->Life > 0.0f) ++standing;
  if (standing >= st->onFieldCount) return;
  for (int i = 0; i < Fighters(); ++i) {
    CChara* c = S().Charas[i];
    if (!c || c->IsOnField()) continue;
    c->SetOnField(1);
    c->RespawnAtRandomPoint(S().Stage);
    // Each newcomer is aimed at the player.
    c->SetTarget(S().Charas[0]);
    return;
  }
}

// The winner is stored before PlayerWon reads it for the music choice. The timer restarts at 0 for
// the battle-end state's pose and menu delays.
void EndBattle() {
  StoryScene& s = S();
  s.State = kStoryBattleEnd;
  s.SubState = 0;
  s.FadeMs = 0;
  s.Winner = GetStoryWinner();
  FadeSoundVoice(kStoryBattleMusic, 0, kSoundFadeDown, 0, -10000, 100);
  if (PlayerWon())
    PlayStreamSound(kStoryVictoryMusic, 0, kVictoryLoopStart);
  else
    PlayStreamSound(kStoryDefeatMusic, 0, kDefeatLoopStart);
}

// The cast's after-battle pose for the script's second part.
void PoseAfterBattle() {
  StoryScene& s = S();
  const StoryStage* st = CurrentStoryStage();
  // Bounded by castCount and kMaxStoryCast, not FighterCount, so cast members outside the fight
  // are posed too.
  for (int i = 0; st && i < st->castCount && i < kMaxStoryCast; ++i) {
    CChara* c = s.Charas[i];
    if (!c) continue;
    c->SetPosition(&st->Cast[i].AfterPosition);
    c->SetRotation(&st->Cast[i].AfterRotation);
    c->GetStatus()->HeldPart = c->StartPart;
    c->GetStatus()->FaceFrozen = 1;
    c->ChangeAnimation(st->Cast[i].AfterMotion, 1, 1);
  }
}

enum StoryMenuAction { kActResume, kActRetry, kActQuit };

// The pause menu (battle state) holds resume, retry and quit. The result menu after the battle
// holds retry and quit, so Cursor 1 means retry in one and quit in the other.
StoryMenuAction ActionUnderCursor() {
  const StoryScene& s = S();
  if (s.State == kStoryBattle) return s.Cursor == 0 ? kActResume : s.Cursor == 1 ? kActRetry : kActQuit;
  return s.Cursor == 0 ? kActRetry : kActQuit;
}

// Matches ActionUnderCursor's two layouts, so the cursor never passes the last row.
int MenuItemCount() { return S().State == kStoryBattle ? 3 : 2; }

// The chosen action, once the screen is black.
int CarryOut(StoryMenuAction action) {
  StoryScene& s = S();
  if (action == kActQuit) return -1;
  if (action == kActResume) return 0;
  // A won battle reaches here as a forced retry from UpdateStoryBattleEnd. The stage reloads
  // without resetting battle resources and the cast is posed for what follows; a reload failure
  // ends the scene.
  if (s.State == kStoryBattleEnd && PlayerWon()) {
    FreeStoryStage(false);
    if (ReloadStoryStage() != 0) return -1;
    PoseAfterBattle();
    return 0;
  }
  // A lost battle (or a retry from the pause menu): the stage loads again and the battle
  // starts over from its intro; the events before it are not replayed.
  FreeStoryStage(true);
  ResetBattleResources();
  s.Retrying = 1;
  s.State = kStoryLoad;
  s.SubState = 0;
  return 0;
}

}  // namespace

// FadeMs is the clock of each sub-step. 0 waits for FadeOutStep, then starts the intro voice and
// motions. 1 flies the camera along the intro keys until the flight time has passed and the voice
// has ended, or any button is pressed. 2 waits for FadeInStep, then picks one of 16 ready/go call
// pairs and idles everyone. 3 waits for FadeOutStep. 4 plays the go call at kGoCallMs. 5 hands
// over to the battle at kBattleStartMs.
int UpdateStoryBattleIntro() {
  StoryScene& s = S();
  UpdateFighterPoses();
  CChara* lead = s.Charas[0];
  if (!lead) return -1;
  switch (s.SubState) {
    case 0: {
      if (!FadeOutStep(&s.FadeAlpha, &s.FadeMs, 15)) return 0;
      // The last stage of the story uses the other intro voice and motion and refreshes the weapon
      // look.
      const bool last = g_StoryData.CurrentStage + 1 == g_StoryData.StageCount;
      lead->PlayVoice(last ? 1 : 0);
      for (int i = 0; i < Fighters(); ++i) {
        CChara* c = s.Charas[i];
        if (!c) continue;
        const uint8_t motion = c->Motion[last ? kMotionLastIntro : kMotionIntro];
        if (!motion) continue;
        c->ChangeAnimation(motion, 0, 0);
        if (last) c->UpdateWeaponAppearance(-1.0f);
      }
      s.SubState = 1;
      s.FadeMs = 0;
      return 0;
    }
    case 1: {
      s.FadeMs += GetFrameMs();
      const float t = float(s.FadeMs) / 1000.0f;
      CameraKey key;
      InterpolateCameraKeys(g_IntroCameraKeys, kIntroCameraKeyCount, t, &key);
      PlaceAround(lead, key);
      if ((t >= kIntroFlightSeconds && lead->GetStatus()->VoiceTime <= 0.0f) || Pressed()) {
        lead->StopVoiceSound(0);
        lead->StopVoiceSound(1);
        s.FadeMs = 0;
        s.SubState = 2;
      }
      return 0;
    }
    case 2:
      if (!FadeInStep(&s.FadeAlpha, &s.FadeMs, 15)) return 0;
      // Cursor holds the call index from here to step 4, so the go call matches the ready call.
      // Step 5 clears it before the menu can use it.
      s.Cursor = GameRandom() % 16;
      PlayOnce(uint16_t(kFirstReadyCall + s.Cursor));
      s.EventCamera = 0;
      // The camera takes the lead's heading before snapping behind it.
      s.Camera.Angles.y = lead->GetRotation()->y;
      lead->SnapChaseCamera(&s.Camera, s.Stage);
      for (int i = 0; i < Fighters(); ++i)
        if (CChara* c = s.Charas[i]) {
          c->ChangeAnimation(c->Motion[kMotionIdle], 1, 0);
          c->UpdateWeaponAppearance(-1.0f);
        }
      s.SubState = 3;
      return 0;
    case 3:
      if (FadeOutStep(&s.FadeAlpha, &s.FadeMs, 15)) s.SubState = 4;
      return 0;
    case 4:
      s.FadeMs += GetFrameMs();
      if (s.FadeMs >= kGoCallMs) {
        PlayOnce(uint16_t(kFirstGoCall + s.Cursor));
        s.SubState = 5;
      }
      return 0;
    case 5:
      s.FadeMs += GetFrameMs();
      if (s.FadeMs >= kBattleStartMs) {
        s.FadeMs = 0;
        s.Cursor = 0;
        s.SubState = 0;
        s.State = kStoryBattle;
      }
      return 0;
    default:
      return 0;
  }
}

// While paused only the menu runs, so the fight stands still. Otherwise each frame runs in order:
// clock and end test, pause input, world update, control with the stock rule, reinforcement,
// movement, shot and contact tests, then the camera. A battle that ends returns before any fighter
// moves that frame.
int UpdateStoryBattle() {
  StoryScene& s = S();
  if (s.Paused) return UpdateStoryMenu();
  StoryStage* st = CurrentStoryStage();
  if (!st || !s.Charas[0]) return -1;

  // Clamped at 0 so IsStoryBattleOver sees exactly 0 on a time-out.
  s.TimeLeft = std::max(0.0f, s.TimeLeft - GetFrameSeconds());
  if (IsStoryBattleOver(s.TimeLeft)) {
    EndBattle();
    return 0;
  }

  if ((Pressed() & kInputButton10) || IsKeyDown(kKeyEscape)) {
    s.Paused = 1;
    // The pausing frame still runs to its end; the menu takes over from the next frame, and its
    // resume calls ResumeAllSounds.
    PauseSoundRange(10, GetSoundCount());
  }

  CStage* stage = s.Stage;
  if (stage) stage->Update();
  UpdateEffects();
  UpdateShots();

  CChara* others[kMaxStoryCast];
  // Control sees opponents only; the movement pass below sees every present fighter.
  for (int i = 0; i < Fighters(); ++i) {
    if (!Present(i)) continue;
    const uint8_t n = Others(i, true, others);
    // Slot 0 is taken as the player chara and every other slot as a computer chara.
    if (i == 0)
      static_cast<CPlayerChara*>(s.Charas[0])->ControlFromPad(nullptr, &s.Camera, others, n);
    else
      static_cast<CComputerChara*>(s.Charas[i])->ControlByAi(others, n, stage);
    if (st->stockMode) RunStockRule(st, i);
  }
  SendReinforcement(st);

  for (int i = 0; i < Fighters(); ++i) {
    if (!Present(i)) continue;
    const uint8_t n = Others(i, false, others);
    s.Charas[i]->MoveAndClampToStage(others, n, stage);
  }
  TestShotsAgainstShots(true);
  for (int i = 0; i < Fighters(); ++i) {
    if (!Present(i)) continue;
    CChara* c = s.Charas[i];
    TestShotsAgainstChara(c);
    // k starts at i + 1, so each pair is resolved once.
    for (int k = i + 1; k < Fighters(); ++k)
      if (Present(k)) c->ResolveContact(s.Charas[k]);
    c->ResolveStageContact(stage);
  }
  s.Charas[0]->UpdateChaseCamera(&s.Camera, stage);
  TestShotsAgainstStage(stage);
  return 0;
}

// The world keeps running with every created fighter, present or not. Busy fighters finish their
// action with no new input, then go idle unless out. From kResultPoseMs each fighter takes its end
// pose for the winner. The menu or its timer runs only after the world.
int UpdateStoryBattleEnd() {
  StoryScene& s = S();
  CStage* stage = s.Stage;
  if (stage) stage->Update();
  UpdateEffects();
  UpdateShots();

  CChara* others[kMaxStoryCast];
  const int n = Fighters();
  for (int i = 0; i < n; ++i) {
    CChara* c = s.Charas[i];
    if (!c) continue;
    if (c->IsBusy()) {
      c->GetStatus()->NextAction = 0;
      if (c->RunAction(i == 0 ? &s.Camera : nullptr, nullptr, 0) && c->GetStatus()->ActionState != kActionOut)
        c->ChangeAnimation(c->Motion[kMotionIdle], 0, 0);
    }
    if (s.FadeMs >= kResultPoseMs) c->StartMatchEndPose(s.Winner);
    c->UpdateAnimation();
    c->UpdateTimers();
    c->UpdateAim();
    c->SteerChargedShot();
  }
  for (int i = 0; i < n; ++i) {
    CChara* c = s.Charas[i];
    if (!c) continue;
    uint8_t count = 0;
    for (int k = 0; k < n; ++k)
      if (k != i && s.Charas[k]) others[count++] = s.Charas[k];
    c->MoveAndClampToStage(others, count, stage);
  }
  TestShotsAgainstShots(true);
  for (int i = 0; i < n; ++i) {
    CChara* c = s.Charas[i];
    if (!c) continue;
    for (int k = i + 1; k < n; ++k)
      if (s.Charas[k]) c->ResolveContact(s.Charas[k]);
    c->ResolveStageContact(stage);
  }
  if (s.Charas[0]) s.Charas[0]->UpdateChaseCamera(&s.Camera, stage);
  TestShotsAgainstStage(stage);

  // Paused here means the result menu is up; the world above keeps updating under it.
  if (s.Paused) return UpdateStoryMenu();
  s.FadeMs += GetFrameMs();
  // After kStoryResultMenuMs the result menu opens. For a won battle, Cursor 0 reads as retry, and
  // SubState 1 goes straight to the cover, where CarryOut turns that retry into the stage reload.
  if (s.FadeMs >= kStoryResultMenuMs) {
    s.Paused = 1;
    s.FadeMs = 0;
    // A won battle goes on at once, as if retry had been confirmed: no menu shows.
    if (PlayerWon()) {
      s.Cursor = 0;
      s.SubState = 1;
    }
  }
  return 0;
}

// Follows the solo box's timeline on FadeMs. Up and down jump straight to yes or no, and button 2
// answers no. An answer restarts FadeMs at kConfirmOpenMs, so true comes kConfirmCloseMs −
// kConfirmOpenMs ms later.
bool UpdateStoryConfirm() {
  StoryScene& s = S();
  if (s.ConfirmDecided) {
    s.FadeMs += GetFrameMs();
    return s.FadeMs >= kConfirmCloseMs;
  }
  if (s.FadeMs <= kConfirmOpenMs) {
    s.FadeMs += GetFrameMs();
    return false;
  }
  const uint16_t pressed = Pressed();
  if ((pressed & kInputUp) && s.ConfirmCursor != 1) {
    s.ConfirmCursor = 1;
    PlayOnce(kStoryCursorSound);
  } else if ((pressed & kInputDown) && s.ConfirmCursor != 2) {
    s.ConfirmCursor = 2;
    PlayOnce(kStoryCursorSound);
  }
  if (pressed & (kInputButton1 | kInputButton2)) {
    if (!(pressed & kInputButton1)) s.ConfirmCursor = 2;  // cancel answers no
    s.FadeMs = kConfirmOpenMs;
    s.ConfirmDecided = 1;
    PlayOnce(kStoryDecideSound);
  }
  return false;
}

// The same phases as the solo menu, on the scene's own fields. SelectStep 0 is list input; 1 is
// the fold-away and then the box; a set SubState runs the cover and then CarryOut.
int UpdateStoryMenu() {
  StoryScene& s = S();
  if (s.SubState != 0) {
    if (!FadeInStep(&s.FadeAlpha, &s.FadeMs, 15)) return 0;
    return CarryOut(ActionUnderCursor());
  }
  const uint16_t pressed = Pressed();
  if (s.SelectStep == 0) {
    if (s.FadeMs <= kMenuOpenMs) {
      s.FadeMs += GetFrameMs();
      return 0;
    }
    if ((pressed & kInputUp) && s.Cursor > 0) {
      --s.Cursor;
      PlayOnce(kStoryCursorSound);
    } else if ((pressed & kInputDown) && s.Cursor + 1 < MenuItemCount()) {
      ++s.Cursor;
      PlayOnce(kStoryCursorSound);
    }
    // Checked before button 1, and it picks row 0, which is resume in the pause menu but retry in
    // the result menu.
    if (pressed & kInputButton10) {
      s.Cursor = 0;
      s.FadeMs = kMenuOpenMs;
      s.SelectStep = 1;
      PlayOnce(kStoryCancelSound);
    } else if (pressed & kInputButton1) {
      s.FadeMs = kMenuOpenMs;
      s.SelectStep = 1;
      PlayOnce(kStoryDecideSound);
    }
    return 0;
  }
  // The frame that crosses kMenuCloseMs decides. Resume closes the menu and restores sound;
  // anything else opens the box on yes.
  if (s.FadeMs < kMenuCloseMs) {
    s.FadeMs += GetFrameMs();
    if (s.FadeMs < kMenuCloseMs) return 0;
    if (ActionUnderCursor() == kActResume) {
      s.Paused = 0;
      s.FadeMs = 0;
      s.SelectStep = 0;
      ResumeAllSounds();
    } else {
      s.ConfirmCursor = 1;
    }
    return 0;
  }
  if (!UpdateStoryConfirm()) return 0;
  // Yes starts the cover. No rewinds to the list and keeps Cursor, so the list reopens on the
  // refused row.
  if (s.ConfirmCursor == 1) {
    s.SubState = 1;
  } else {
    s.FadeMs = 0;
    s.ConfirmCursor = 0;
    s.SelectStep = 0;
    s.ConfirmDecided = 0;
  }
  return 0;
}
