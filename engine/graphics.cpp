#include "engine/graphics.h"

#include <cstdlib>
#include <cstring>

#include "engine/app.h"
#include "engine/camera.h"
#include "engine/drawqueue.h"
#include "engine/renderstate.h"
#include "engine/shaders.h"
#include "engine/meshslots.h"
#include "engine/sprite.h"
#include "engine/texture_slots.h"
#include "platform/os/os.h"
#include "platform/os/window.h"

namespace gfx = plat::gfx;

DeviceInfo g_DeviceInfo{};
uint32_t g_BackBufferFormat = 0;
uint32_t g_TextureFormat = 0;
CApplication* g_GraphicsApp = nullptr;
gfx::PresentParams g_PresentParams;

const char* const kGraphicsErrorCaption = "错误 ";

struct GraphicsDevice {};
static GraphicsDevice g_deviceToken;

namespace {

const char* const kErrorTexts[kGfxErrCount] = {
    "Direct3Dオブジェクトの生成に失敗しました",
    "Direct3Dデバイスのチェックに失敗しました",
    "Direct3Dデバイスの生成に失敗しました",
};
static_assert(sizeof kErrorTexts / sizeof kErrorTexts[0] == kGfxErrCount, "one text per code");

constexpr uint32_t kBackBufferCandidates[5] = {gfx::kFmtA8R8G8B8, gfx::kFmtX8R8G8B8, gfx::kFmtR5G6B5,
                                               gfx::kFmtX1R5G5B5, gfx::kFmtA1R5G5B5};
constexpr uint32_t kTextureCandidates[8] = {gfx::kFmtA4R4G4B4, gfx::kFmtX4R4G4B4, gfx::kFmtA8R8G8B8,
                                            gfx::kFmtX8R8G8B8, gfx::kFmtA1R5G5B5, gfx::kFmtA8,
                                            gfx::kFmtR16F,     gfx::kFmtR32F};

bool g_deviceUp = false;
uint32_t g_desktopFormat = gfx::kFmtX8R8G8B8;

void Fail(int code) { plat::ShowMessageBox(GraphicsErrorText(code), kGraphicsErrorCaption); }

void BuildPresentParams() {
  CApplication* app = g_GraphicsApp;
  bool windowed = !app || app->IsWindowed();
  g_PresentParams = gfx::PresentParams{};
  g_PresentParams.windowed = windowed;
  g_PresentParams.backBufferWidth = windowed ? 0 : uint32_t(app->GetWidth());
  g_PresentParams.backBufferHeight = windowed ? 0 : uint32_t(app->GetHeight());
  g_PresentParams.backBufferFormat = windowed ? g_desktopFormat : g_BackBufferFormat;
  g_PresentParams.backBufferCount = 1;
  g_PresentParams.autoDepthStencil = true;
  g_PresentParams.depthStencilFormat = gfx::kFmtD24S8;
  g_PresentParams.vsync = false;
}

uint32_t ClientWidth() { return g_GraphicsApp ? uint32_t(g_GraphicsApp->GetWidth()) : gfx::GetBackBufferWidth(); }
uint32_t ClientHeight() { return g_GraphicsApp ? uint32_t(g_GraphicsApp->GetHeight()) : gfx::GetBackBufferHeight(); }

// The whole back buffer, recorded in the view information as the client area.
bool ViewportToBackBuffer() {
  gfx::Viewport vp{0, 0, gfx::GetBackBufferWidth(), gfx::GetBackBufferHeight(), 0.0f, 1.0f};
  if (!gfx::SetViewport(vp)) return false;
  g_ViewInfo.x = 0;
  g_ViewInfo.y = 0;
  g_ViewInfo.width = ClientWidth();
  g_ViewInfo.height = ClientHeight();
  return true;
}

void FreeFormatTables() {
  std::free(g_DeviceInfo.backBufferFormats);
  std::free(g_DeviceInfo.textureFormats);
  g_DeviceInfo.backBufferFormats = nullptr;
  g_DeviceInfo.textureFormats = nullptr;
}

bool FillDeviceInfo() {
  gfx::Caps caps{};
  if (!gfx::GetDeviceCaps(&caps)) return false;
  g_DeviceInfo.adapterCount = gfx::GetAdapterCount();
  std::strncpy(g_DeviceInfo.adapterDescription, gfx::GetAdapterDescription(),
               sizeof g_DeviceInfo.adapterDescription - 1);
  g_DeviceInfo.adapterDescription[sizeof g_DeviceInfo.adapterDescription - 1] = 0;
  g_DeviceInfo.textureMemory = gfx::GetAvailableTextureMem();
  g_DeviceInfo.maxTextureWidth = caps.maxTextureWidth;
  g_DeviceInfo.maxTextureHeight = caps.maxTextureHeight;
  g_DeviceInfo.vertexShaderVersion = caps.vertexShaderVersion;
  g_DeviceInfo.pixelShaderVersion = caps.pixelShaderVersion;
  FreeFormatTables();
  g_DeviceInfo.backBufferFormatCount = 5;
  g_DeviceInfo.backBufferFormats = static_cast<uint32_t*>(std::calloc(5, sizeof(uint32_t)));
  g_DeviceInfo.textureFormatCount = 8;
  g_DeviceInfo.textureFormats = static_cast<uint32_t*>(std::calloc(8, sizeof(uint32_t)));
  if (!g_DeviceInfo.backBufferFormats || !g_DeviceInfo.textureFormats) return false;
  auto type = gfx::DeviceType(g_DeviceInfo.deviceType);
  g_BackBufferFormat = 0;
  for (int i = 0; i < 5; ++i) {
    if (!gfx::CheckDeviceType(type, kBackBufferCandidates[i], false)) continue;
    g_DeviceInfo.backBufferFormats[i] = kBackBufferCandidates[i];
    if (!g_BackBufferFormat) g_BackBufferFormat = kBackBufferCandidates[i];
  }
  for (int i = 0; i < 8; ++i)
    if (gfx::CheckTextureFormat(type, g_desktopFormat, 0, kTextureCandidates[i]))
      g_DeviceInfo.textureFormats[i] = kTextureCandidates[i];
  return true;
}

void ReleaseDevicePoolObjects() {
  ReleaseRenderTargetInterfaces();
  ReleaseTextCacheInterfaces();
}

void RestoreAfterReset() {
  RestoreTextCache();
  RestoreRenderTargets();
  if (CCamera* c = GetCurrentCamera()) c->ApplyView();
  ReapplyViewAfterReset();
}

bool CreateDeviceInOrder() {
  struct Attempt {
    gfx::DeviceType type;
    uint32_t vertexProcessing;
  };
  const Attempt order[4] = {{gfx::kDeviceHardware, gfx::kVpMixed},
                            {gfx::kDeviceHardware, gfx::kVpHardware},
                            {gfx::kDeviceHardware, gfx::kVpSoftware},
                            {gfx::kDeviceReference, gfx::kVpSoftware}};
  for (const Attempt& a : order)
    if (gfx::CreateDevice(a.type, a.vertexProcessing, g_PresentParams)) return true;
  return false;
}

}  // namespace

