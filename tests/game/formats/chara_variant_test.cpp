// Texture variants on a device: entry 0 is the mesh's own texture, further entries come
// from the pack, the setters switch them, and releasing frees every texture exactly once.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/meshslots.h"
#include "engine/pack.h"
#include "engine/skinmesh.h"
#include "game/fighter/chara_data.h"
#include "platform/audio/audio.h"
#include "services/sound.h"
#include "tests/support/core_scratch.h"
#include "tests/support/gfx_test_device.h"
#include "tests/support/mesh_fixtures.h"
#include "tools/sampledata/chara_writer.h"
#include "tools/sampledata/pack_writer.h"
#include "tools/sampledata/png_writer.h"
#include "tools/sampledata/xfile_writer.h"

namespace {

std::string Png(uint32_t argb) {
  std::vector<uint32_t> px(4 * 4, argb);
  return sampledata::EncodePng(4, 4, px.data());
}

plat::XFile Textured(plat::XFile x, const char* texture) {
  x.frames[0]->meshes[0].materials[0].hasTexture = true;
  x.frames[0]->meshes[0].materials[0].texture = texture;
  return x;
}

class CharaVariantTest : public gfxtest::DeviceTest {
 protected:
  void SetUp() override {
    gfxtest::DeviceTest::SetUp();
    plat::UseMemorySoundOutput(true);
    ASSERT_TRUE(InitSound(nullptr, false, 4));
  }
  void TearDown() override {
    ReleaseAllSkinMeshes();
    ShutdownSound();
    plat::UseMemorySoundOutput(false);
    gfxtest::DeviceTest::TearDown();
  }
  // Loads the definition from the pack; false when LoadResources fails.
  bool Load(CCharaData* d, const std::vector<sampledata::PackSource>& extra = {}) {
    sampledata::CharaDesc desc;
    desc.Name = "V";
    desc.BodyMeshFile = "Body.x";
    desc.HitSpheres = {{"kosi", 1, 0, {}}, {"mune", 1, 0, {}}};
    desc.Parts = {{"Sword.x", 1, {}, {}, {}, 1}};
    desc.Variants[0] = {"own", "V1.png", "Absent.png"};
    desc.Variants[6] = {"own", "S1.png"};
    for (const auto& e : extra)
      if (e.name == "Bad.png") desc.Variants[0].push_back("Bad.png");
    std::vector<sampledata::PackSource> pack = {
        {"Body.x", sampledata::WriteXBinary(Textured(vorn_test::MeshTestFigure(), "Body.png"))},
        {"Sword.x", sampledata::WriteXBinary(Textured(
                        sampledata::MakeRiggedFigureX({{"blade", -1, {0, 1, 0}}}, {{"Swing", 1, 10}}), "Sword.png"))},
        {"Body.png", Png(0xFFFF0000)}, {"V1.png", Png(0xFF00FF00)},
        {"Sword.png", Png(0xFF0000FF)}, {"S1.png", Png(0xFFFFFF00)}};
    pack.insert(pack.end(), extra.begin(), extra.end());
    std::string err;
    EXPECT_TRUE(sampledata::WritePack("c.gdp", pack, &err)) << err;
    EXPECT_TRUE(vorn_test::ScratchFolder::Write("c.bin", sampledata::WriteCharaFile(desc)));
    EXPECT_EQ(d->LoadFromFile("c.bin", 0), 1);
    EXPECT_TRUE(pack_.Open("c.gdp"));
    uint16_t skin = 2, mesh = 124, sound = 0;
    return d->LoadResources(&pack_, &skin, &mesh, &sound, 0) == 1;
  }
  vorn_test::ScratchFolder dir_;
  vorn_test::MessageBoxCatcher boxes_;
  CPackFile pack_;
};

TEST_F(CharaVariantTest, SettersAndRelease) {
  CCharaData d;
  ASSERT_TRUE(Load(&d));
  SkinMeshContainer* body = d.GetMesh()->GetMeshContainers()[0];
  SkinMeshContainer* sword = GetSkinMesh(uint16_t(d.Parts[0].MeshSlot))->GetMeshContainers()[0];
  plat::gfx::Texture* own = body->textures[0];
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(d.VariantTable[0][0].Texture, own);
  ASSERT_NE(d.VariantTable[0][1].Texture, nullptr);
  EXPECT_EQ(d.VariantTable[0][2].Texture, nullptr);  // not in the pack
  EXPECT_EQ(d.VariantTable[6][0].Texture, sword->textures[0]);

  struct Case {
    uint8_t entry, table;
    int result;
    plat::gfx::Texture* texture;
  };
  const Case cases[] = {
      {1, 0, 1, d.VariantTable[0][1].Texture},
      {2, 0, 1, own},      // no texture of its own: entry 0's
      {3, 0, 1, nullptr},  // entry number = count: no texture
      {0, 0, 1, own},
      {0, 1, 0, own},      // the body has one material
      {0, 7, 0, own},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(d.SetBodyVariant(c.entry, c.table), c.result) << int(c.entry) << " " << int(c.table);
    EXPECT_EQ(body->textures[0], c.texture) << int(c.entry) << " " << int(c.table);
  }
  EXPECT_EQ(d.SetPartVariant(0, 1, 6), 1);
  EXPECT_EQ(sword->textures[0], d.VariantTable[6][1].Texture);
  EXPECT_EQ(d.SetPartVariant(1, 1, 6), 0);  // no such part

  EXPECT_EQ(d.SetBodyColour(0.5f, 1, 0.25f, 0), 1);
  EXPECT_EQ(body->materials[0].mat.diffuse[0], 1.0f);
  EXPECT_EQ(body->materials[0].mat.ambient[1], 0.25f);
  EXPECT_EQ(body->materials[0].mat.diffuse[3], 0.5f);
  EXPECT_EQ(d.SetMaterialAlpha(0.125f, 0), 1);
  EXPECT_EQ(body->materials[0].mat.specular[3], 0.125f);
  EXPECT_EQ(d.SetMaterialAlpha(1, 5), 0);
  EXPECT_EQ(d.SetPartColour(0, 1, 0, 0, 1), 1);
  EXPECT_EQ(sword->materials[0].mat.diffuse[2], 1.0f);

  // Variants worn by both meshes: each texture is freed once (the address sanitizer
  // checks), and the meshes go.
  EXPECT_EQ(d.SetBodyVariant(1, 0), 1);
  d.ReleaseResources();
  EXPECT_EQ(d.GetMesh(), nullptr);
  EXPECT_EQ(d.VariantTable[0][0].Texture, nullptr);
  EXPECT_EQ(d.ResourcesLoaded, 0);
  // And loaded again.
  uint16_t skin = 10, mesh = 124, sound = 0;
  ASSERT_EQ(d.LoadResources(&pack_, &skin, &mesh, &sound, 0), 1);
  EXPECT_EQ(d.BodyMesh, 10);
  d.Unload();
}

TEST_F(CharaVariantTest, ATextureThatDoesNotCreateFailsThePackLoad) {
  CCharaData d;
  EXPECT_FALSE(Load(&d, {{"Bad.png", "not a picture"}}));
  EXPECT_EQ(d.ResourcesLoaded, 0);
  // What the load made of the tables is gone; the meshes stay registered for the reset.
  EXPECT_EQ(d.VariantTable[0][1].Texture, nullptr);
  d.Unload();
}

}  // namespace
