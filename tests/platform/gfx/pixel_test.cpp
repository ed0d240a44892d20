// Pixel tests of the Direct3D conventions kept above the GL backend.
#include <cmath>
#include <string>

#include "platform/gfx/effect.h"
#include "support/gfx_test_device.h"

namespace {

using namespace plat::gfx;
using gfxtest::FillQuad;
using gfxtest::Near;
using gfxtest::Rgba;
using gfxtest::ScreenVertex;

class Pixels : public gfxtest::DeviceTest {};

TEST_F(Pixels, FilledRectangleCoversExactlyItsPixels) {
  Clear(0xFF000000);
  FillQuad(10, 5, 20, 15, 0xFFFF0000);
  // Probes sit on both sides of each edge of the quad from (10,5) to (20,15): columns 10 and 19
  // and rows 5 and 14 are filled, while column 9, column 20, row 4 and row 15 stay black. So the
  // left and top edges are inclusive and the right and bottom edges exclusive, which gives a 10 by
  // 10 block.
  struct Case { int x, y; bool inside; } cases[] = {
      {10, 5, true}, {19, 14, true}, {15, 10, true},
      {9, 5, false}, {20, 5, false}, {10, 4, false}, {10, 15, false}, {19, 15, false}};
  for (const Case& c : cases) {
    Rgba p = Pixel(c.x, c.y);
    EXPECT_TRUE(c.inside ? Near(p, 255, 0, 0) : Near(p, 0, 0, 0)) << c.x << "," << c.y << " " << p;
  }
}

TEST_F(Pixels, VerticalGradientRunsTopToBottom) {
  Clear(0xFF000000);
  // The top vertices are blue and the bottom ones yellow (ARGB 0xFFFFFF00 has full red and green),
  // so red grows from 0 at row 0 towards 255 at row 48 while blue falls. Row 24 is halfway, which
  // gives red near 128, and row 47 gives about 255 * 47 / 48, close to 250.
  ScreenVertex v[4] = {{0, 0, 0, 1, 0xFF0000FF}, {64, 0, 0, 1, 0xFF0000FF},
                       {64, 48, 0, 1, 0xFFFFFF00}, {0, 48, 0, 1, 0xFFFFFF00}};
  SetFvf(gfxtest::kScreenFvf);
  // Four vertices as a fan make two triangles; the assertion stops the test before pixel reads
  // that would only report an empty target.
  ASSERT_TRUE(DrawPrimitiveUP(kPtTriangleFan, 2, v, sizeof v[0]));
  Rgba top = Pixel(30, 0), mid = Pixel(30, 24), bottom = Pixel(30, 47);
  EXPECT_GT(top.b, 240);
  EXPECT_LT(top.r, 15);
  EXPECT_GT(bottom.r, 240);
  EXPECT_LT(bottom.b, 15);
  EXPECT_NEAR(mid.r, 128, 8);
  // Monotonic down the column.
  int last = -1;
  // Rows 0, 4, ..., 44 are sampled. Because last starts at -1, the first row always passes, and
  // each later row must have at least the red of the row before it.
  for (int y = 0; y < 48; y += 4) {
    int r = Pixel(30, y).r;
    EXPECT_GE(r, last) << y;
    last = r;
  }
}

TEST_F(Pixels, CircleFanFillsTheDiscOnly) {
  Clear(0xFF000000);
  // One centre vertex plus 25 rim vertices: a fan of n triangles takes n + 2 vertices, so 24
  // triangles need 26.
  ScreenVertex v[26];
  float cx = 30, cy = 20, radius = 12;
  v[0] = {cx, cy, 0, 1, 0xFF00FF00};
  for (int i = 0; i <= 24; ++i) {
    // Angles step by 15 degrees, in radians. i = 24 gives 360 degrees, so v[25] lands on v[1] and
    // closes the fan without a gap.
    float a = float(i) * 15.0f * 3.14159265f / 180.0f;
    v[i + 1] = {cx + std::cos(a) * radius, cy + std::sin(a) * radius, 0, 1, 0xFF00FF00};
  }
  SetFvf(gfxtest::kScreenFvf);
  ASSERT_TRUE(DrawPrimitiveUP(kPtTriangleFan, 24, v, sizeof v[0]));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      float d = std::hypot(float(x) - cx, float(y) - cy);
      // Pixels between radius - 1.5 and radius + 1 are not checked, since the 24-sided outline and
      // the edge rules decide them; everything clearly inside must be green and everything clearly
      // outside black.
      if (d < radius - 1.5f) {
        EXPECT_TRUE(Near(Pixel(x, y), 0, 255, 0)) << x << "," << y;
      } else if (d > radius + 1.0f) {
        EXPECT_TRUE(Near(Pixel(x, y), 0, 0, 0)) << x << "," << y;
      }
    }
}

