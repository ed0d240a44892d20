// platform/gfx: the game's one graphics device, with the numbers and conventions of the
// Direct3D 9 subset the game was designed against, drawn with OpenGL (compatibility profile)
// through SDL2 on the main window (platform/os/window.h).
//
// Does:
//  - device creation in the four classic flavours (hardware mixed / hardware / software
//    vertex processing, reference), capabilities (shader version 2.0 by default), adapter,
//    display-mode and format queries; tests can make each step fail;
//  - scenes, clears bounded by the viewport, viewports, present; a back buffer with 24 depth
//    and 8 stencil bits;
//  - render states by their raw Direct3D numbers (blending, alpha test, depth, cull, fog,
//    lighting, ambient, specular, normalisation, stencil, colour write), texture stage 0
//    (disable, select, modulate with texture / diffuse / current / factor), sampler 0
//    filters and addressing, directional lights, one material, world / view / projection;
//  - Direct3D conventions kept for the caller: row vectors, row-major matrices (translation
//    in the fourth row), left-handed projections with depth 0..1, pre-transformed vertices
//    in y-down pixels with the pixel centre on whole coordinates, clockwise front faces,
//    textures whose row 0 is the top;
//  - user-memory and buffered draws in flexible vertex formats (FVF bits), triangle lists,
//    strips and fans, line lists and strips, points, 16- and 32-bit indices;
//  - vertex and index buffers with lock and unlock; textures with mip levels in the
//    formats below (lock, update per level, DXT blocks uploaded as they are), render-target
//    textures, copy of a back-buffer rectangle into a texture;
//  - a simulated device loss: present fails, the cooperative level reports lost and then
//    "can be reset", and a reset forgets every render state, as the game expects;
//  - one context shared by several threads: the thread that draws owns the context; see
//    ContextLock for the hand-over between threads;
//  - read back of the back buffer (or a render target) to RGBA bytes or a PNG file.
// Does not: more than one device or window, more than one texture stage, vertex blending in
//  the fixed pipeline (skinned meshes are skinned on the CPU or in an effect program),
//  spot or point lights, exponential fog, fog on pre-transformed vertices, multisampling,
//  cube or volume textures.
// Threads: only the thread that owns the context may call it (see ContextLock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/gfx/image.h"

