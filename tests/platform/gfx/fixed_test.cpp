// The fixed-function programs specialised per state against the general program, state by
// state, and the blend states whose GL blending is switched off.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/gfx_test_device.h"

namespace {

using namespace plat::gfx;
using gfxtest::Rgba;

class Fixed : public gfxtest::DeviceTest {
 protected:
  void TearDown() override {
    SetFixedFunctionSpecialisation(true);
    DeviceTest::TearDown();
  }

  static std::vector<uint8_t> Frame() {
    std::vector<uint8_t> px(size_t(kWidth) * kHeight * 4);
    EXPECT_TRUE(ReadPixels(0, 0, kWidth, kHeight, px.data()));
    return px;
  }
};

// A 4 x 4 grid of vertices with every component, written in the layout of `fvf`: normals
// fanning out, colours and specular colours changing per vertex, depth changing for fog.
std::vector<uint8_t> Grid(uint32_t fvf, bool screen) {
  std::vector<uint8_t> out;
  auto put = [&out](const void* p, size_t n) {
    out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  };
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      if (screen) {
        float v[4] = {4.0f + i * 18.0f, 3.0f + j * 14.0f, 0.25f, 1.0f};
        put(v, sizeof v);
      } else {
        float v[3] = {-6.0f + i * 4.0f, 4.5f - j * 3.0f, 6.0f + i * 1.5f + j * 1.0f};
        put(v, sizeof v);
      }
      if (fvf & kFvfNormal) {
        float n[3] = {(i - 1.5f) * 0.5f, (j - 1.5f) * 0.4f, -1.5f};  // not unit length
        put(n, sizeof n);
      }
      if (fvf & kFvfDiffuse) {
        uint32_t c = 0x80000000u | uint32_t(40 + 60 * i) << 16 | uint32_t(200 - 50 * j) << 8 | uint32_t(90 + 30 * i);
        c = (c & 0x00FFFFFF) | uint32_t(100 + 40 * j) << 24;
        put(&c, 4);
      }
      if (fvf & kFvfSpecular) {
        uint32_t c = 0xFF000000u | uint32_t(20 * j) << 16 | uint32_t(30 * i) << 8 | 60u;
        put(&c, 4);
      }
      if (fvf & kFvfTex1) {
        float uv[2] = {i * 0.4f, j * 0.35f};
        put(uv, sizeof uv);
      }
    }
  return out;
}

const uint16_t kGridIndices[] = {0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6,
                                 4, 5, 9, 4, 9, 8, 5, 6, 10, 5, 10, 9, 6, 7, 11, 6, 11, 10,
                                 8, 9, 13, 8, 13, 12, 9, 10, 14, 9, 14, 13, 10, 11, 15, 10, 15, 14};

struct StateCase {
  const char* name;
  bool screen;       // pre-transformed vertices
  uint32_t fvfParts;  // kFvfNormal / kFvfDiffuse / kFvfSpecular / kFvfTex1 on top of the position
  bool texture;
  uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
  bool lighting;
  int lights;        // directional lights switched on
  bool normalize, specular, fog, colorVertex;
  uint32_t diffuseSource, specularSource, ambientSource, emissiveSource;
  float power;
};

constexpr uint32_t kAll = kFvfNormal | kFvfDiffuse | kFvfSpecular | kFvfTex1;