// Texture rows are top first: texel row 0 appears at the top of a sprite. Rows given at a pitch
// wider than the texture (a third texel here, grey) are read at that pitch.
TEST_F(Pixels, TextureRowZeroIsTheTopAndPointSamplingIsExact) {
  // Runs twice. The first pass uses pitch 0 with the 16-byte tight array. The second uses pitch
  // 12, three 4-byte texels per row, with the 24-byte array, whose grey third texel of each row
  // must be skipped.
  for (uint32_t pitch : {0u, 12u}) {
    SCOPED_TRACE(pitch);
    Texture* tex = CreateTexture(2, 2, 1, 0, kFmtA8R8G8B8, kPoolManaged);
    ASSERT_NE(tex, nullptr);
    // A8R8G8B8 in memory is B, G, R, A.
    const uint8_t tight[16] = {0, 0, 255, 255, 0, 255, 0, 255,     // red, green
                               255, 0, 0, 255, 255, 255, 255, 255};  // blue, white
    const uint8_t wide[24] = {0, 0, 255, 255, 0, 255, 0, 255, 128, 128, 128, 255,
                              255, 0, 0, 255, 255, 255, 255, 255, 128, 128, 128, 255};
    ASSERT_TRUE(UpdateTextureLevel(tex, 0, pitch ? wide : tight, pitch));
    // This layout matches kFvfXyzRhw | kFvfDiffuse | kFvfTex1 set below: screen position with rhw,
    // then the diffuse colour, then u and v.
    struct V { float x, y, z, rhw; uint32_t c; float u, v; };
    // The pixel centre lies on whole coordinates, so a quad from -0.5 maps texels 1:1.
    V q[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0}, {31.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
              {31.5f, 31.5f, 0, 1, 0xFFFFFFFF, 1, 1}, {-0.5f, 31.5f, 0, 1, 0xFFFFFFFF, 0, 1}};
    Clear(0xFF000000);
    SetFvf(kFvfXyzRhw | kFvfDiffuse | kFvfTex1);
    SetTexture(0, tex);
    // The diffuse colour is white with alpha 255, so modulating by it leaves the texel values as
    // they are.
    SetTextureStageState(0, kTssAlphaOp, kTopModulate);
    ASSERT_TRUE(DrawPrimitiveUP(kPtTriangleFan, 2, q, sizeof q[0]));
    // Each of these four probes lies inside one 16 by 16 quadrant: texel row 0 (red, green) must
    // appear in the top half and texel row 1 (blue, white) in the bottom half.
    EXPECT_TRUE(Near(Pixel(4, 4), 255, 0, 0)) << Pixel(4, 4);
    EXPECT_TRUE(Near(Pixel(27, 4), 0, 255, 0)) << Pixel(27, 4);
    EXPECT_TRUE(Near(Pixel(4, 27), 0, 0, 255)) << Pixel(4, 27);
    EXPECT_TRUE(Near(Pixel(27, 27), 255, 255, 255)) << Pixel(27, 27);
    // Exact texel boundary with point sampling: column 15 red, 16 green.
    EXPECT_TRUE(Near(Pixel(15, 0), 255, 0, 0)) << Pixel(15, 0);
    // Pixel 15 samples u = 15.5 / 32, about 0.484, inside texel 0; pixel 16 samples 16.5 / 32,
    // about 0.516, inside texel 1, so no blend of the two may appear at the seam.
    EXPECT_TRUE(Near(Pixel(16, 0), 0, 255, 0)) << Pixel(16, 0);
    // Released inside the loop, so the second pitch starts from a fresh texture.
    ReleaseTexture(tex);
  }
}

TEST_F(Pixels, AlphaTestGreaterFiveDiscardsAlphaZeroToFive) {
  // The alpha test keeps a fragment only when its alpha is greater than the reference 5: alpha 5
  // is dropped and alpha 6 is kept, which is the boundary this test checks.
  SetRenderState(kRsAlphaTestEnable, 1);
  SetRenderState(kRsAlphaRef, 5);
  SetRenderState(kRsAlphaFunc, kCmpGreater);
  SetTextureStageState(0, kTssAlphaOp, kTopModulate);
  Clear(0xFF000000);
  // Blending off: a surviving fragment writes pure white whatever its alpha.
  const uint32_t alphas[] = {0, 1, 5, 6, 7, 128, 255};
  // Seven strips, each 8 pixels wide and white, with its own alpha in the top byte; for example, i
  // = 3 covers x 24 to 31 with alpha 6.
  for (int i = 0; i < 7; ++i) FillQuad(float(i * 8), 0, float(i * 8 + 8), 8, alphas[i] << 24 | 0xFFFFFF);
  for (int i = 0; i < 7; ++i) {
    bool kept = alphas[i] > 5;
    // Probes the middle of strip i, at x = i * 8 + 4, away from the shared edges.
    Rgba p = Pixel(i * 8 + 4, 4);
    EXPECT_TRUE(kept ? Near(p, 255, 255, 255) : Near(p, 0, 0, 0)) << "alpha " << alphas[i] << " " << p;
  }
}

TEST_F(Pixels, StencilMaskPassesOnlyInsideTheWrittenShape) {
  Clear(0xFF000000);
  // First pass: with func always and pass op replace, every covered pixel gets stencil value 1.
  // Colour writes are masked off, so the white quad leaves no colour.
  SetRenderState(kRsStencilEnable, 1);
  SetRenderState(kRsStencilFunc, kCmpAlways);
  SetRenderState(kRsStencilRef, 1);
  SetRenderState(kRsStencilPass, kStReplace);
  SetRenderState(kRsColorWriteEnable, 0);
  FillQuad(10, 10, 30, 30, 0xFFFFFFFF);
  EXPECT_TRUE(Near(Pixel(20, 20), 0, 0, 0)) << "colour writes were off";
  // 0xF turns all four channel write bits back on.
  SetRenderState(kRsColorWriteEnable, 0xF);
  // Second pass: equal against ref 1 lets the full-target green quad through only where the first
  // pass wrote 1, the square from (10,10) to (29,29); (9,20) and (30,20) fall just outside it.
  SetRenderState(kRsStencilFunc, kCmpEqual);
  SetRenderState(kRsStencilPass, kStKeep);
  FillQuad(0, 0, 64, 48, 0xFF00FF00);
  EXPECT_TRUE(Near(Pixel(20, 20), 0, 255, 0));
  EXPECT_TRUE(Near(Pixel(10, 10), 0, 255, 0));
  EXPECT_TRUE(Near(Pixel(9, 20), 0, 0, 0));
  EXPECT_TRUE(Near(Pixel(30, 20), 0, 0, 0));
  // Third pass: not equal passes only outside the square, so red fills there while the green
  // inside stays; the pass op is still keep, so the stencil is unchanged.
  SetRenderState(kRsStencilFunc, kCmpNotEqual);
  FillQuad(0, 0, 64, 48, 0xFFFF0000);
  EXPECT_TRUE(Near(Pixel(20, 20), 0, 255, 0));
  EXPECT_TRUE(Near(Pixel(40, 40), 255, 0, 0));
}