namespace plat {
namespace gfx {

// ---- numbers ----------------------------------------------------------------------------
// Every enumeration keeps the value the game's data and code carry, so raw numbers pass.

enum Result : int32_t {
  kOk = 0,
  kFail = -1,
  kDeviceLost = 1,       // present failed or the cooperative level says the device is gone
  kDeviceNotReset = 2,   // the device can be reset now
  kInvalidCall = 3,
};

enum DeviceType : uint32_t { kDeviceHardware = 1, kDeviceReference = 2 };
enum VertexProcessing : uint32_t { kVpSoftware = 0x20, kVpHardware = 0x40, kVpMixed = 0x80 };

enum Format : uint32_t {
  kFmtUnknown = 0,
  kFmtR8G8B8 = 20,
  kFmtA8R8G8B8 = 21,
  kFmtX8R8G8B8 = 22,
  kFmtR5G6B5 = 23,
  kFmtX1R5G5B5 = 24,
  kFmtA1R5G5B5 = 25,
  kFmtA4R4G4B4 = 26,
  kFmtA8 = 28,
  kFmtX4R4G4B4 = 30,
  kFmtA8B8G8R8 = 32,
  kFmtX8B8G8R8 = 33,
  kFmtL8 = 50,
  kFmtA8L8 = 51,
  kFmtD24S8 = 75,
  kFmtIndex16 = 101,
  kFmtIndex32 = 102,
  kFmtR16F = 111,
  kFmtR32F = 114,
  kFmtDxt1 = 0x31545844,  // 'DXT1'
  kFmtDxt2 = 0x32545844,
  kFmtDxt3 = 0x33545844,
  kFmtDxt4 = 0x34545844,
  kFmtDxt5 = 0x35545844,
};

enum Usage : uint32_t { kUsageRenderTarget = 0x1, kUsageDepthStencil = 0x2, kUsageDynamic = 0x200,
                        kUsageWriteOnly = 0x8 };
enum Pool : uint32_t { kPoolDefault = 0, kPoolManaged = 1, kPoolSystemMem = 2 };

enum RenderState : uint32_t {
  kRsZEnable = 7, kRsFillMode = 8, kRsShadeMode = 9, kRsZWriteEnable = 14,
  kRsAlphaTestEnable = 15, kRsLastPixel = 16, kRsSrcBlend = 19, kRsDestBlend = 20,
  kRsCullMode = 22, kRsZFunc = 23, kRsAlphaRef = 24, kRsAlphaFunc = 25,
  kRsDitherEnable = 26, kRsAlphaBlendEnable = 27, kRsFogEnable = 28,
  kRsSpecularEnable = 29, kRsFogColor = 34, kRsFogTableMode = 35, kRsFogStart = 36,
  kRsFogEnd = 37, kRsFogDensity = 38, kRsRangeFogEnable = 48, kRsStencilEnable = 52,
  kRsStencilFail = 53, kRsStencilZFail = 54, kRsStencilPass = 55, kRsStencilFunc = 56,
  kRsStencilRef = 57, kRsStencilMask = 58, kRsStencilWriteMask = 59,
  kRsTextureFactor = 60, kRsClipping = 136, kRsLighting = 137, kRsAmbient = 139,
  kRsFogVertexMode = 140, kRsColorVertex = 141, kRsLocalViewer = 142,
  kRsNormalizeNormals = 143, kRsDiffuseMaterialSource = 145,
  kRsSpecularMaterialSource = 146, kRsAmbientMaterialSource = 147,
  kRsEmissiveMaterialSource = 148, kRsColorWriteEnable = 168, kRsBlendOp = 171,
  kRsCount = 210  // one past the highest number kept
};

enum Blend : uint32_t {
  kBlendZero = 1, kBlendOne = 2, kBlendSrcColor = 3, kBlendInvSrcColor = 4,
  kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6, kBlendDestAlpha = 7, kBlendInvDestAlpha = 8,
  kBlendDestColor = 9, kBlendInvDestColor = 10, kBlendSrcAlphaSat = 11,
};
enum BlendOp : uint32_t { kOpAdd = 1, kOpSubtract = 2, kOpRevSubtract = 3, kOpMin = 4, kOpMax = 5 };
enum Cmp : uint32_t { kCmpNever = 1, kCmpLess = 2, kCmpEqual = 3, kCmpLessEqual = 4,
                      kCmpGreater = 5, kCmpNotEqual = 6, kCmpGreaterEqual = 7, kCmpAlways = 8 };
enum Cull : uint32_t { kCullNone = 1, kCullCw = 2, kCullCcw = 3 };
enum StencilOp : uint32_t { kStKeep = 1, kStZero = 2, kStReplace = 3, kStIncrSat = 4,
                            kStDecrSat = 5, kStInvert = 6, kStIncr = 7, kStDecr = 8 };
enum FogMode : uint32_t { kFogNone = 0, kFogExp = 1, kFogExp2 = 2, kFogLinear = 3 };
enum ShadeMode : uint32_t { kShadeFlat = 1, kShadeGouraud = 2 };
enum MaterialSource : uint32_t { kMcsMaterial = 0, kMcsColor1 = 1, kMcsColor2 = 2 };
enum ColorWrite : uint32_t { kWriteRed = 1, kWriteGreen = 2, kWriteBlue = 4, kWriteAlpha = 8 };

enum TextureStageState : uint32_t {
  kTssColorOp = 1, kTssColorArg1 = 2, kTssColorArg2 = 3,
  kTssAlphaOp = 4, kTssAlphaArg1 = 5, kTssAlphaArg2 = 6,
};
enum TextureOp : uint32_t { kTopDisable = 1, kTopSelectArg1 = 2, kTopSelectArg2 = 3,
                            kTopModulate = 4, kTopModulate2x = 5, kTopAdd = 7 };
enum TextureArg : uint32_t { kTaDiffuse = 0, kTaCurrent = 1, kTaTexture = 2, kTaTFactor = 3,
                             kTaSpecular = 4 };

enum SamplerState : uint32_t { kSampAddressU = 1, kSampAddressV = 2, kSampMagFilter = 5,
                               kSampMinFilter = 6, kSampMipFilter = 7 };
enum TextureFilter : uint32_t { kFilterNone = 0, kFilterPoint = 1, kFilterLinear = 2 };
enum TextureAddress : uint32_t { kAddressWrap = 1, kAddressMirror = 2, kAddressClamp = 3 };

enum TransformType : uint32_t { kTsView = 2, kTsProjection = 3, kTsWorld = 256 };

enum PrimitiveType : uint32_t { kPtPointList = 1, kPtLineList = 2, kPtLineStrip = 3,
                                kPtTriangleList = 4, kPtTriangleStrip = 5, kPtTriangleFan = 6 };

// Flexible vertex format bits, in the order the components sit in a vertex.
enum Fvf : uint32_t {
  kFvfXyz = 0x002, kFvfXyzRhw = 0x004, kFvfXyzB1 = 0x006, kFvfXyzB2 = 0x008,
  kFvfXyzB3 = 0x00A, kFvfXyzB4 = 0x00C, kFvfXyzB5 = 0x00E, kFvfPositionMask = 0x00E,
  kFvfNormal = 0x010, kFvfPSize = 0x020, kFvfDiffuse = 0x040, kFvfSpecular = 0x080,
  kFvfTex0 = 0x000, kFvfTex1 = 0x100, kFvfTex2 = 0x200, kFvfTexCountMask = 0xF00,
  kFvfTexCountShift = 8, kFvfLastBetaUByte4 = 0x1000,
};

enum Clear : uint32_t { kClearTarget = 1, kClearZBuffer = 2, kClearStencil = 4 };
enum Lock : uint32_t { kLockReadOnly = 0x10, kLockDiscard = 0x2000, kLockNoOverwrite = 0x1000 };
enum LightType : uint32_t { kLightPoint = 1, kLightSpot = 2, kLightDirectional = 3 };

// Shader versions in Direct3D's encoding.
constexpr uint32_t VertexShaderVersion(uint32_t major, uint32_t minor) {
  return 0xFFFE0000u | (major << 8) | minor;
}
constexpr uint32_t PixelShaderVersion(uint32_t major, uint32_t minor) {
  return 0xFFFF0000u | (major << 8) | minor;
}

// ---- records ----------------------------------------------------------------------------

struct Rect { int32_t left, top, right, bottom; };  // right and bottom exclusive
struct ColorValue { float r, g, b, a; };
struct Vec3 { float x, y, z; };
struct Matrix { float m[4][4]; };  // row-major, row vectors: v' = v * M

struct Viewport { uint32_t x, y, width, height; float minZ, maxZ; };

struct Caps {
  uint32_t deviceType;
  uint32_t maxTextureWidth, maxTextureHeight;
  uint32_t vertexShaderVersion, pixelShaderVersion;
  uint32_t maxActiveLights;
};

struct DisplayMode { uint32_t width, height, refreshRate, format; };

struct PresentParams {
  uint32_t backBufferWidth = 0, backBufferHeight = 0;  // 0: the window's client area
  uint32_t backBufferFormat = kFmtUnknown;
  uint32_t backBufferCount = 1;
  bool windowed = true;
  bool autoDepthStencil = true;
  uint32_t depthStencilFormat = kFmtD24S8;
  bool vsync = false;  // the game presents immediately
};

struct Light {
  uint32_t type = kLightDirectional;
  ColorValue diffuse{}, specular{}, ambient{};
  Vec3 position{}, direction{0, 0, 1};
  float range = 0;
};

struct Material {
  ColorValue diffuse{}, ambient{}, specular{}, emissive{};
  float power = 0;
};

struct LockedRect { int32_t pitch; void* bits; };

struct Texture;       // owned by the caller through CreateTexture / ReleaseTexture
struct VertexBuffer;  // owned through CreateVertexBuffer / ReleaseVertexBuffer
struct IndexBuffer;   // owned through CreateIndexBuffer / ReleaseIndexBuffer

// ---- test hooks ---------------------------------------------------------------------------

// Step failures for tests; all false by default. Device creation attempts are numbered
// 0 hardware mixed, 1 hardware, 2 hardware software-processing, 3 reference.
struct FailureHooks {
  bool failCreateObject = false;
  bool failCapsHardware = false;
  bool failCapsReference = false;
  bool failCreateDevice[4] = {false, false, false, false};
  bool failDeviceCapsQuery = false;  // GetDeviceCaps after the device exists
  bool failSetViewport = false;
  bool refuseBackBufferFormats = false;  // no full-screen back-buffer format accepted
};
void SetFailureHooks(const FailureHooks& hooks);
// Lowers (or raises) the reported shader versions; 0 restores version 2.0.
void SetShaderVersionOverride(uint32_t vertexVersion, uint32_t pixelVersion);

// Simulated device loss: from now on present fails and the cooperative level reports
// kDeviceLost for `lostChecks` calls of TestCooperativeLevel, then kDeviceNotReset until a
// reset. Display-mode changes go through the same reset path without a loss.
void SimulateDeviceLoss(uint32_t lostChecks);
// Counts every render state, blend and draw call that reaches GL; tests watch it for
// redundant work. Screen-space draws that went to GL together count once.
uint64_t GetStateCallCount();
// How often a streaming buffer of user-memory draws was given new storage because the draws
// reading its old data had not finished; tests expect none in ordinary drawing.
uint64_t GetStreamRenameCount();
// Fixed-function draws go through programs specialised per state (the default), or with
// false through the one general program, so that tests can compare the two.
void SetFixedFunctionSpecialisation(bool on);
// Consecutive user-memory draws of pre-transformed triangles (fans and lists) under the
// same states wait and go to GL as one draw (the default), or with false each at once, so
// that tests can compare the two.
void SetDrawBatching(bool on);
// The first GL error since the last call (0 for none). Debug builds check after every draw
// and also print the error once to standard error.
uint32_t TakeGlError();
// Keeps a copy of every presented frame so that tests can read what was shown.
void SetKeepPresentedFrame(bool keep);
// R, G, B, A bytes of the last presented frame's rectangle (see SetKeepPresentedFrame).
bool ReadPresentedPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba);

// ---- object and adapter -----------------------------------------------------------------

// Starts the graphics object (the video subsystem must be up). False on failure.
bool CreateObject();
void ReleaseObject();
uint32_t GetAdapterCount();
// Adapter description; the renderer's name once a device exists.
const char* GetAdapterDescription();
bool GetDesktopDisplayMode(DisplayMode* out);
// The capabilities a device of this type would have; false when the type is unavailable.
bool GetDeviceCapsFor(DeviceType type, Caps* out);
// True when `format` can be a full-screen display and back-buffer format.
bool CheckDeviceType(DeviceType type, uint32_t format, bool windowed);
// True when `format` can be a texture (usage as in Usage) over the display format.
bool CheckTextureFormat(DeviceType type, uint32_t displayFormat, uint32_t usage, uint32_t format);

// ---- device -----------------------------------------------------------------------------

// Creates the device on the main window, with the context current on this thread.
bool CreateDevice(DeviceType type, uint32_t vertexProcessing, const PresentParams& params);
void ReleaseDevice();
bool HasDevice();
// The vertex processing the device was created with (kVpMixed, kVpHardware, kVpSoftware).
uint32_t GetVertexProcessing();
bool GetDeviceCaps(Caps* out);
uint32_t GetAvailableTextureMem();
Result TestCooperativeLevel();
// Resets the device with new present parameters. Fails while the device is lost, while
// any render-target or default-pool texture still exists, or when the parameters ask for
// full screen with a format that CheckDeviceType refuses. Every state returns to default.
Result Reset(const PresentParams& params);
uint32_t GetBackBufferWidth();
uint32_t GetBackBufferHeight();

bool BeginScene();
bool EndScene();
// Shows the back buffer. kDeviceLost while a simulated loss lasts.
Result Present();
// Clears the current viewport (or the given rectangles within it), as Direct3D does.
bool ClearTarget(uint32_t count, const Rect* rects, uint32_t flags, uint32_t argb, float z,
                 uint32_t stencil);
bool SetViewport(const Viewport& vp);
Viewport GetViewport();

// ---- states -----------------------------------------------------------------------------

void SetRenderState(uint32_t state, uint32_t value);
uint32_t GetRenderState(uint32_t state);
inline uint32_t FloatBits(float f) { uint32_t u; __builtin_memcpy(&u, &f, 4); return u; }
void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
uint32_t GetTextureStageState(uint32_t stage, uint32_t state);
void SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value);
uint32_t GetSamplerState(uint32_t sampler, uint32_t state);
void SetTransform(uint32_t type, const Matrix& m);
Matrix GetTransform(uint32_t type);
bool SetLight(uint32_t index, const Light& light);
bool LightEnable(uint32_t index, bool enable);
bool GetLightEnable(uint32_t index);
constexpr uint32_t kMaxLights = 8;
void SetMaterial(const Material& m);
Material GetMaterial();
// Binds a texture to a stage (0 or 1 for effects; the fixed pipeline uses stage 0); null
// leaves the stage without a texture, which reads as opaque white.
void SetTexture(uint32_t stage, Texture* tex);
Texture* GetTexture(uint32_t stage);
void SetFvf(uint32_t fvf);
uint32_t GetFvf();
// Vertex size in bytes of a format, 0 for a format without a position.
uint32_t FvfSize(uint32_t fvf);

