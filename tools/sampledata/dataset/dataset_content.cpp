// The listed content of the data set: the roster of characters (each made by the sample
// fighter builder with its own colours, proportions and weapons), the stages, the missions
// (their own file), the three unity lists and the default settings file.
#include <cstdio>
#include <string>
#include <vector>

#include "game/settings/settings.h"
#include "game/shell/startup.h"
#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/dataset/roster_moves.h"
#include "tools/sampledata/gameconfig_writer.h"
#include "tools/sampledata/sample_fighter.h"
#include "tools/sampledata/sample_stages.h"
#include "tools/sampledata/stage_writer.h"
#include "tools/sampledata/unity_writer.h"

namespace sampledata {

namespace {

// The pack each character's and stage's resources are read from, as the game's unity
// tables place them.
int CharaPack(int id) {
  switch (id) {
    case 5: case 6: case 7: case 15: return kPackExData01;
    case 11: case 12: case 13: case 16: return kPackExData02;
    default: return kPackCharaData;
  }
}

int StagePack(int id) {
  switch (id) {
    case 4: case 5: case 10: return kPackExData01;
    case 7: case 8: return kPackExData02;
    default: return kPackStageData;
  }
}

std::string Printf(const char* format, int n) {
  char out[128];
  std::snprintf(out, sizeof out, format, n, n, n);
  return out;
}

}  // namespace

// One roster entry: the builder's options varied by the character's number, so that no two
// look alike (hue of the body, contrasting weapon, size, build, number of weapon parts); what
// the character carries comes from the roster table.
SampleFighterOptions RosterFighterOptions(int id) {
  static const std::array<float, 3> kBody[kRosterSize] = {
      {0.9f, 0.2f, 0.2f}, {0.2f, 0.4f, 0.9f}, {0.2f, 0.8f, 0.3f}, {0.9f, 0.8f, 0.2f}, {0.7f, 0.3f, 0.8f},
      {0.2f, 0.8f, 0.8f}, {0.9f, 0.5f, 0.1f}, {0.5f, 0.5f, 0.5f}, {0.95f, 0.95f, 0.95f}, {0.3f, 0.2f, 0.1f},
      {0.9f, 0.4f, 0.6f}, {0.1f, 0.3f, 0.2f}, {0.6f, 0.6f, 0.9f}, {0.4f, 0.1f, 0.3f}, {0.8f, 0.7f, 0.5f},
      {0.1f, 0.1f, 0.4f}, {0.5f, 0.9f, 0.4f},
  };
  const RosterEntryMoves& r = RosterMovesOf(id);
  SampleFighterOptions o;
  o.name = r.character;
  std::string folder = Printf("Chara\\Chara%02d\\", id);
  o.bodyMeshFile = folder + "Body.x";
  o.partPrefix = folder + "Weapon";
  o.soundPrefix = folder + "Voice";
  o.portraitIndex = r.portraitIndex;
  // The versus screens read this byte as the face sheet (0 or 1) of the portrait index's face.
  o.selectIndex = uint8_t(r.portraitIndex % 2);
  o.bodyColour = kBody[id];
  o.weaponColour = {1.0f - kBody[id][0], 1.0f - kBody[id][1], 1.0f - kBody[id][2]};
  o.scale = RosterFigureScale(id);
  o.build = r.build;
  o.weaponParts = uint8_t(1 + id % 3);
  o.weightClass = r.weightClass;
  o.guardKind = r.guardKind;
  o.maxLife = int16_t(500 + 25 * (id % 9));
  o.voiceCount = r.voiceCount;
  o.introMotions = r.introMotions;
  o.skinnedWeapon = true;
  return o;
}

// The table's entry written into the definition: slots, spheres, bone points, units, forms,
// the values another character's move reads of a captive.
void ApplyRosterEntry(int id, const SampleFighterOptions& o, CharaDesc* d) {
  const RosterEntryMoves& r = RosterMovesOf(id);
  const float s = o.scale;
  auto slot = [](const RosterSlot& in) {
    CharaMoveSlotDesc out;
    out.MoveId = in.moveId;
    out.ChargeKind = in.chargeKind;
    out.Variant = in.variant;
    out.Reach = in.reach;
    out.ChargeRate = in.chargeRate;
    out.Durability = in.durability;
    return out;
  };
  for (size_t i = 0; i < 3; ++i) d->NormalSlot[i] = slot(r.normal[i]);
  for (size_t i = 0; i < 2; ++i) d->SuperSlot[i] = slot(r.super[i]);
  d->HitSpheres.clear();
  for (const RosterSphere& h : r.spheres)
    d->HitSpheres.push_back({h.frame, h.radius * s, h.group, {h.offset[0] * s, h.offset[1] * s, h.offset[2] * s}});
  d->BonePoints.clear();
  for (const RosterBonePoint& b : r.bonePoints)
    d->BonePoints.push_back({b.bone, {b.offset[0] * s, b.offset[1] * s, b.offset[2] * s}});
  d->RemoteUnits.clear();
  for (const RosterUnit& u : r.units) {
    CharaRemoteUnitDesc ud;
    ud.FrameName = u.frame;
    ud.FacingOffset = u.facingOffset;
    ud.TravelSpeed = 30.0f * s;
    ud.TurnRate = 360.0f;
    ud.ShotType = u.shotType;
    ud.FireDelay = 0.5f;
    d->RemoteUnits.push_back(ud);
  }
  d->BaseFormChara = r.baseForm;
  d->AwakenedFormChara = r.awakenedForm;
  d->AfterImageEffect = r.afterImageEffect;
  d->VolleyKind = r.shotStyle;
  d->ShotTypeId = r.shotType;
  d->ShotPart = r.shotPart;
  d->VolleyInterval2 = r.releaseMargin;
  d->GuardKind = r.guardKind;
  d->GuardAnimEffect = r.guardEffect;
  d->GuardAnimEffect2 = r.guardEffect2;
  d->Variants[5].clear();
  for (int v = 0; v < r.variantTable5; ++v) d->Variants[5].push_back(Printf("Chara\\Chara%02d\\", id) + Printf("Hat%d.dds", v));
}

SampleFighter MakeRosterFighter(int id) {
  SampleFighterOptions options = RosterFighterOptions(id);
  SampleFighter f = MakeSampleFighter(options);
  ApplyRosterEntry(id, options, &f.definition);
  return f;
}

bool AddListedContent(std::vector<PackSource> packs[10], std::vector<std::pair<std::string, std::string>>* looseFiles,
                      std::string* error) {
  auto addOnce = [&](int pack, const std::string& name, const std::string& bytes) {
    for (const PackSource& e : packs[pack])
      if (e.name == name) return;
    packs[pack].push_back({name, bytes});
  };

  CharaUnityDesc charas;
  charas.SelectableCount = 14;
  charas.StoryCount = 10;
  for (int id = 0; id < kRosterSize; ++id) {
    SampleFighter f = MakeRosterFighter(id);
    std::string definition = Printf("Data\\Chara\\Chara%02d.dat", id);
    std::vector<std::pair<std::string, std::string>> files = SampleFighterFiles(f, definition);
    for (const std::string& texture : f.definition.Variants[5]) files.emplace_back(texture, PictureForEntry(texture));
    for (size_t i = 0; i < files.size(); ++i) {
      if (files[i].second.empty()) {
        if (error) *error = "could not make " + files[i].first;
        return false;
      }
      if (i == 0)
        looseFiles->push_back(files[i]);
      else
        addOnce(CharaPack(id), files[i].first, files[i].second);
    }
    charas.Paths.push_back(definition);
  }

  StageUnityDesc stages;
  stages.SelectableCount = 9;
  std::vector<SampleStage> list = SampleStages();
  for (int id = 0; id < int(list.size()); ++id) {
    std::string file = "Data\\Stage\\" + list[id].Name + ".dat";
    looseFiles->push_back({file, WriteStageFile(list[id].Desc)});
    AddSampleStageFiles(list[id], &packs[StagePack(id)]);
    stages.Paths.push_back(file);
  }

  AddSampleMissions(packs, looseFiles);

  looseFiles->push_back({"Data\\CharaUnity.dat", WriteCharaUnity(charas)});
  looseFiles->push_back({"Data\\StageUnity.dat", WriteStageUnity(stages)});

  // The settings file the game would make on its first start, so that the data folder is
  // complete (the opening movie is on by default), keys included: the game's default map,
  // with no pad plugged in.
  GameSettings saved = *GetSettings();
  SetDefaultSettings();
  SetDefaultKeyMap(0, 0);
  SetDefaultKeyMap(1, 0);
  GameState* state = new GameState();
  looseFiles->push_back({"Data\\GameConfig.dat", WriteGameConfig(273, *GetSettings(), *state)});
  delete state;
  *GetSettings() = saved;
  return true;
}

}  // namespace sampledata