// Two quads through a left-handed projection with depth 0..1: the nearer one wins in
// either drawing order.
TEST_F(Pixels, DepthZeroToOneOrdersOverlappingQuads) {
  // Left-handed perspective with a vertical field of view of 1 radian, aspect 64 / 48, near 1 and
  // far 100. With m[2][3] = 1 the clip w is view z, and depth comes out as f (z - n) / ((f - n)
  // z), which is 0 at z = n and 1 at z = f.
  float n = 1.0f, f = 100.0f, cot = 1.0f / std::tan(0.5f);
  Matrix proj{};
  proj.m[0][0] = cot / (64.0f / 48.0f);
  proj.m[1][1] = cot;
  proj.m[2][2] = f / (f - n);
  proj.m[2][3] = 1;
  proj.m[3][2] = -n * f / (f - n);
  SetTransform(kTsProjection, proj);
  SetRenderState(kRsLighting, 0);
  SetRenderState(kRsCullMode, kCullNone);
  struct V { float x, y, z; uint32_t c; };
  auto quad = [](float z, float half, uint32_t c) {
    V v[4] = {{-half, half, z, c}, {half, half, z, c}, {half, -half, z, c}, {-half, -half, z, c}};
    SetFvf(kFvfXyz | kFvfDiffuse);
    EXPECT_TRUE(DrawPrimitiveUP(kPtTriangleFan, 2, v, sizeof v[0]));
  };
  // Both drawing orders are tried. z 5 gives depth 400 / 495, about 0.81, and z 10 gives 900 /
  // 990, about 0.91, so green must win at the centre either way. The green quad reaches about 1.83
  // * 0.5 / 5 * 24, some 4 pixels from the centre row, so row 18 shows the red quad, which reaches
  // about 9 pixels.
  for (int order = 0; order < 2; ++order) {
    Clear(0xFF000000);
    if (order == 0) {
      quad(10.0f, 2.0f, 0xFFFF0000);
      quad(5.0f, 0.5f, 0xFF00FF00);
    } else {
      quad(5.0f, 0.5f, 0xFF00FF00);
      quad(10.0f, 2.0f, 0xFFFF0000);
    }
    EXPECT_TRUE(Near(Pixel(32, 24), 0, 255, 0)) << "order " << order << " " << Pixel(32, 24);
    EXPECT_TRUE(Near(Pixel(32, 18), 255, 0, 0)) << "order " << order;
  }
  // Just behind the near plane (depth 0.05) is drawn; in front of it (depth < 0) is
  // clipped, which a -1..1 depth range would not do.
  Clear(0xFF000000);
  // z 1.05 gives 100 * 0.05 / (99 * 1.05), about 0.048, just inside the depth range.
  quad(1.05f, 0.2f, 0xFF0000FF);
  EXPECT_TRUE(Near(Pixel(32, 24), 0, 0, 255)) << Pixel(32, 24);
  Clear(0xFF000000);
  // z 0.9 gives 100 * -0.1 / (99 * 0.9), about -0.11, so the quad is clipped and the centre stays
  // black.
  quad(0.9f, 0.2f, 0xFF0000FF);
  EXPECT_TRUE(Near(Pixel(32, 24), 0, 0, 0)) << Pixel(32, 24);
}

// Clockwise faces on screen are front faces; cull mode CCW removes the others, also when
// drawing into a render target (which GL stores upside down).
TEST_F(Pixels, CullModeCcwRemovesCounterClockwiseFaces) {
  // Same 64 by 48 size as the back buffer, so the same probes work for both targets.
  Texture* rt = CreateTexture(64, 48, 1, kUsageRenderTarget, kFmtA8R8G8B8, kPoolDefault);
  ASSERT_NE(rt, nullptr);
  // A null target selects the back buffer; the loop then repeats the check on the render target
  // texture.
  for (Texture* target : {static_cast<Texture*>(nullptr), rt}) {
    ASSERT_TRUE(SetRenderTarget(target));
    Clear(0xFF000000);
    SetRenderState(kRsCullMode, kCullCcw);
    // On screen with y down, (0,0) to (30,0) to (0,30) turns clockwise; the green triangle (34,0),
    // (34,30), (63,0) turns counter-clockwise and must be culled.
    ScreenVertex cw[3] = {{0, 0, 0, 1, 0xFFFF0000}, {30, 0, 0, 1, 0xFFFF0000}, {0, 30, 0, 1, 0xFFFF0000}};
    ScreenVertex ccw[3] = {{34, 0, 0, 1, 0xFF00FF00}, {34, 30, 0, 1, 0xFF00FF00}, {63, 0, 0, 1, 0xFF00FF00}};
    SetFvf(gfxtest::kScreenFvf);
    ASSERT_TRUE(DrawPrimitiveUP(kPtTriangleList, 1, cw, sizeof cw[0]));
    ASSERT_TRUE(DrawPrimitiveUP(kPtTriangleList, 1, ccw, sizeof ccw[0]));
    EXPECT_TRUE(Near(Pixel(5, 5), 255, 0, 0)) << (target ? "target" : "back buffer");
    EXPECT_TRUE(Near(Pixel(38, 5), 0, 0, 0)) << (target ? "target" : "back buffer");
  }
  // The back buffer is made the target again before rt is released, so the device is not left
  // drawing into it.
  SetRenderTarget(nullptr);
  ReleaseTexture(rt);
}

