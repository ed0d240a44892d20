// The one graphics device of the game and the frame around every draw: start-up with its
// fall-back order, frames, window / full-screen switches, recovery from a lost device and
// shutdown. Flat functions over module globals. Main thread, or a loading thread inside
// the loader lock.
#pragma once

#include <cstdint>

#include "platform/gfx/gfx.h"

class CApplication;

// Rectangles in pixels, right and bottom exclusive.
using RECT = plat::gfx::Rect;

struct DeviceInfo {
  uint32_t adapterCount;
  char adapterDescription[512];
  uint32_t deviceType;  // 1 hardware, 2 reference
  uint32_t textureMemory;
  uint32_t maxTextureWidth, maxTextureHeight;
  uint32_t vertexShaderVersion, pixelShaderVersion;
  uint32_t backBufferFormatCount;  // always 5
  uint32_t* backBufferFormats;     // candidate or 0 per slot
  uint32_t textureFormatCount;     // always 8
  uint32_t* textureFormats;
};

// The device itself is the platform layer's one device; this token stands for it.
struct GraphicsDevice;

extern DeviceInfo g_DeviceInfo;
extern uint32_t g_BackBufferFormat;
extern uint32_t g_TextureFormat;  // never set: textures keep their file's format
extern CApplication* g_GraphicsApp;
extern plat::gfx::PresentParams g_PresentParams;

// Message box texts of start-up failures, with their codes.
enum GraphicsError : int {
  kGfxErrObject = 0,  // the graphics object could not be made
  kGfxErrCheck = 1,   // neither device type answered the capability check
  kGfxErrCreate = 2,  // every device creation attempt failed
  kGfxErrCount = 3
};
const char* GraphicsErrorText(int code);
extern const char* const kGraphicsErrorCaption;

// Creates the device; presizes the slot tables given non-zero counts, empties the draw
// queue and clears the fog record. False after a failure (its message box has been shown).
bool InitGraphics(CApplication* app, uint32_t textureSlots, uint32_t meshSlots, uint32_t skinMeshSlots);
GraphicsDevice* GetGraphicsDevice();
inline GraphicsDevice* GetDevice() { return GetGraphicsDevice(); }
DeviceInfo* GetGraphicsDeviceInfo();
uint32_t GetBackBufferFormat();
CApplication* GetGraphicsApplication();

// Begins the scene and clears colour (opaque black), depth (1.0) and stencil (0).
bool BeginFrame();
void ClearDepth();
// Flushes the draw queue, ends the scene and presents; after a failed present the device
// recovery runs and its result is returned.
bool EndFrame();
bool ChangeDisplayMode(bool restoreResources, bool fullScreen, int32_t width, int32_t height);
void ShutdownGraphics();

// The reset used by recovery and by the display-mode switch.
bool ResetDevice();

// The message sent to the main window after a recovery (WM_USER + 12). On the main thread
// the window procedure runs at once; from a loading thread the message is posted, so that a
// main thread waiting for that thread's lock cannot deadlock with it.
constexpr uint32_t kMsgDeviceRestored = 0x400 + 12;