// ---- drawing ----------------------------------------------------------------------------

uint32_t VertexCount(uint32_t primitiveType, uint32_t primitiveCount);
bool DrawPrimitiveUP(uint32_t primitiveType, uint32_t primitiveCount, const void* vertices,
                     uint32_t stride);
bool DrawIndexedPrimitiveUP(uint32_t primitiveType, uint32_t minIndex, uint32_t numVertices,
                            uint32_t primitiveCount, const void* indices, uint32_t indexFormat,
                            const void* vertices, uint32_t stride);
bool SetStreamSource(VertexBuffer* vb, uint32_t offsetBytes, uint32_t stride);
bool SetIndices(IndexBuffer* ib);
bool DrawPrimitive(uint32_t primitiveType, uint32_t startVertex, uint32_t primitiveCount);
bool DrawIndexedPrimitive(uint32_t primitiveType, int32_t baseVertex, uint32_t minIndex,
                          uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount);

// An effect module draws with its own GLSL program: while `program` is non-zero, draws use
// it instead of the fixed-function emulation. Vertex components are bound to the attribute
// locations below; the program reads the transforms and states it needs itself, and must
// multiply its clip-space y by GetClipYSign() (render targets are drawn upside down so that
// their row 0 is the top). Alpha test, blending, depth, stencil and colour write apply.
enum AttribLocation : uint32_t { kAttrPosition = 0, kAttrNormal = 1, kAttrDiffuse = 2,
                                 kAttrSpecular = 3, kAttrTex0 = 4, kAttrTex1 = 5,
                                 kAttrBlendWeights = 6, kAttrBlendIndices = 7 };