// A lit quad fogged linearly by its view depth.
TEST_F(Pixels, LinearVertexFogOnALitQuad) {
  SetTransform(kTsProjection, gfxtest::TestPerspective(0.5f));
  SetRenderState(kRsCullMode, kCullNone);
  SetRenderState(kRsLighting, 1);
  SetRenderState(kRsAmbient, 0);
  Light l;
  l.type = kLightDirectional;
  l.diffuse = {1, 1, 1, 1};
  l.direction = {0, 0, 1};  // shining into the screen, onto a quad facing the viewer
  ASSERT_TRUE(SetLight(0, l));
  ASSERT_TRUE(LightEnable(0, true));
  Material m{};
  m.diffuse = {1, 0, 0, 1};
  SetMaterial(m);
  struct V { float x, y, z, nx, ny, nz; };
  auto quad = [](float z) {
    // The normals point towards the viewer, against the light direction, so the diffuse term is at
    // its full value.
    V v[4] = {{-50, 50, z, 0, 0, -1}, {50, 50, z, 0, 0, -1}, {50, -50, z, 0, 0, -1}, {-50, -50, z, 0, 0, -1}};
    SetFvf(kFvfXyz | kFvfNormal);
    EXPECT_TRUE(DrawPrimitiveUP(kPtTriangleFan, 2, v, sizeof v[0]));
  };
  // Unfogged: fully lit red.
  Clear(0xFF000000);
  quad(20);
  EXPECT_TRUE(Near(Pixel(32, 24), 255, 0, 0)) << Pixel(32, 24);
  SetRenderState(kRsFogEnable, 1);
  SetRenderState(kRsFogVertexMode, kFogLinear);
  SetRenderState(kRsFogColor, 0xFF0000FF);
  SetRenderState(kRsFogStart, FloatBits(10));
  SetRenderState(kRsFogEnd, FloatBits(30));
  // Linear fog keeps (30 - z) / 20 of the lit red and adds the rest as fog blue. z 20 keeps half
  // (128 red, 127 blue) and z 25 a quarter (64, 191). z 5 lies before the fog start and stays red;
  // z 40 lies past the end and is all blue.
  struct Case { float z; int r, b; } cases[] = {{5, 255, 0}, {20, 128, 127}, {25, 64, 191}, {40, 0, 255}};
  for (const Case& c : cases) {
    Clear(0xFF000000);
    quad(c.z);
    Rgba p = Pixel(32, 24);
    EXPECT_TRUE(Near(p, c.r, 0, c.b, 3)) << "z " << c.z << " " << p;
  }
  // Lighting follows the normal: a light from behind leaves only black.
  SetRenderState(kRsFogEnable, 0);
  // The light now points the same way as the normals, so the diffuse term clamps to zero; with
  // ambient 0, nothing remains.
  l.direction = {0, 0, -1};
  SetLight(0, l);
  // A grey clear makes a drawn black quad distinguishable from an undrawn pixel.
  Clear(0xFF808080);
  quad(20);
  EXPECT_TRUE(Near(Pixel(32, 24), 0, 0, 0)) << Pixel(32, 24);
}

TEST_F(Pixels, BackBufferRectangleCopiedIntoARenderTargetTheRightWayUp) {
  Clear(0xFF000000);
  FillQuad(0, 0, 32, 8, 0xFFFF0000);    // top band red
  FillQuad(0, 8, 32, 16, 0xFF00FF00);   // bottom band green
  FillQuad(32, 0, 64, 16, 0xFF0000FF);  // outside the copied rectangle
  Texture* rt = CreateTexture(32, 32, 1, kUsageRenderTarget, kFmtX8R8G8B8, kPoolDefault);
  ASSERT_NE(rt, nullptr);
  // Source rows 0 to 15 of the left half (red rows 0 to 7, green rows 8 to 15) go to rows 4 to 19
  // of the 32 by 32 target. So red must fill rows 4 to 11 and green rows 12 to 19. The probes at
  // rows 11 and 12 sit either side of that seam, and row 2 lies above the copied rectangle.
  Rect src{0, 0, 32, 16};
  Rect dst{0, 4, 32, 20};
  ASSERT_TRUE(CopyBackBufferToTexture(&src, rt, &dst));
  // The reads below go to rt, which is now the render target.
  ASSERT_TRUE(SetRenderTarget(rt));
  EXPECT_TRUE(Near(Pixel(10, 5), 255, 0, 0)) << Pixel(10, 5);
  EXPECT_TRUE(Near(Pixel(10, 11), 255, 0, 0));
  EXPECT_TRUE(Near(Pixel(10, 12), 0, 255, 0));
  EXPECT_TRUE(Near(Pixel(10, 19), 0, 255, 0));
  EXPECT_TRUE(Near(Pixel(10, 2), 0, 0, 0));
  ASSERT_TRUE(SetRenderTarget(nullptr));
  // Drawn back as a sprite, the copy shows red above green again.
  Clear(0xFF000000);
  struct V { float x, y, z, rhw; uint32_t c; float u, v; };
  V q[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0}, {31.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
            {31.5f, 31.5f, 0, 1, 0xFFFFFFFF, 1, 1}, {-0.5f, 31.5f, 0, 1, 0xFFFFFFFF, 0, 1}};
  SetFvf(kFvfXyzRhw | kFvfDiffuse | kFvfTex1);
  SetTexture(0, rt);
  ASSERT_TRUE(DrawPrimitiveUP(kPtTriangleFan, 2, q, sizeof q[0]));
  // Unbinds rt before it is released.
  SetTexture(0, nullptr);
  EXPECT_TRUE(Near(Pixel(10, 6), 255, 0, 0)) << Pixel(10, 6);
  EXPECT_TRUE(Near(Pixel(10, 14), 0, 255, 0)) << Pixel(10, 14);
  ReleaseTexture(rt);
}

