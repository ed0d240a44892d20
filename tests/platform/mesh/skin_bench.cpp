// Software skinning of a 3000-vertex, 40-bone figure: the per-frame cost of the software
// skinning method for one fighter body.

#include <benchmark/benchmark.h>

#include "platform/gfx/skin.h"
#include "tools/sampledata/xfile_writer.h"

namespace {

void BM_SoftwareSkinning3000x40(benchmark::State& state) {
  // 40 bones of 8 corners each is 320 vertices; a finer figure: 75 corners per bone box is
  // not what the writer makes, so repeat the figure's mesh until it holds 3000 vertices.
  std::vector<sampledata::FigureBone> bones;
  for (int i = 0; i < 40; ++i) bones.push_back({"b" + std::to_string(i), i - 1, {0, i ? 0.1f : 0, 0}});
  plat::XFile f = sampledata::MakeRiggedFigureX(bones, {});
  const plat::XMesh& x = f.frames[0]->meshes[0];
  plat::XMesh big = x;
  while (big.positions.size() < 3000) {
    uint32_t base = (uint32_t)big.positions.size();
    big.positions.insert(big.positions.end(), x.positions.begin(), x.positions.end());
    for (size_t b = 0; b < big.skin.size(); ++b)
      for (size_t i = 0; i < x.skin[b].vertices.size(); ++i) {
        big.skin[b].vertices.push_back(x.skin[b].vertices[i] + base);
        big.skin[b].weights.push_back(x.skin[b].weights[i]);
      }
    for (auto& face : x.faces) big.faces.push_back({face[0] + base, face[1] + base, face[2] + base});
  }
  big.positions.resize(3000);
  big.faces.clear();
  for (uint32_t i = 0; i + 2 < 3000; i += 3) big.faces.push_back({i, i + 1, i + 2});
  for (auto& s : big.skin) {
    std::vector<uint32_t> v;
    std::vector<float> w;
    for (size_t i = 0; i < s.vertices.size(); ++i)
      if (s.vertices[i] < 3000) v.push_back(s.vertices[i]), w.push_back(s.weights[i]);
    s.vertices = v, s.weights = w;
  }
  big.texcoords.clear();
  big.faceMaterials.clear();
  big.materials.clear();
  plat::MeshData src;
  std::vector<uint32_t> vsrc;
  plat::BuildMeshFromX(big, plat::xm::Identity(), &src, &vsrc);
  plat::MeshData withNormals;
  plat::CloneMeshFvf(src, src.fvf | plat::kFvfNormal, &withNormals);
  plat::ComputeNormals(&withNormals);
  plat::SkinInfo skin;
  plat::BuildSkinInfo(big, vsrc, &skin);
  std::vector<plat::xm::Mat> mats(40);
  for (int i = 0; i < 40; ++i) mats[i] = plat::xm::Mul(plat::xm::RotationZ(0.02f * i), plat::xm::Translation(0, 0.01f * i, 0));
  plat::MeshData dst = withNormals;
  for (auto _ : state) {
    plat::UpdateSkinnedMesh(skin, mats.data(), withNormals, &dst);
    benchmark::DoNotOptimize(dst.vertices.data());
  }
  state.counters["vertices"] = withNormals.vertexCount;
  state.counters["bones"] = skin.BoneCount();
}
BENCHMARK(BM_SoftwareSkinning3000x40);

}  // namespace
