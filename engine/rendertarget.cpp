// Render targets and the screen filters drawn from them.
#include <cstdlib>

#include "engine/shaders.h"
#include "engine/texture.h"
#include "platform/os/window.h"

using plat::gfx::Rect;

// Keeps a growable table of render-target textures indexed by slot, and creates them, copies the
// back buffer into them, draws them, filters them and releases them. Only CreateRenderTarget fills
// a slot and grows the table. Every other call looks its slot up through GetRenderTarget, and does
// nothing or returns false for an empty or out-of-range slot. A null rectangle stands for the
// client area from ClientRect, whose origin is 0, 0. The screen filters draw a target as one quad
// through the built-in filter shader, which they create on first use.
CTexture** g_RenderTargets = nullptr;
uint8_t g_RenderTargetCount = 0;

namespace {

Rect ClientRect() {
  int w = 0, h = 0;
  plat::GetMainWindowClientSize(&w, &h);
  return Rect{0, 0, w, h};
}

// A pre-transformed vertex with one texture pair (x, y, z, 1/w, u, v).
struct FilterVertex {
  float x, y, z, rhw, u, v;
};
static_assert(sizeof(FilterVertex) == 24, "filter vertices are 24 bytes");
constexpr uint32_t kFilterFvf = plat::gfx::kFvfXyzRhw | plat::gfx::kFvfTex1;

// Draws render target n as one textured quad through a named technique of built-in shader 3. If
// anything is missing (the target, its device texture, the shader, the technique, or a successful
// Begin), it returns silently with nothing drawn. Only pass 0 is drawn, whatever pass count Begin
// reports.
void ApplyFilter(const char* technique, const Rect* dest, const Rect* source, uint32_t n) {
  CTexture* rt = GetRenderTarget(n);
  if (!rt || !rt->GetD3DTexture()) return;
  if (!GetBuiltinShader(3) && !CreateBuiltinShader(3)) return;
  ShaderEffect* fx = GetBuiltinShader(3);
  if (!plat::gfx::SetTechnique(fx, technique)) return;
  uint32_t passes = 0;
  if (!plat::gfx::Begin(fx, &passes, 0)) return;

  Rect client = ClientRect();
  Rect d = dest ? *dest : client;
  Rect s = source ? *source : client;
  uint32_t tw = 1, th = 1;
  plat::gfx::TextureLevelSize(rt->GetD3DTexture(), 0, &tw, &th);
  // Texture coordinates are the source rectangle divided by the level-0 size: a source running
  // 0..640 on a target 1024 texels wide gives u from 0 to 0.625.
  float uL = float(s.left) / float(tw), uR = float(s.right) / float(tw);
  float vT = float(s.top) / float(th), vB = float(s.bottom) / float(th);
  float l = float(d.left), t = float(d.top), r = float(d.right), b = float(d.bottom);
  // Corners run top-left, top-right, bottom-right, bottom-left, so the two-triangle fan covers the
  // destination rectangle; z is 0 and rhw is 1 for every corner.
  FilterVertex v[4] = {{l, t, 0, 1, uL, vT}, {r, t, 0, 1, uR, vT}, {r, b, 0, 1, uR, vB}, {l, b, 0, 1, uL, vB}};
  plat::gfx::SetTextureParam(fx, "g_Texture", rt->GetD3DTexture());
  if (plat::gfx::BeginPass(fx, 0)) {
    plat::gfx::SetFvf(kFilterFvf);
    plat::gfx::DrawPrimitiveUP(plat::gfx::kPtTriangleFan, 2, v, sizeof(FilterVertex));
    plat::gfx::EndPass(fx);
  }
  plat::gfx::End(fx);
}

}  // namespace

CTexture* CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t n) {
  // n is at most 254 so that the count n + 1 still fits the byte: n = 254 makes the count 255.
  if (n >= 0xFF) return nullptr;  // the count is a byte
  if (n >= g_RenderTargetCount) {
    // The grown table is zeroed, so any slots between the old count and n start empty.
    auto** grown = static_cast<CTexture**>(calloc(n + 1, sizeof(CTexture*)));
    if (!grown) return nullptr;
    for (uint32_t i = 0; i < g_RenderTargetCount; ++i) grown[i] = g_RenderTargets[i];
    free(g_RenderTargets);
    g_RenderTargets = grown;
    g_RenderTargetCount = uint8_t(n + 1);
  }
  // The old occupant is deleted first, so a slot can be recreated at another size or format; for a
  // fresh slot this deletes null.
  delete g_RenderTargets[n];
  g_RenderTargets[n] = new CTexture();
  if (!g_RenderTargets[n]->Create(width, height, plat::gfx::kUsageRenderTarget, format, plat::gfx::kPoolDefault))
    return nullptr;
  return g_RenderTargets[n];
}

CTexture* GetRenderTarget(uint32_t n) { return n < g_RenderTargetCount ? g_RenderTargets[n] : nullptr; }

bool BlitRenderTarget(const Rect* source, const Rect* dest, uint32_t n) {
  CTexture* rt = GetRenderTarget(n);
  // The copy needs the texture's surface as well as the texture, so a target that has given up its
  // interfaces returns false.
  if (!rt || !rt->GetSurface()) return false;
  Rect client = ClientRect();
  return plat::gfx::CopyBackBufferToTexture(source ? source : &client, rt->GetSurface(), dest ? dest : &client);
}

void DrawRenderTarget(const Rect* dest, const Rect* source, uint32_t color, uint32_t n) {
  CTexture* rt = GetRenderTarget(n);
  if (!rt) return;
  Rect client = ClientRect();
  rt->DrawStretched(dest ? dest : &client, source ? source : &client, color, 0);
}

void ApplyMonochromeFilter(const Rect* dest, const Rect* source, uint32_t n) {
  ApplyFilter("MonochromeFilter", dest, source, n);
}

void ApplySepiaFilter(const Rect* dest, const Rect* source, uint32_t n) { ApplyFilter("SepiaFilter", dest, source, n); }

void ReleaseRenderTarget(uint32_t n) {
  if (n >= g_RenderTargetCount || !g_RenderTargets[n]) return;
  delete g_RenderTargets[n];
  g_RenderTargets[n] = nullptr;
}

void ReleaseRenderTargetInterfaces() {
  for (uint32_t i = 0; i < g_RenderTargetCount; ++i)
    if (g_RenderTargets[i]) g_RenderTargets[i]->ReleaseInterfaces();
}

void RestoreRenderTargets() {
  for (uint32_t i = 0; i < g_RenderTargetCount; ++i)
    if (g_RenderTargets[i]) g_RenderTargets[i]->Restore();
}

void ReleaseAllRenderTargets() {
  // Each slot is deleted whether or not it is occupied, then the table itself is freed and the
  // count cleared.
  for (uint32_t i = 0; i < g_RenderTargetCount; ++i) delete g_RenderTargets[i];
  free(g_RenderTargets);
  g_RenderTargets = nullptr;
  g_RenderTargetCount = 0;
}