TEST_F(Pixels, IndexedBufferedDrawUsesLockedData) {
  // Four screen vertices and room for six 16-bit indices (12 bytes), the two triangles of one
  // square.
  VertexBuffer* vb = CreateVertexBuffer(4 * sizeof(ScreenVertex), 0, gfxtest::kScreenFvf, kPoolManaged);
  IndexBuffer* ib = CreateIndexBuffer(6 * 2, 0, kFmtIndex16, kPoolManaged);
  ASSERT_TRUE(vb && ib);
  auto* v = static_cast<ScreenVertex*>(LockVertexBuffer(vb, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  v[0] = {40, 30, 0, 1, 0xFFFFFF00};
  v[1] = {50, 30, 0, 1, 0xFFFFFF00};
  v[2] = {50, 40, 0, 1, 0xFFFFFF00};
  v[3] = {40, 40, 0, 1, 0xFFFFFF00};
  // A second lock while the first is still open must fail and return null.
  EXPECT_EQ(LockVertexBuffer(vb, 0, 0, 0), nullptr) << "locked twice";
  ASSERT_TRUE(UnlockVertexBuffer(vb));
  auto* idx = static_cast<uint16_t*>(LockIndexBuffer(ib, 0, 0, 0));
  // Two triangles, 0-1-2 and 0-2-3, cover the square from (40,30) to (50,40).
  const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
  std::copy(order, order + 6, idx);
  ASSERT_TRUE(UnlockIndexBuffer(ib));
  Clear(0xFF000000);
  SetFvf(gfxtest::kScreenFvf);
  SetStreamSource(vb, 0, sizeof(ScreenVertex));
  SetIndices(ib);
  // The arguments are base vertex 0, minimum index 0, 4 vertices, start index 0 and 2 triangles,
  // which read indices 0 to 5.
  ASSERT_TRUE(DrawIndexedPrimitive(kPtTriangleList, 0, 0, 4, 0, 2));
  EXPECT_TRUE(Near(Pixel(45, 35), 255, 255, 0));
  EXPECT_TRUE(Near(Pixel(39, 35), 0, 0, 0));
  // Reading past the end of the index buffer, or indices past the vertices, is refused.
  EXPECT_FALSE(DrawIndexedPrimitive(kPtTriangleList, 0, 0, 4, 3, 2));
  EXPECT_FALSE(DrawIndexedPrimitive(kPtTriangleList, 1, 0, 4, 0, 2)) << "base vertex 1 reaches vertex 4";
  idx = static_cast<uint16_t*>(LockIndexBuffer(ib, 0, 0, 0));
  // The second triangle now names vertex 4, one past the end, so the two-triangle draw is refused,
  // while the first triangle, indices 0 to 2, still draws.
  idx[5] = 4;
  ASSERT_TRUE(UnlockIndexBuffer(ib));
  EXPECT_FALSE(DrawIndexedPrimitive(kPtTriangleList, 0, 0, 4, 0, 2));
  EXPECT_TRUE(DrawIndexedPrimitive(kPtTriangleList, 0, 0, 4, 0, 1)) << "the first triangle alone is fine";
  const uint16_t bad[3] = {0, 1, 9};
  // Index 9 lies past the four vertices, so the user-pointer draw is refused too.
  EXPECT_FALSE(DrawIndexedPrimitiveUP(kPtTriangleList, 0, 4, 1, bad, kFmtIndex16, v, sizeof(ScreenVertex)));
  ReleaseVertexBuffer(vb);
  ReleaseIndexBuffer(ib);
}

TEST_F(Pixels, ViewportBoundsClearsAndScreenVertices) {
  Clear(0xFF000000);
  // Viewport x 32, y 24, width 32, height 24, depth 0 to 1: the lower right quarter of the 64 by
  // 48 target.
  Viewport vp{32, 24, 32, 24, 0, 1};
  ASSERT_TRUE(SetViewport(vp));
  // Zero rectangles means the whole viewport; only the colour target is cleared, to white.
  ClearTarget(0, nullptr, kClearTarget, 0xFFFFFFFF, 1, 0);
  EXPECT_TRUE(Near(Pixel(40, 30), 255, 255, 255));
  EXPECT_TRUE(Near(Pixel(20, 30), 0, 0, 0)) << "a clear stops at the viewport";
  // Screen vertices stay in target pixels; the viewport only clips them.
  FillQuad(20, 20, 40, 30, 0xFFFF0000);
  // The quad from (20,20) to (40,30) is not moved by the viewport origin. Only its part inside x
  // 32 to 63 and y 24 to 47 is drawn, so (35,25) is red and (25,25), left of the viewport, stays
  // black.
  EXPECT_TRUE(Near(Pixel(35, 25), 255, 0, 0));
  EXPECT_TRUE(Near(Pixel(25, 25), 0, 0, 0));
  // x 40 plus width 32 reaches 72, past the 64-pixel width, so this viewport is refused and the
  // previous one stays in force.
  Viewport tooBig{40, 0, 32, 24, 0, 1};
  EXPECT_FALSE(SetViewport(tooBig));
  EXPECT_EQ(GetViewport().x, 32u);
}

TEST_F(Pixels, DxtLevelsUploadAsBlocks) {
  // A 4 by 4 DXT1 texture is exactly one 8-byte block.
  Texture* tex = CreateTexture(4, 4, 1, 0, kFmtDxt1, kPoolManaged);
  ASSERT_NE(tex, nullptr);
  // One DXT1 block: colour 0 pure red (565), colour 1 black, every index 0.
  const uint8_t block[8] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
  ASSERT_TRUE(UpdateTextureLevel(tex, 0, block, 0));
  struct V { float x, y, z, rhw; uint32_t c; float u, v; };
  // Every texel of the block has the same colour, so this quad needs no half-pixel shift: any
  // sample over it gives red.
  V q[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0}, {8, 0, 0, 1, 0xFFFFFFFF, 1, 0},
            {8, 8, 0, 1, 0xFFFFFFFF, 1, 1}, {0, 8, 0, 1, 0xFFFFFFFF, 0, 1}};
  Clear(0xFF000000);
  SetFvf(kFvfXyzRhw | kFvfDiffuse | kFvfTex1);
  SetTexture(0, tex);
  ASSERT_TRUE(DrawPrimitiveUP(kPtTriangleFan, 2, q, sizeof q[0]));
  EXPECT_TRUE(Near(Pixel(4, 4), 255, 0, 0)) << Pixel(4, 4);
  ReleaseTexture(tex);
}

}  // namespace