void SetProgram(uint32_t glProgram);
uint32_t GetProgram();
float GetClipYSign();
// What the fixed pipeline does to clip space after the projection, for programs that want
// the same pixels: gl_Position.xy += adjust.xy * gl_Position.w; gl_Position.y *= adjust.z.
// (x, y) put clip-space -1 on the centre of the first pixel, as the original viewport
// does; z is GetClipYSign().
void GetClipSpaceAdjust(float adjust[3]);

// ---- buffers ----------------------------------------------------------------------------

VertexBuffer* CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, uint32_t pool);
void ReleaseVertexBuffer(VertexBuffer* vb);
// Lock returns memory for bytes [offset, offset + size) (size 0: to the end); unlock uploads.
void* LockVertexBuffer(VertexBuffer* vb, uint32_t offset, uint32_t size, uint32_t flags);
bool UnlockVertexBuffer(VertexBuffer* vb);
uint32_t VertexBufferSize(const VertexBuffer* vb);
IndexBuffer* CreateIndexBuffer(uint32_t bytes, uint32_t usage, uint32_t format, uint32_t pool);
void ReleaseIndexBuffer(IndexBuffer* ib);
void* LockIndexBuffer(IndexBuffer* ib, uint32_t offset, uint32_t size, uint32_t flags);
bool UnlockIndexBuffer(IndexBuffer* ib);
uint32_t IndexBufferSize(const IndexBuffer* ib);