// Each row changes one or two choices from the first; together they cover every choice a
// specialised program compiles in.
const StateCase kCases[] = {
    // name, screen, parts, tex, colour op/args, alpha op/args, lit, lights, norm, specular, fog, cv, sources, power
    {"lit textured", false, kAll, true, kTopModulate, kTaTexture, kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse,
     true, 1, true, true, false, true, kMcsMaterial, kMcsColor2, kMcsMaterial, kMcsMaterial, 8},
    {"three lights, not normalised", false, kAll, true, kTopModulate, kTaTexture, kTaDiffuse, kTopModulate,
     kTaTexture, kTaDiffuse, true, 3, false, true, false, true, kMcsMaterial, kMcsColor2, kMcsMaterial,
     kMcsMaterial, 8},
    {"no lights, untextured", false, kAll, false, kTopModulate, kTaTexture, kTaDiffuse, kTopModulate, kTaTexture,
     kTaDiffuse, true, 0, true, true, false, true, kMcsMaterial, kMcsColor2, kMcsMaterial, kMcsMaterial, 8},
    {"specular off", false, kAll, true, kTopModulate, kTaTexture, kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse,
     true, 2, true, false, false, true, kMcsMaterial, kMcsColor2, kMcsMaterial, kMcsMaterial, 8},
    {"power zero, fog", false, kAll, true, kTopModulate, kTaTexture, kTaDiffuse, kTopModulate, kTaTexture,
     kTaDiffuse, true, 1, true, true, true, true, kMcsMaterial, kMcsColor2, kMcsMaterial, kMcsMaterial, 0},
    {"vertex colour sources", false, kAll, true, kTopModulate, kTaTexture, kTaDiffuse, kTopModulate, kTaTexture,
     kTaDiffuse, true, 1, true, true, false, true, kMcsColor1, kMcsColor2, kMcsColor1, kMcsColor2, 8},
    {"sources without vertex colours", false, kFvfNormal | kFvfTex1, true, kTopModulate, kTaTexture, kTaDiffuse,
     kTopModulate, kTaTexture, kTaDiffuse, true, 1, true, true, false, true, kMcsColor1, kMcsColor2, kMcsColor1,
     kMcsColor2, 8},
    {"colour vertex off", false, kAll, true, kTopModulate, kTaTexture, kTaDiffuse, kTopModulate, kTaTexture,
     kTaDiffuse, true, 1, true, true, false, false, kMcsColor1, kMcsColor2, kMcsColor1, kMcsColor2, 8},
    {"unlit, fog", false, kAll, true, kTopModulate, kTaTexture, kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse,
     false, 1, true, true, true, true, kMcsColor1, kMcsColor2, kMcsMaterial, kMcsMaterial, 8},
    {"unlit without specular", false, kFvfDiffuse | kFvfTex1, true, kTopModulate, kTaTexture, kTaDiffuse,
     kTopModulate, kTaTexture, kTaDiffuse, false, 1, true, true, false, true, kMcsColor1, kMcsColor2, kMcsMaterial,
     kMcsMaterial, 8},
    {"select texture / diffuse", true, kAll, true, kTopSelectArg1, kTaTexture, kTaDiffuse, kTopSelectArg2,
     kTaTexture, kTaDiffuse, false, 0, false, true, false, true, kMcsColor1, kMcsColor2, kMcsMaterial,
     kMcsMaterial, 0},
    {"factor and specular args", true, kAll, true, kTopModulate, kTaTFactor, kTaSpecular, kTopAdd, kTaTFactor,
     kTaTexture, false, 0, false, false, false, true, kMcsColor1, kMcsColor2, kMcsMaterial, kMcsMaterial, 0},
    {"modulate 2x / add", true, kAll, true, kTopModulate2x, kTaTexture, kTaDiffuse, kTopAdd, kTaTexture, kTaCurrent,
     false, 0, false, true, false, true, kMcsColor1, kMcsColor2, kMcsMaterial, kMcsMaterial, 0},
    {"disabled", true, kAll, true, kTopDisable, kTaTexture, kTaDiffuse, kTopDisable, kTaTexture, kTaDiffuse, false,
     0, false, true, true, true, kMcsColor1, kMcsColor2, kMcsMaterial, kMcsMaterial, 0},
    {"screen untextured", true, kFvfDiffuse, false, kTopModulate, kTaTexture, kTaDiffuse, kTopSelectArg1,
     kTaTexture, kTaDiffuse, true, 1, false, true, true, true, kMcsColor1, kMcsColor2, kMcsMaterial, kMcsMaterial,
     0},
};