namespace {

using namespace plat::gfx;
using gfxtest::Near;

class Lighting : public gfxtest::DeviceTest {};

// Each term of the vertex lighting on its own, on a small quad facing the viewer and the
// light (lighting is per vertex, so a large quad would spread the highlight).
TEST_F(Lighting, EachTermOfTheLightingModel) {
  SetTransform(kTsProjection, gfxtest::TestPerspective(0.5f));
  SetRenderState(kRsCullMode, kCullNone);
  SetRenderState(kRsLighting, 1);
  // One lighting term per case, with the expected centre colour in 0 to 255; ambient is the global
  // ambient render state in ARGB.
  struct Case {
    const char* name;
    Material material;
    Light light;
    uint32_t ambient;
    bool specular;
    bool vertexColour;
    int r, g, b;
  };
  // Builds a material from its diffuse, ambient, specular and emissive colours and its specular
  // power.
  auto mat = [](ColorValue d, ColorValue a, ColorValue s, ColorValue e, float power) {
    Material m;
    m.diffuse = d;
    m.ambient = a;
    m.specular = s;
    m.emissive = e;
    m.power = power;
    return m;
  };
  // Builds a light pointing into the screen (+z), opposite the quad normals, so it falls straight
  // onto the quad.
  auto light = [](ColorValue d, ColorValue s, ColorValue a) {
    Light l;
    l.diffuse = d;
    l.specular = s;
    l.ambient = a;
    l.direction = {0, 0, 1};
    return l;
  };
  const ColorValue zero{0, 0, 0, 1}, one{1, 1, 1, 1}, half{0.5f, 0.5f, 0.5f, 1};
  // Emissive 0.2 * 255 gives 51. Global ambient 0x40 on the green material ambient gives 64. Light
  // ambient 0.5 on blue gives 128. Half-strength diffuse on yellow gives 128 red and green. With a
  // vertex colour, the blue vertex diffuse replaces the yellow material and gets 128 blue.
  // Specular with viewer, light and normal nearly in line gives full red, and nothing when
  // specular is off.
  const Case cases[] = {
      {"emissive", mat(zero, zero, zero, {0.2f, 0, 0, 1}, 0), light(zero, zero, zero), 0, false, false, 51, 0, 0},
      {"global ambient", mat(zero, {0, 1, 0, 1}, zero, zero, 0), light(zero, zero, zero), 0xFF404040, false, false, 0, 64, 0},
      {"light ambient", mat(zero, {0, 0, 1, 1}, zero, zero, 0), light(zero, zero, {0, 0, 0.5f, 1}), 0, false, false, 0, 0, 128},
      {"diffuse", mat({1, 1, 0, 1}, zero, zero, zero, 0), light(half, zero, zero), 0, false, false, 128, 128, 0},
      {"vertex colour as diffuse", mat({1, 1, 0, 1}, zero, zero, zero, 0), light(half, zero, zero), 0, false, true, 0, 0, 128},
      {"specular", mat(zero, zero, one, zero, 4), light(zero, {1, 0, 0, 1}, zero), 0, true, false, 255, 0, 0},
      {"specular off", mat(zero, zero, one, zero, 4), light(zero, {1, 0, 0, 1}, zero), 0, false, false, 0, 0, 0},
  };
  // Each case sets all the state it uses, so no case depends on the one before.
  for (const Case& c : cases) {
    SetMaterial(c.material);
    ASSERT_TRUE(SetLight(0, c.light));
    LightEnable(0, true);
    SetRenderState(kRsAmbient, c.ambient);
    SetRenderState(kRsSpecularEnable, c.specular ? 1 : 0);
    Clear(0xFF000000);
    // With a diffuse colour in the vertex format, the lit diffuse comes from the vertex colour,
    // blue here, not from the material.
    if (c.vertexColour) {
      struct V { float x, y, z, nx, ny, nz; uint32_t c; };
      V v[4] = {{-2, 2, 20, 0, 0, -1, 0xFF0000FF}, {2, 2, 20, 0, 0, -1, 0xFF0000FF},
                {2, -2, 20, 0, 0, -1, 0xFF0000FF}, {-2, -2, 20, 0, 0, -1, 0xFF0000FF}};
      SetFvf(kFvfXyz | kFvfNormal | kFvfDiffuse);
      ASSERT_TRUE(DrawPrimitiveUP(kPtTriangleFan, 2, v, sizeof v[0]));
    } else {
      struct V { float x, y, z, nx, ny, nz; };
      V v[4] = {{-2, 2, 20, 0, 0, -1}, {2, 2, 20, 0, 0, -1}, {2, -2, 20, 0, 0, -1}, {-2, -2, 20, 0, 0, -1}};
      SetFvf(kFvfXyz | kFvfNormal);
      ASSERT_TRUE(DrawPrimitiveUP(kPtTriangleFan, 2, v, sizeof v[0]));
    }
    gfxtest::Rgba p = Pixel(32, 24);
    EXPECT_TRUE(Near(p, c.r, c.g, c.b, 3)) << c.name << " " << p;
  }
}

}  // namespace

