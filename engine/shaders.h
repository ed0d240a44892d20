// Shaders and render targets.
//
// Two shader tables: the built-in shaders (five slots; 0 Effects, 1 SkinMesh and 3
// BasicFilter have sources compiled into the program, 2 and 4 stay empty) and the user
// shaders loaded from a pack (slot 0 is the game's effect file). Render targets are
// textures the back buffer is copied into, drawn back as sprites or through the monochrome
// and sepia screen filters. They live in the device's default pool: the device's reset
// gives them up and brings them back (ReleaseRenderTargetInterfaces / RestoreRenderTargets).
//
// Main thread, or a loading thread inside the loader lock.
#pragma once

#include <cstdint>

#include "platform/gfx/effect.h"
#include "platform/gfx/gfx.h"

class CPackFile;
class CTexture;

using ShaderEffect = plat::gfx::Effect;

constexpr uint32_t kBuiltinShaderCount = 5;

// Null until the first creation, then kBuiltinShaderCount entries.
extern ShaderEffect** g_BuiltinShaders;

// Creates built-in shader n from its source, releasing what the slot held. False for
// n >= kBuiltinShaderCount (the table is left alone), for a slot without a source and
// when the source does not build; no message.
bool CreateBuiltinShader(uint32_t n);
ShaderEffect* GetBuiltinShader(uint32_t n);

// User shaders. The table grows to n + 1 when a load names a slot past its end.
extern ShaderEffect** g_Shaders;
extern uint8_t g_ShaderCount;

// Compiles the pack entry into user slot n (what the slot held is released first). False
// when the pack is null, the entry is missing or empty, or it does not build: the slot is
// then empty, and the reason with the driver's log goes to standard error, since a pack is
// outside input.
bool LoadShaderFromPack(CPackFile* pack, const char* name, uint32_t n);
ShaderEffect* GetShader(uint32_t n);
void ReleaseShader(uint32_t n);

// Render targets: a table of CTexture pointers with a u8 count.
extern CTexture** g_RenderTargets;
extern uint8_t g_RenderTargetCount;

// Stores a new render-target texture of that size and format in slot n (what the slot held
// is deleted); null when n does not fit the table or the texture cannot be made (the texture
// shows its own message then). The object stays in the slot even when it failed.
CTexture* CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t n);
CTexture* GetRenderTarget(uint32_t n);
// Copies a rectangle of the back buffer into a rectangle of render target n, point
// filtered. A null rectangle is the whole client area.
bool BlitRenderTarget(const plat::gfx::Rect* source, const plat::gfx::Rect* dest, uint32_t n);
// Render target n as a stretched sprite modulated by the ARGB colour. A null destination
// covers the window; a null source is the client area's size in texels.
void DrawRenderTarget(const plat::gfx::Rect* dest, const plat::gfx::Rect* source, uint32_t color, uint32_t n);
// Render target n through built-in shader 3 (created on first use); the source rectangle is
// in texels of the render target, null meaning the client area's size.
void ApplyMonochromeFilter(const plat::gfx::Rect* dest, const plat::gfx::Rect* source, uint32_t n);
void ApplySepiaFilter(const plat::gfx::Rect* dest, const plat::gfx::Rect* source, uint32_t n);
void ReleaseRenderTarget(uint32_t n);

// Around a device reset: every render target gives up its device texture, and makes it
// again afterwards with the same size, usage, format and pool.
void ReleaseRenderTargetInterfaces();
void RestoreRenderTargets();
// Shutdown: every render target deleted, every user and built-in shader released.
void ReleaseAllRenderTargets();
void ReleaseAllShaders();