void ApplyCase(const StateCase& c) {
  SetTextureStageState(0, kTssColorOp, c.colorOp);
  SetTextureStageState(0, kTssColorArg1, c.colorArg1);
  SetTextureStageState(0, kTssColorArg2, c.colorArg2);
  SetTextureStageState(0, kTssAlphaOp, c.alphaOp);
  SetTextureStageState(0, kTssAlphaArg1, c.alphaArg1);
  SetTextureStageState(0, kTssAlphaArg2, c.alphaArg2);
  SetRenderState(kRsLighting, c.lighting);
  SetRenderState(kRsNormalizeNormals, c.normalize);
  SetRenderState(kRsSpecularEnable, c.specular);
  SetRenderState(kRsFogEnable, c.fog);
  SetRenderState(kRsColorVertex, c.colorVertex);
  SetRenderState(kRsDiffuseMaterialSource, c.diffuseSource);
  SetRenderState(kRsSpecularMaterialSource, c.specularSource);
  SetRenderState(kRsAmbientMaterialSource, c.ambientSource);
  SetRenderState(kRsEmissiveMaterialSource, c.emissiveSource);
  Material m;
  m.diffuse = {0.8f, 0.6f, 0.9f, 0.7f};
  m.ambient = {0.3f, 0.5f, 0.2f, 1};
  m.specular = {0.9f, 0.7f, 0.5f, 1};
  m.emissive = {0.1f, 0.05f, 0.2f, 1};
  m.power = c.power;
  SetMaterial(m);
  const Vec3 dirs[3] = {{0.3f, -0.4f, 1}, {-0.6f, 0.2f, 0.8f}, {0, 0.7f, 0.5f}};
  for (uint32_t i = 0; i < 3; ++i) {
    Light l;
    l.diffuse = {0.7f - 0.2f * i, 0.5f, 0.3f + 0.2f * i, 1};
    l.specular = {0.6f, 0.6f + 0.1f * i, 0.4f, 1};
    l.ambient = {0.05f * i, 0.1f, 0.05f, 1};
    l.direction = dirs[i];
    SetLight(i, l);
    LightEnable(i, int(i) < c.lights);
  }
}

TEST_F(Fixed, SpecialisedProgramsDrawWhatTheGeneralProgramDraws) {
  SetTransform(kTsProjection, gfxtest::TestPerspective(0.6f));
  Matrix view{};
  for (int i = 0; i < 4; ++i) view.m[i][i] = 1;
  view.m[3][0] = 0.2f;  // an eye off the axis, for the specular highlight
  SetTransform(kTsView, view);
  SetRenderState(kRsCullMode, kCullNone);
  SetRenderState(kRsAmbient, 0xFF203040);
  SetRenderState(kRsTextureFactor, 0x9060A0C0);
  SetRenderState(kRsFogColor, 0xFF80C040);
  SetRenderState(kRsFogVertexMode, kFogLinear);
  SetRenderState(kRsFogStart, FloatBits(8.0f));
  SetRenderState(kRsFogEnd, FloatBits(20.0f));
  SetSamplerState(0, kSampMagFilter, kFilterLinear);
  Texture* t = CreateTexture(4, 4, 1, 0, kFmtA8R8G8B8, kPoolManaged);
  ASSERT_NE(t, nullptr);
  uint8_t texels[4 * 4 * 4];
  for (int i = 0; i < 16; ++i) {
    texels[i * 4 + 0] = uint8_t(60 * (i % 4) + 20);
    texels[i * 4 + 1] = uint8_t(200 - 12 * i);
    texels[i * 4 + 2] = uint8_t(16 * i);
    texels[i * 4 + 3] = uint8_t(255 - 14 * i);
  }
  ASSERT_TRUE(UpdateTextureLevelRgba(t, 0, texels));
  for (const StateCase& c : kCases) {
    ApplyCase(c);
    uint32_t fvf = (c.screen ? kFvfXyzRhw : kFvfXyz) | c.fvfParts;
    std::vector<uint8_t> vertices = Grid(fvf, c.screen);
    SetTexture(0, c.texture ? t : nullptr);
    std::vector<uint8_t> frames[2];
    for (int general = 0; general < 2; ++general) {
      SetFixedFunctionSpecialisation(general == 0);
      Clear(0xFF102030);
      SetFvf(fvf);
      ASSERT_TRUE(DrawIndexedPrimitiveUP(kPtTriangleList, 0, 16, 18, kGridIndices, kFmtIndex16, vertices.data(),
                                         FvfSize(fvf)));
      frames[general] = Frame();
    }
    // The grid covers a good part of the frame, so a fault shows in many pixels.
    size_t covered = 0, differ = 0;
    int worst = 0;
    for (size_t i = 0; i < frames[0].size(); i += 4) {
      bool background = frames[1][i] == 0x10 && frames[1][i + 1] == 0x20 && frames[1][i + 2] == 0x30;
      covered += background ? 0 : 1;
      for (int k = 0; k < 4; ++k) {
        int d = std::abs(int(frames[0][i + k]) - int(frames[1][i + k]));
        worst = std::max(worst, d);
        differ += d ? 1 : 0;
      }
    }
    EXPECT_GT(covered, size_t(kWidth * kHeight / 4)) << c.name;
    EXPECT_LE(worst, 1) << c.name << ": " << differ << " channels differ";
  }
  ReleaseTexture(t);
}