namespace {

using namespace plat::gfx;
using gfxtest::Near;

class Sampling : public gfxtest::DeviceTest {
 protected:
  struct V { float x, y, z, rhw; uint32_t c; float u, v; };
  // Draws a white textured quad covering pixels l to r - 1 and t to b - 1. Shifting the corners by
  // half a pixel puts pixel centres on whole coordinates, so u and v run 0 to 1 across exactly
  // those pixels.
  static void Sprite(float l, float t, float r, float b) {
    V q[4] = {{l - 0.5f, t - 0.5f, 0, 1, 0xFFFFFFFF, 0, 0}, {r - 0.5f, t - 0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
              {r - 0.5f, b - 0.5f, 0, 1, 0xFFFFFFFF, 1, 1}, {l - 0.5f, b - 0.5f, 0, 1, 0xFFFFFFFF, 0, 1}};
    SetFvf(kFvfXyzRhw | kFvfDiffuse | kFvfTex1);
    EXPECT_TRUE(DrawPrimitiveUP(kPtTriangleFan, 2, q, sizeof q[0]));
  }
};

TEST_F(Sampling, LinearFilterBlendsAndMipLevelsAreChosenBySize) {
  // Level count 0 asks for a full chain: 4 by 4, 2 by 2 and 1 by 1, which is three levels.
  Texture* t = CreateTexture(4, 4, 0, 0, kFmtX8R8G8B8, kPoolManaged);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(TextureLevelCount(t), 3u);
  // Level 0: left half black, right half white; level 1 green; level 2 blue.
  uint8_t l0[4 * 4 * 4] = {}, l1[2 * 2 * 4] = {}, l2[4] = {0, 0, 255, 255};
  // Bytes are R, G, B, A per texel; columns 2 and 3 of every row are set to white.
  for (int y = 0; y < 4; ++y)
    for (int x = 2; x < 4; ++x)
      for (int c = 0; c < 4; ++c) l0[(y * 4 + x) * 4 + c] = 255;
  // Sets the green byte of each of the four 2 by 2 texels.
  for (int i = 0; i < 4; ++i) l1[i * 4 + 1] = 255;
  ASSERT_TRUE(UpdateTextureLevelRgba(t, 0, l0));
  ASSERT_TRUE(UpdateTextureLevelRgba(t, 1, l1));
  ASSERT_TRUE(UpdateTextureLevelRgba(t, 2, l2));
  EXPECT_FALSE(UpdateTextureLevelRgba(t, 3, l2)) << "no fourth level";
  SetTexture(0, t);
  SetSamplerState(0, kSampAddressU, kAddressClamp);
  SetSamplerState(0, kSampAddressV, kAddressClamp);
  // Magnified 8x with point filtering: hard edge between texel columns 1 and 2.
  Clear(0xFFFF00FF);
  Sprite(0, 0, 32, 32);
  // Each texel spans 8 pixels. Pixel 15 samples 15.5 / 8, about 1.94 in texel units, which is
  // column 1; pixel 16 samples about 2.06, which is column 2.
  EXPECT_TRUE(Near(Pixel(15, 10), 0, 0, 0));
  EXPECT_TRUE(Near(Pixel(16, 10), 255, 255, 255));
  // Linear: the columns next to the edge are in between.
  SetSamplerState(0, kSampMagFilter, kFilterLinear);
  Clear(0xFFFF00FF);
  Sprite(0, 0, 32, 32);
  // Linear filtering at 1.94 texels takes about 0.44 of column 2, so red is near 112. Pixel 4 sits
  // at 0.56, between the two black columns 0 and 1, so it stays black.
  EXPECT_GT(Pixel(15, 10).r, 40);
  EXPECT_LT(Pixel(15, 10).r, 215);
  EXPECT_TRUE(Near(Pixel(4, 10), 0, 0, 0));
  // Drawn at 2x2 and 1x1 with a mip filter, the smaller levels show.
  SetSamplerState(0, kSampMipFilter, kFilterPoint);
  Clear(0xFFFF00FF);
  // A 2 by 2 sprite of a 4 by 4 texture halves its size and selects level 1 (green); a 1 by 1
  // sprite quarters it and selects level 2 (blue).
  Sprite(40, 0, 42, 2);
  Sprite(50, 0, 51, 1);
  EXPECT_TRUE(Near(Pixel(40, 0), 0, 255, 0)) << Pixel(40, 0);
  EXPECT_TRUE(Near(Pixel(50, 0), 0, 0, 255)) << Pixel(50, 0);
  // Without a mip filter only level 0 is read.
  SetSamplerState(0, kSampMipFilter, kFilterNone);
  Clear(0xFFFF00FF);
  Sprite(50, 0, 51, 1);
  gfxtest::Rgba p = Pixel(50, 0);
  // Level 0 has only black and white texels, so the pixel cannot be blue.
  EXPECT_FALSE(Near(p, 0, 0, 255)) << p;
  ReleaseTexture(t);
}

// An effect samples through its own sampler objects; once its pass ends, the device's
// point filtering holds again for the fixed pipeline.
TEST_F(Sampling, AnEffectPassLeavesTheDeviceSamplingAsItWas) {
  // Effect source: one texture parameter, a linear sampler for it, and a single technique with one
  // pass whose fragment shader reads the texture at its centre.
  static const char kSource[] =
      "param texture g_Tex\nsampler g_Tex filter=linear\ntechnique T\npass\n"
      "vertex <<<\nvoid main() { gl_Position = VornScreenToClip(a_Position); v_FogFactor = 1.0; }\n>>>\n"
      "fragment <<<\nvoid main() { o_Colour = texture(g_Tex, vec2(0.5)); }\n>>>\n";
  std::string errors;
  // The length excludes the terminating null; compile messages go to errors, which is printed if
  // creation fails.
  Effect* fx = CreateEffect(kSource, sizeof kSource - 1, &errors);
  ASSERT_NE(fx, nullptr) << errors;
  Texture* t = CreateTexture(4, 4, 1, 0, kFmtX8R8G8B8, kPoolManaged);
  ASSERT_NE(t, nullptr);
  uint8_t l0[4 * 4 * 4] = {};  // left half black, right half white
  for (int y = 0; y < 4; ++y)
    for (int x = 2; x < 4; ++x)
      for (int c = 0; c < 4; ++c) l0[(y * 4 + x) * 4 + c] = 255;
  ASSERT_TRUE(UpdateTextureLevelRgba(t, 0, l0));
  ASSERT_TRUE(SetTextureParam(fx, "g_Tex", t));
  // Also bound to fixed-function stage 0, which samples with point filtering, for the sprite drawn
  // after the effect.
  SetTexture(0, t);
  Clear(0xFFFF00FF);
  uint32_t passes = 0;
  // Begin reports the pass count; BeginPass, the draw, EndPass and End then follow in that order.
  ASSERT_TRUE(Begin(fx, &passes, 0));
  ASSERT_TRUE(BeginPass(fx, 0));
  Sprite(40, 0, 48, 8);
  EXPECT_TRUE(EndPass(fx));
  EXPECT_TRUE(End(fx));
  Sprite(0, 0, 32, 32);  // magnified 8x: a hard edge between texel columns 1 and 2
  // Point filtering gives black at 15 and white at 16; the effect's linear sampler, if it still
  // applied, would blend them to about 112.
  EXPECT_TRUE(Near(Pixel(15, 10), 0, 0, 0)) << Pixel(15, 10);
  EXPECT_TRUE(Near(Pixel(16, 10), 255, 255, 255)) << Pixel(16, 10);
  ReleaseEffect(fx);
  ReleaseTexture(t);
}

}  // namespace

namespace {

using namespace plat::gfx;
using gfxtest::Near;

class Stage : public gfxtest::DeviceTest {};

TEST_F(Stage, ColourOperationsOfStageZero) {
  // A 1 by 1 texture, so every sample on the quad gives the same texel.
  Texture* t = CreateTexture(1, 1, 1, 0, kFmtA8R8G8B8, kPoolManaged);
  ASSERT_NE(t, nullptr);
  const uint8_t texel[4] = {200, 100, 0, 255};  // R, G, B, A
  ASSERT_TRUE(UpdateTextureLevelRgba(t, 0, texel));
  // Diffuse 0xFF0080FF is R 0, G 128, B 255. Modulate gives 200 * 0, 100 * 128 / 255 (about 50)
  // and 0. Add gives 200, 228 and 255. The factor 0x0A, 0x14, 0x1E gives 10, 20, 30, and a
  // disabled stage 0 passes the diffuse through.
  struct Case { const char* name; uint32_t op, arg1, arg2; int r, g, b; } cases[] = {
      {"texture", kTopSelectArg1, kTaTexture, kTaDiffuse, 200, 100, 0},
      {"diffuse", kTopSelectArg2, kTaTexture, kTaDiffuse, 0, 128, 255},
      {"modulate", kTopModulate, kTaTexture, kTaDiffuse, 0, 50, 0},
      {"add", kTopAdd, kTaTexture, kTaDiffuse, 200, 228, 255},
      {"factor", kTopSelectArg1, kTaTFactor, kTaDiffuse, 10, 20, 30},
      {"disabled", kTopDisable, kTaTexture, kTaDiffuse, 0, 128, 255},
  };
  SetRenderState(kRsTextureFactor, 0xFF0A141E);
  SetTexture(0, t);
  for (const Case& c : cases) {
    // Only the colour op and its two arguments change per case; stage 0 stays bound to t
    // throughout.
    SetTextureStageState(0, kTssColorOp, c.op);
    SetTextureStageState(0, kTssColorArg1, c.arg1);
    SetTextureStageState(0, kTssColorArg2, c.arg2);
    Clear(0xFF000000);
    struct V { float x, y, z, rhw; uint32_t c; float u, v; };
    V q[4] = {{0, 0, 0, 1, 0xFF0080FF, 0, 0}, {8, 0, 0, 1, 0xFF0080FF, 1, 0},
              {8, 8, 0, 1, 0xFF0080FF, 1, 1}, {0, 8, 0, 1, 0xFF0080FF, 0, 1}};
    SetFvf(kFvfXyzRhw | kFvfDiffuse | kFvfTex1);
    ASSERT_TRUE(DrawPrimitiveUP(kPtTriangleFan, 2, q, sizeof q[0]));
    gfxtest::Rgba p = Pixel(4, 4);
    EXPECT_TRUE(Near(p, c.r, c.g, c.b, 2)) << c.name << " " << p;
  }
  ReleaseTexture(t);
}

}  // namespace
