// Loading meshes from loose files and packs without a device (textures stay empty), the
// geometry copies, and both loaders against mutated files.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/mesh.h"
#include "engine/mesherrors.h"
#include "engine/meshslots.h"
#include "engine/pack.h"
#include "engine/skinmesh.h"
#include "tests/support/mesh_fixtures.h"
#include "tests/support/mutate.h"
#include "tools/sampledata/pack_writer.h"
#include "tools/sampledata/xfile_writer.h"

namespace {

using vorn_test::MessageBoxCatcher;
using vorn_test::ScratchFolder;

// A box of half sizes 1, 2 and 3 has 4 vertices per face, giving 24 vertices and 12 triangles, or
// 36 indices. Its sphere radius is sqrt(1+4+9) = sqrt(14). CopyPositions and CopyIndices allocate
// arrays that the caller frees with delete[].
TEST(XMeshLoad, GeometryCopiesSphereAndReload) {
  ScratchFolder dir;
  MessageBoxCatcher boxes;
  sampledata::BoxOptions o;
  o.half[0] = 1, o.half[1] = 2, o.half[2] = 3;
  dir.Write("box.x", sampledata::WriteXBinary(sampledata::MakeBoxX(o)));
  CXMesh mesh;
  ASSERT_TRUE(mesh.LoadFromFile("box.x"));
  EXPECT_STREQ(mesh.GetPath(), "box.x");
  EXPECT_EQ(mesh.GetMaterialCount(), 1u);  // no material list: one grey material
  EXPECT_EQ(mesh.GetMaterial(0)->diffuse[0], 0.5f);
  EXPECT_EQ(mesh.GetMaterial(0)->ambient[0], 0.5f);
  MeshPositions pos;
  ASSERT_TRUE(mesh.CopyPositions(&pos));
  EXPECT_EQ(pos.count, 24u);
  EXPECT_EQ(pos.stride, 32u);
  EXPECT_EQ(pos.positions[0].x, 1.0f);
  EXPECT_EQ(std::fabs(pos.positions[5].y), 2.0f);
  MeshIndices idx;
  ASSERT_TRUE(mesh.CopyIndices(&idx));
  EXPECT_EQ(idx.count, 12u);
  EXPECT_EQ(idx.indices[0], 0);
  EXPECT_EQ(idx.indices[35], 23);
  delete[] pos.positions;
  delete[] idx.indices;
  CVector3 c;
  float r = 0;
  EXPECT_FALSE(mesh.ComputeBoundingSphere(nullptr, &r));
  ASSERT_TRUE(mesh.ComputeBoundingSphere(&c, &r));
  EXPECT_NEAR(r, std::sqrt(14.0f), 1e-5f);

  // A failed load after a good one leaves the object empty.
  dir.Write("bad.x", "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }");
  // The bad file's only face uses vertex 7 of 3. The failed load shows one message and clears
  // materials, mesh and path, yet the same object loads again afterwards.
  EXPECT_FALSE(mesh.LoadFromFile("bad.x"));
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], MeshFailureText(kMeshFailOpen));
  EXPECT_EQ(mesh.GetMaterialCount(), 0u);
  EXPECT_EQ(mesh.GetD3DXMesh(), nullptr);
  EXPECT_STREQ(mesh.GetPath(), "");
  EXPECT_FALSE(mesh.CopyPositions(&pos));
  mesh.DrawSubset(0);  // nothing to draw, nothing happens
  ASSERT_TRUE(mesh.LoadFromFile("box.x"));
}