// ---- textures ---------------------------------------------------------------------------

// Formats: A8R8G8B8, X8R8G8B8, A8B8G8R8, X8B8G8R8, R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5,
// A4R4G4B4, X4R4G4B4, A8, L8, A8L8, DXT1-5. levels 0 makes the full chain down to 1x1.
// kUsageRenderTarget textures live in the default pool, can be drawn into (SetRenderTarget)
// and must be released before a Reset, as must any other default-pool texture.
Texture* CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                       uint32_t format, uint32_t pool);
// An A8R8G8B8 texture of decoded levels: the first level's size, one level each down the
// chain. Null when a level's size or texel count is not its place's in the chain.
Texture* CreateTextureFromLevels(const std::vector<ImageLevel>& levels, uint32_t pool);
void ReleaseTexture(Texture* tex);
uint32_t TextureLevelCount(const Texture* tex);
bool TextureLevelSize(const Texture* tex, uint32_t level, uint32_t* width, uint32_t* height);
uint32_t TextureFormat(const Texture* tex);
uint32_t TextureUsage(const Texture* tex);
uint32_t TexturePool(const Texture* tex);
// Bytes a level takes in the texture's format (DXT: whole 4x4 blocks).
uint32_t TextureLevelBytes(const Texture* tex, uint32_t level, uint32_t* pitch);
// Memory in the texture's own format (rows top first; DXT: rows of blocks) for the whole
// level or a rectangle of it; the unlock uploads the level. Not for render targets.
bool LockTexture(Texture* tex, uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags);
bool UnlockTexture(Texture* tex, uint32_t level);
// Replaces a whole level with data in the texture's format (`pitch` bytes per row or per
// row of blocks; 0 for tightly packed).
bool UpdateTextureLevel(Texture* tex, uint32_t level, const void* data, uint32_t pitch);
// Replaces a whole level from R, G, B, A bytes (width x height x 4, rows top first);
// any uncompressed format.
bool UpdateTextureLevelRgba(Texture* tex, uint32_t level, const uint8_t* rgba);
// The GL texture name, for effect programs that bind it to a sampler.
uint32_t TextureGlName(const Texture* tex);

