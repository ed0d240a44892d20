// The preload tables: every shared asset that the game addresses by a fixed slot number
// (sound 21 for a light hit, texture 20 for a shadow, effect 7 for a small damage burst) is
// loaded at start-up from the rows below, in the order they stand. The slot numbers and entry
// names are the contract between these tables and every piece of code that uses a fixed slot;
// the sample data writer and `vorn-pack verify` walk the same rows, so the data set and the
// program cannot disagree about what exists.
//
// Every row reads from a pack archive, never from a loose file. Rows load one at a time, each
// inside its own hold of the loader lock, so that the start-up loading screen can draw between
// two rows. Within a pack group the textures, meshes and sounds come before the effect
// definitions, because a definition resolves its pictures, meshes and sound cues by name
// through what is already loaded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/shell/startup.h"

class CPackFile;

enum PreloadKind : uint8_t {
  kPreloadTexture,
  kPreloadMesh,
  kPreloadSkinMesh,
  kPreloadSound,        // a static buffer (flags 0) with `voices` copies
  kPreloadStreamSound,  // streamed, one voice
  kPreloadEffect,       // resolved against "Effect\" of what is already loaded
  // Steps between rows: grow the effect table before the first definition; give skinned
  // mesh `slot` its nine attach points. They load nothing and name no entry.
  kPreloadResizeEffects,
  kPreloadAttachPoints,
};

struct PreloadRow {
  PreloadKind kind;
  PackFileId pack;
  uint16_t slot;
  uint8_t voices;  // sounds only
  const char* name;  // the pack entry; null for the steps
};

// Effect definition slots filled at start-up; run-time loads start above them.
constexpr uint16_t kPreloadEffectSlots = 369;

// The loads of `PreloadResources`, in load order.
extern const PreloadRow kPreloadTable[];
extern const size_t kPreloadTableSize;
// The remaining fixed slots, loaded by the start-up right after `PreloadResources`.
extern const PreloadRow kFixedLoadTable[];
extern const size_t kFixedLoadTableSize;
// Texture 0, the loading screen's sheet: loaded before the loading screen starts and released
// when the start-up ends, so it is in neither table above.
extern const PreloadRow kLoadingSheetRow;

// The attach points of skinned mesh 1, in index order.
struct PreloadAttachPoint {
  const char* bone;
  float radius;
};
constexpr int kSkinMesh1AttachPointCount = 9;
extern const PreloadAttachPoint kSkinMesh1AttachPoints[kSkinMesh1AttachPointCount];

// One row: its load (or step) with `packs` indexed by PackFileId. No lock is taken.
bool LoadPreloadRow(const PreloadRow& row, CPackFile* packs);
// Sets the attach points on skinned mesh `slot`; nothing when the slot is empty.
void SetSkinMesh1AttachPoints(uint16_t slot);

// Runs a table over the start-up's packs, each row inside its own hold of the loader lock.
// A failed row ends the loading screen (which also leaves the lock) and stops the run; the
// rows after it are not loaded.
bool RunPreloadTable(const PreloadRow* rows, size_t count);
// The first table: textures 27-140, meshes 16-123, sounds 24-72, effect definitions 0-368.
bool PreloadResources();
// The second table: the remaining low slots, with the attach points of skinned mesh 1 after
// the two skinned meshes.
bool LoadSecondPreloadTable();
