#include "shots_support.h"

#include <filesystem>
#include <fstream>

#include "engine/effect.h"
#include "engine/meshslots.h"
#include "engine/skinmesh.h"
#include "tools/sampledata/efc_writer.h"
#include "tools/sampledata/xfile_writer.h"

namespace shottest {

namespace {

void WriteFile(const char* path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
}

bool IsBlastEffect(uint16_t slot) {
  for (uint16_t b : {307, 334, 204, 263, 11, 12, 13, 152, 291, 293, 280, 358, 359, 278})
    if (b == slot) return true;
  return false;
}

}  // namespace

std::vector<ShotEcho>& ShotEchoes() {
  static std::vector<ShotEcho> echoes;
  return echoes;
}

void ShotTest::LoadPlaceholderEffect(uint16_t slot) {
  ASSERT_TRUE(LoadEffectFromFile(IsBlastEffect(slot) ? "Effect\\blast.efc" : "Effect\\shot.efc", slot, false, ""));
}

void ShotTest::SetUpTestSuite() {
  FighterTest::SetUpTestSuite();
  for (auto [file, seconds] : {std::pair{"Effect/shot.efc", 1.0f}, std::pair{"Effect/blast.efc", 3.0f}}) {
    EfcSource efc;
    efc.elements.push_back(MakeEfcElement("white.png", 0.0f, seconds));
    efc.elements[0].keyframes = {MakeEfcKeyframe(0.0f)};
    WriteFile(file, WriteEfc(efc));
  }
  for (uint16_t slot = 0; slot < 369; ++slot) LoadPlaceholderEffect(slot);

  std::vector<sampledata::FigureAnimation> sets;
  for (int i = 0; i < 5; ++i) sets.push_back({"Set" + std::to_string(i), kCreatureSetSeconds[i], 10.0f});
  std::vector<sampledata::FigureBone> bones = sampledata::HumanoidFigureBones();
  WriteFile("Model/Creature.x", sampledata::WriteXText(sampledata::MakeRiggedFigureX(bones, sets)));
  for (uint16_t slot = 0; slot < 2; ++slot) {
    ASSERT_TRUE(LoadSkinMeshFromFile("Model\\Creature.x", slot));
    CSkinMesh* mesh = GetSkinMesh(slot);
    mesh->CreateAttachPoints(9);
    for (uint32_t k = 0; k < 9; ++k) ASSERT_TRUE(mesh->SetAttachPoint(bones[k + 4].name.c_str(), 5.0f, 0, k));
  }
  ASSERT_TRUE(InitShots());
}

void ShotTest::TearDownTestSuite() {
  ReleaseShots();
  ReleaseSkinMesh(0);
  ReleaseSkinMesh(1);
  FighterTest::TearDownTestSuite();
}

void ShotTest::SetUp() {
  FighterTest::SetUp();
  ShotEchoes().clear();
  ClearShots();
}

void ShotTest::TearDown() {
  ClearShots();
  FighterTest::TearDown();
}

std::vector<CShot*> ShotTest::Shots() {
  std::vector<CShot*> out;
  for (CShot* s = g_ShotListHead->GetNext(); s && s->GetNext(); s = s->GetNext()) out.push_back(s);
  return out;
}

int ShotTest::EffectSlot(const CEffectInstance* e) {
  if (!e) return -1;
  for (uint16_t i = 0; i < g_EffectDefinitionCount; ++i)
    if (g_EffectDefinitions[i] && g_EffectDefinitions[i] == e->GetDefinition()) return i;
  return -1;
}

std::vector<CEffectInstance*> ShotTest::LiveInstances() {
  std::vector<CEffectInstance*> out;
  for (CEffectInstance* i = g_EffectHead->GetNext(); i && i != g_EffectTail; i = i->GetNext()) out.push_back(i);
  return out;
}

}  // namespace shottest

// ---- recording fakes over the shot broadcasts' stand-ins ----
int BroadcastSpawnShot(CShot*, const CVector3*, float power, uint8_t type, CChara*, CChara*, int16_t serial) {
  shottest::ShotEchoes().push_back({"spawn", serial, type, power});
  return 0;
}
int BroadcastTriggerShot(int16_t serial) {
  shottest::ShotEchoes().push_back({"trigger", serial, -1, 0});
  return 0;
}
int BroadcastDestroyShot(int16_t serial) {
  shottest::ShotEchoes().push_back({"destroy", serial, -1, 0});
  return 0;
}