// Drawing goes into `target` (a render-target texture, level 0), or the back buffer for null.
// The viewport becomes the whole target, as in Direct3D.
bool SetRenderTarget(Texture* target);
Texture* GetRenderTarget();
// Copies a rectangle of the back buffer into a rectangle of a render-target texture, point
// filtered, stretched when the sizes differ. Null rectangles mean the whole surface.
bool CopyBackBufferToTexture(const Rect* src, Texture* dst, const Rect* dstRect);

// ---- read back (tests and screenshots) -----------------------------------------------------

// R, G, B, A bytes of the current render target's rectangle, rows top first.
bool ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba);
// The whole current render target as a PNG file (a POSIX path: tests and tools only).
bool SaveScreenshotPng(const char* posixPath);

// ---- threads ------------------------------------------------------------------------------

// Makes the context current on this thread. False when another thread holds it.
bool AcquireContext();
// Gives the context up so that another thread can take it.
void ReleaseContext();
// True when this thread holds the context.
bool HoldsContext();

// The hand-over lock of the loading phases: the thread that enters gets the context and
// the one that leaves (outermost) gives it up. Recursive per thread. A thread that drew
// outside the lock (the main thread in its frames) takes the context again by itself on
// its next call, and must call ReleaseContext before another thread may enter.
class ContextLock {
 public:
  void Enter();
  bool TryEnter();
  void Leave();

 private:
  std::recursive_mutex mutex_;
  int depth_ = 0;  // only touched by the thread that holds mutex_
};

}  // namespace gfx
}  // namespace plat