const char* GraphicsErrorText(int code) {
  return code >= 0 && code < kGfxErrCount ? kErrorTexts[code] : "";
}

bool InitGraphics(CApplication* app, uint32_t textureSlots, uint32_t meshSlots, uint32_t skinMeshSlots) {
  if (g_deviceUp) return true;
  g_GraphicsApp = app;
  if (!gfx::CreateObject()) {
    Fail(kGfxErrObject);
    return false;
  }
  gfx::DisplayMode desktop{};
  if (gfx::GetDesktopDisplayMode(&desktop)) g_desktopFormat = desktop.format;
  gfx::Caps caps{};
  if (gfx::GetDeviceCapsFor(gfx::kDeviceHardware, &caps)) {
    g_DeviceInfo.deviceType = gfx::kDeviceHardware;
  } else if (gfx::GetDeviceCapsFor(gfx::kDeviceReference, &caps)) {
    g_DeviceInfo.deviceType = gfx::kDeviceReference;
  } else {
    Fail(kGfxErrCheck);
    gfx::ReleaseObject();
    return false;
  }
  BuildPresentParams();
  if (!CreateDeviceInOrder()) {
    Fail(kGfxErrCreate);
    gfx::ReleaseObject();
    return false;
  }
  if (!FillDeviceInfo()) {
    FreeFormatTables();
    gfx::ReleaseObject();
    return false;
  }
  g_deviceUp = true;
  ViewportToBackBuffer();
  ApplyDefaultRenderStates();
  SetBlendMode(kBlendAlpha);
  BeginFrame();
  gfx::EndScene();
  gfx::Present();
  if (textureSlots) ResizeTextureTable(uint16_t(textureSlots));
  if (meshSlots) ResizeXMeshTable(uint16_t(meshSlots));
  if (skinMeshSlots) ResizeSkinMeshTable(uint16_t(skinMeshSlots));
  InitDrawQueue();
  ClearFog();
  return true;
}