TEST(MeshLoad, FromPacks) {
  ScratchFolder dir;
  MessageBoxCatcher boxes;
  plat::XFile fig = vorn_test::MeshTestFigure();
  fig.animationSets.resize(1);
  fig.frames[0]->meshes[0].materials[0].hasTexture = true;
  fig.frames[0]->meshes[0].materials[0].texture = "Chara\\absent.png";
  std::string err;
  ASSERT_TRUE(sampledata::WritePack("m.gdp",
                                    {{"Model\\Box.x", sampledata::WriteXText(sampledata::MakeThreeMaterialBoxX("a.png", nullptr, nullptr))},
                                     {"Model\\Fig.x", sampledata::WriteXBinary(fig)},
                                     {"Model\\Bad.x", "xof 0303txt 0032 {"}},
                                    &err))
      << err;
  CPackFile pack;
  ASSERT_TRUE(pack.Open("m.gdp"));

  CXMesh mesh;
  // A null pack or a missing entry fails without a message box, but a corrupt entry shows one.
  EXPECT_FALSE(mesh.LoadFromPack(nullptr, "Model\\Box.x"));
  EXPECT_FALSE(mesh.LoadFromPack(&pack, "Model\\None.x"));
  EXPECT_TRUE(boxes.texts.empty());  // a missing entry is silent for static meshes
  ASSERT_TRUE(mesh.LoadFromPack(&pack, "Model\\Box.x"));
  EXPECT_STREQ(mesh.GetPath(), "Model\\Box.x");
  EXPECT_EQ(mesh.GetMaterialCount(), 3u);
  EXPECT_EQ(mesh.GetLoadedTextureCount(), 0u);  // "a.png" is not in the pack
  EXPECT_FALSE(mesh.LoadFromPack(&pack, "Model\\Bad.x"));
  EXPECT_EQ(boxes.texts.size(), 1u);

  boxes.texts.clear();
  CSkinMesh skin;
  // Unlike CXMesh, a missing entry counts as a load failure here and shows a box, while a null
  // pack stays silent.
  EXPECT_FALSE(skin.LoadFromPack(nullptr, "Model\\Fig.x"));
  EXPECT_TRUE(boxes.texts.empty());
  EXPECT_FALSE(skin.LoadFromPack(&pack, "Model\\None.x"));
  ASSERT_EQ(boxes.texts.size(), 1u);  // for skinned meshes it is a load failure
  ASSERT_TRUE(skin.LoadFromPack(&pack, "Model\\Fig.x"));
  EXPECT_STREQ(skin.GetPath(), "Model\\Fig.x");
  EXPECT_EQ(skin.GetAnimationSetCount(), 1u);
  plat::TrackDesc d;
  // Loading sets track 0 of the first instance to animation set 0 and enables it.
  skin.GetInstance(0)->controller->GetTrackDesc(0, &d);
  EXPECT_EQ(d.set, 0);
  EXPECT_TRUE(d.enable);
  // The texture is not in the pack: no texture, but the name is listed.
  EXPECT_EQ(skin.GetMeshContainers()[0]->textures[0], nullptr);
  ASSERT_EQ(skin.GetTextureNameCount(), 1u);
  EXPECT_STREQ(skin.GetTextureNames()[0], "Chara\\absent.png");
  EXPECT_EQ(skin.GetMeshContainers()[0]->materials[0].textureFilename, nullptr);

  // A second model replaces the first one whole.
  ScratchFolder other;
  std::vector<sampledata::FigureBone> bones = {{"only", -1, {0, 0, 0}}};
  other.Write("one.x", sampledata::WriteXText(sampledata::MakeRiggedFigureX(bones, {{"A", 1, 5}, {"B", 2, 5}})));
  // The new model's bone, texture name, animation set and instance counts replace the old ones
  // rather than adding to them.
  ASSERT_TRUE(skin.LoadFromFile("one.x"));
  EXPECT_EQ(skin.GetBoneCount(), 1u);
  EXPECT_EQ(skin.GetTextureNameCount(), 0u);
  EXPECT_EQ(skin.GetAnimationSetCount(), 2u);
  EXPECT_EQ(skin.GetInstanceCount(), 1u);
}