// Blending with the factors one and zero is switched off in GL; the switches in and out of it
// must still blend exactly as the states say.
TEST_F(Fixed, BlendStatesReadBackTheSamePixels) {
  struct Case { const char* name; uint32_t enable, src, dst, op; int r, g, b; };
  // Destination (80, 160, 40); source (200, 100, 0) with alpha 128 (0.502).
  const Case cases[] = {
      {"one zero", 1, kBlendOne, kBlendZero, kOpAdd, 200, 100, 0},
      {"alpha", 1, kBlendSrcAlpha, kBlendInvSrcAlpha, kOpAdd, 140, 130, 20},
      {"one zero subtract", 1, kBlendOne, kBlendZero, kOpSubtract, 200, 100, 0},
      {"add", 1, kBlendOne, kBlendOne, kOpAdd, 255, 255, 40},
      {"off", 0, kBlendSrcAlpha, kBlendInvSrcAlpha, kOpAdd, 200, 100, 0},
      {"on again", 1, kBlendSrcAlpha, kBlendInvSrcAlpha, kOpAdd, 140, 130, 20},
      {"one zero reverse subtract", 1, kBlendOne, kBlendZero, kOpRevSubtract, 0, 0, 0},
      {"one zero min", 1, kBlendOne, kBlendZero, kOpMin, 80, 100, 0},
      {"one zero max", 1, kBlendOne, kBlendZero, kOpMax, 200, 160, 40},
      {"one zero again", 1, kBlendOne, kBlendZero, kOpAdd, 200, 100, 0},
  };
  SetTextureStageState(0, kTssAlphaOp, kTopSelectArg2);  // the source alpha is the vertex's
  for (const Case& c : cases) {
    SetRenderState(kRsAlphaBlendEnable, c.enable);
    SetRenderState(kRsSrcBlend, c.src);
    SetRenderState(kRsDestBlend, c.dst);
    SetRenderState(kRsBlendOp, c.op);
    Clear(0xFF50A028);
    gfxtest::FillQuad(0, 0, 16, 16, 0x80C86400);
    Rgba p = Pixel(8, 8);
    EXPECT_TRUE(gfxtest::Near(p, c.r, c.g, c.b, 2)) << c.name << " " << p;
  }
  // A reset forgets the states: blending is off again, and turning it on blends.
  PresentParams pp;
  ASSERT_EQ(Reset(pp), kOk);
  SetTextureStageState(0, kTssAlphaOp, kTopSelectArg2);
  Clear(0xFF50A028);
  gfxtest::FillQuad(0, 0, 16, 16, 0x80C86400);
  EXPECT_TRUE(gfxtest::Near(Pixel(8, 8), 200, 100, 0, 2));
  SetRenderState(kRsAlphaBlendEnable, 1);
  SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
  SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
  Clear(0xFF50A028);
  gfxtest::FillQuad(0, 0, 16, 16, 0x80C86400);
  EXPECT_TRUE(gfxtest::Near(Pixel(8, 8), 140, 130, 20, 2)) << Pixel(8, 8);
}

}  // namespace