GraphicsDevice* GetGraphicsDevice() { return g_deviceUp ? &g_deviceToken : nullptr; }
DeviceInfo* GetGraphicsDeviceInfo() { return &g_DeviceInfo; }
uint32_t GetBackBufferFormat() { return g_BackBufferFormat; }
CApplication* GetGraphicsApplication() { return g_GraphicsApp; }

bool BeginFrame() {
  if (!g_deviceUp || !gfx::BeginScene()) return false;
  gfx::ClearTarget(0, nullptr, gfx::kClearTarget, 0xFF000000, 1.0f, 0);
  gfx::ClearTarget(0, nullptr, gfx::kClearZBuffer, 0xFF000000, 1.0f, 0);
  gfx::ClearTarget(0, nullptr, gfx::kClearStencil, 0xFF000000, 1.0f, 0);
  return true;
}

void ClearDepth() {
  if (g_deviceUp) gfx::ClearTarget(0, nullptr, gfx::kClearZBuffer, 0, 1.0f, 0);
}

bool ResetDevice() {
  gfx::Result level = gfx::TestCooperativeLevel();
  if (level == gfx::kDeviceLost) {
    plat::SleepMs(500);
    return false;
  }
  if (level != gfx::kOk && level != gfx::kDeviceNotReset) return false;
  if (gfx::Reset(g_PresentParams) != gfx::kOk) {
    plat::SleepMs(1000);
    if (gfx::Reset(g_PresentParams) != gfx::kOk) return false;
  }
  ApplyDefaultRenderStates();
  // The device forgot its blend states, so mode 1 is sent whatever was recorded.
  gfx::SetRenderState(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
  gfx::SetRenderState(gfx::kRsDestBlend, gfx::kBlendInvSrcAlpha);
  gfx::SetRenderState(gfx::kRsBlendOp, gfx::kOpAdd);
  g_BlendMode = kBlendAlpha;
  ViewportToBackBuffer();
  return true;
}

bool EndFrame() {
  if (!g_deviceUp) return false;
  FlushDrawQueue();
  gfx::EndScene();
  if (gfx::Present() == gfx::kOk) return true;
  ReleaseDevicePoolObjects();
  if (!ResetDevice()) return false;
  RestoreAfterReset();
  plat::SendWindowMessage(plat::GetMainWindow(), kMsgDeviceRestored, 0, 0);
  return true;
}

bool ChangeDisplayMode(bool restoreResources, bool fullScreen, int32_t width, int32_t height) {
  if (!g_deviceUp) return false;
  if (restoreResources) ReleaseDevicePoolObjects();
  if (g_GraphicsApp) {
    g_GraphicsApp->SetWindowed(fullScreen ? 0 : 1);
    g_GraphicsApp->SetClientSize(width, height);
  }
  BuildPresentParams();
  if (!g_GraphicsApp) {
    g_PresentParams.windowed = !fullScreen;
    g_PresentParams.backBufferWidth = fullScreen ? uint32_t(width) : 0;
    g_PresentParams.backBufferHeight = fullScreen ? uint32_t(height) : 0;
    g_PresentParams.backBufferFormat = fullScreen ? g_BackBufferFormat : g_desktopFormat;
  }
  bool ok = ResetDevice();
  if (ok && g_GraphicsApp) g_GraphicsApp->SetClientSize(width, height);
  // Whatever the reset did, the device-pool objects come back, so a failed switch still
  // leaves the render targets and the text cache usable at the old mode.
  if (restoreResources) RestoreAfterReset();
  return ok;
}

void ShutdownGraphics() {
  ReleaseAllTextures();
  ReleaseAllXMeshes();
  ReleaseAllSkinMeshes();
  FreeCameras();
  DeleteTextCache();
  ReleaseAllShaders();
  ReleaseAllRenderTargets();
  FreeSkinMeshBonePalette();
  FreeFormatTables();
  FreeLights();
  gfx::ReleaseDevice();
  gfx::ReleaseObject();
  g_deviceUp = false;
  g_GraphicsApp = nullptr;
  g_BlendMode = 0;
}