TEST(MeshSlots, TablesGrowOnLoadAndKeepFailedObjects) {
  ScratchFolder dir;
  MessageBoxCatcher boxes;
  dir.Write("box.x", sampledata::WriteXText(sampledata::MakeBoxX({})));
  dir.Write("fig.x", sampledata::WriteXText(vorn_test::MeshTestFigure()));
  ReleaseAllXMeshes();
  ReleaseAllSkinMeshes();
  // Tables grow to the highest slot loaded plus one and never shrink on a load inside them.
  EXPECT_TRUE(LoadXMeshFromFile("box.x", 5));
  EXPECT_EQ(GetXMeshCount(), 6u);
  EXPECT_TRUE(LoadXMeshFromFile("box.x", 2));
  EXPECT_EQ(GetXMeshCount(), 6u);
  EXPECT_EQ(FindXMesh("box.x"), 2);  // the lowest slot
  EXPECT_EQ(FindXMesh("BOX.x"), -1);  // byte for byte
  // A failed load still grows the table to 10 and keeps an empty mesh in slot 9, while untouched
  // slot 3 stays null.
  EXPECT_FALSE(LoadXMeshFromFile("absent.x", 9));
  EXPECT_EQ(GetXMeshCount(), 10u);
  ASSERT_NE(GetXMesh(9), nullptr);  // the failed object stays
  EXPECT_EQ(GetXMesh(9)->GetMaterialCount(), 0u);
  EXPECT_EQ(GetXMesh(3), nullptr);
  EXPECT_EQ(GetXMesh(5000), nullptr);
  DrawXMesh(nullptr, 5000);  // out of range: nothing, and the table keeps its size
  DrawXMeshShaded(nullptr, 0xFFFFFFFF, nullptr, 0, nullptr, 3);
  EXPECT_EQ(GetXMeshCount(), 10u);
  ReleaseXMesh(2);
  // With slot 2 released, the lowest copy left is in slot 5. Resizing to 3 then drops it.
  EXPECT_EQ(FindXMesh("box.x"), 5);
  ReleaseXMesh(60000);
  ResizeXMeshTable(3);
  EXPECT_EQ(GetXMeshCount(), 3u);
  EXPECT_EQ(FindXMesh("box.x"), -1);

  EXPECT_EQ(CreateSkinInstance(0), -1);
  EXPECT_EQ(FindFreeSkinInstance(0), -1);
  EXPECT_FALSE(ChangeSkinAnimation(0, 1, 0));
  ASSERT_TRUE(LoadSkinMeshFromFile("fig.x", 1));
  EXPECT_EQ(GetSkinMeshCount(), 2u);
  // Slot 0 is empty, so no instance is made. Loading already created instance 0 of mesh 1, so the
  // next instances are 1 and 2.
  EXPECT_EQ(CreateSkinInstance(0), -1);  // empty slot
  EXPECT_EQ(CreateSkinInstance(1), 1);
  EXPECT_EQ(CreateSkinInstanceEx(-1, -1, 4, -1, 1), 2);
  EXPECT_TRUE(SetSkinInstanceValue(0, 1, 1));
  EXPECT_TRUE(SetSkinInstanceValue(1, 1, 1));
  // Instances 0 and 1 were given value 1, so 2 is the first one left. Once 2 is set as well, none
  // remain.
  EXPECT_EQ(FindFreeSkinInstance(1), 2);
  EXPECT_TRUE(SetSkinInstanceValue(2, 9, 1));
  EXPECT_EQ(FindFreeSkinInstance(1), -1);
  EXPECT_TRUE(ChangeSkinAnimation(0, 1, 1));
  // Asking for the animation already playing returns false.
  EXPECT_FALSE(ChangeSkinAnimation(0, 1, 1));
  GetSkinMesh(1)->AdvanceTime(0, 0.5);
  EXPECT_TRUE(ResetSkinAnimationTime(0, 1));
  EXPECT_EQ(GetSkinMesh(1)->GetInstance(0)->time, 0.0);
  EXPECT_FALSE(DrawSkinMesh(nullptr, 0, 0, 7));
  EXPECT_EQ(FindSkinMesh("fig.x"), 1);
  ReleaseAllSkinMeshes();
  ReleaseAllXMeshes();
  EXPECT_EQ(GetSkinMeshCount(), 0u);
}

TEST(MeshLoad, HumanoidFigureHasTheBonesTheGameBinds) {
  ScratchFolder dir;
  MessageBoxCatcher boxes;
  dir.Write("h.x", sampledata::WriteXText(sampledata::MakeRiggedFigureX(
                       sampledata::HumanoidFigureBones(), {{"Stand", 1, 5}, {"Walk", 0.5f, 20}, {"Hit", 0.25f, 40}})));
  CSkinMesh mesh;
  ASSERT_TRUE(mesh.LoadFromFile("h.x"));
  mesh.CreateAttachPoints(9);
  const char* names[] = {"atama", "mune", "kosi", "l_ude02", "r_ude02", "l_asi02", "r_asi02", "l_asi03", "r_asi03"};
  // Each bone name the game binds must resolve on the humanoid rig, one per attach index 0 to 8.
  for (uint32_t k = 0; k < 9; ++k) EXPECT_TRUE(mesh.SetAttachPoint(names[k], 0, 0, k)) << names[k];
  EXPECT_NEAR(mesh.GetAnimationLength(2), 0.2499, 1e-9);
}

TEST(MeshLoad, SurviveMutants) {
  ScratchFolder dir;
  MessageBoxCatcher boxes;
  plat::XFile fig = vorn_test::MeshTestFigure();
  plat::XFile box = sampledata::MakeThreeMaterialBoxX("a.png", nullptr, "c.png");
  std::vector<std::string> seeds = {sampledata::WriteXText(fig), sampledata::WriteXBinary(fig),
                                    sampledata::WriteXText(box)};
  int loaded = 0;
  // 600 mutants of the three seeds are each written over f.x and loaded by both loaders.
  // Successful skin loads are also updated and, where a container uses method 2, skinned in
  // software. At least two loads must succeed, so the mutation run does not become all rejections.
  vorn_test::RunMutations(seeds, 600, 0xB0E5u, [&](const std::string& s) {
    dir.Write("f.x", s);
    CSkinMesh skin;
    if (skin.LoadFromFile("f.x")) {
      ++loaded;
      CMatrix world;
      world.SetIdentity();
      skin.Update(&world, 0);
      for (uint32_t i = 0; i < skin.GetMeshContainerCount(); ++i)
        if (skin.GetMeshContainers()[i]->method == 2) SkinContainerInSoftware(skin.GetMeshContainers()[i]);
    }
    CXMesh mesh;
    if (mesh.LoadFromFile("f.x")) {
      MeshIndices idx;
      ASSERT_TRUE(mesh.CopyIndices(&idx));
      delete[] idx.indices;
    }
  });
  EXPECT_GE(loaded, 2);
}

}  // namespace
