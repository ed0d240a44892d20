// The numbered tables of static and skinned meshes and the flat mesh drawing by slot.
// Slot rule: a slot at or beyond its table's count, or an empty slot, draws nothing and
// fails nothing. A load into slot n grows the table to n + 1 and keeps the new object in the
// slot even when its load fails. Main thread, or a loading thread inside the loader lock.
#pragma once

#include <cstdint>

#include "engine/math.h"

class CPackFile;
class CXMesh;
class CSkinMesh;

void ResizeXMeshTable(uint16_t count);
bool LoadXMeshFromFile(const char* path, uint16_t n);
bool LoadXMeshFromPack(CPackFile* pack, const char* name, uint16_t n);
CXMesh* GetXMesh(uint16_t n);
int16_t FindXMesh(const char* path);
void ReleaseXMesh(uint16_t n);
void ReleaseAllXMeshes();
uint16_t GetXMeshCount();

void ResizeSkinMeshTable(uint16_t count);
bool LoadSkinMeshFromFile(const char* path, uint16_t n);
bool LoadSkinMeshFromPack(CPackFile* pack, const char* name, uint16_t n);
CSkinMesh* GetSkinMesh(uint16_t n);
int16_t FindSkinMesh(const char* path);
void ReleaseSkinMesh(uint16_t n);
void ReleaseAllSkinMeshes();
uint16_t GetSkinMeshCount();
// Frees the shared bone scratch array (graphics shutdown).
void FreeSkinMeshBonePalette();

void DrawXMesh(const CMatrix* world, uint16_t slot);
void DrawXMeshAlpha(const CMatrix* world, uint8_t alpha, uint16_t slot);
void DrawXMeshColor(const CMatrix* world, uint32_t argb, uint16_t slot);
// Through built-in shader 0: diffuse times the colour, subset i showing loaded texture
// remap[i] (at most 12 entries), the texture scrolled by the two floats at textureOffset
// (null: none). Nothing is drawn while built-in shader 0 does not exist.
void DrawXMeshShaded(const CMatrix* world, uint32_t argb, const uint8_t* remap, uint8_t remapCount,
                     const void* textureOffset, uint16_t slot);
// False when the mesh slot is out of range or empty, or user shader n does not exist.
bool DrawXMeshWithShader(const CMatrix* world, uint16_t slot, uint32_t shader);

bool DrawSkinMesh(const CMatrix* world, uint32_t instance, double dt, uint16_t slot);
int CreateSkinInstance(uint16_t slot);
int CreateSkinInstanceEx(int maxOutputs, int maxSets, int maxTracks, int maxEvents, uint16_t slot);
bool SetSkinInstanceValue(uint32_t instance, uint32_t value, uint16_t slot);
int FindFreeSkinInstance(uint16_t slot);
bool ChangeSkinAnimation(uint32_t instance, uint32_t set, uint16_t slot);
bool ResetSkinAnimationTime(uint32_t instance, uint16_t slot);
