// Replacing a file whole, so that a crash or a full disk at any moment leaves either the old
// file or the new one, never a torn one.
//
// Does: write the new bytes into a temporary file beside the old one ("<name>.tmp"), check
// every write and the close, flush the file to the disk, rename it over the old one and
// flush the folder. Does not: lock against other programs (whichever replaces last wins).
#pragma once

#include <cstddef>

namespace plat {

// False when any step fails; the old file is then as it was and the temporary one is gone.
// `error`, when given, receives the errno of the failed step (ENOSPC when a test hook
// refuses the write, EIO for its other steps).
bool ReplaceFile(const char* gamePath, const void* data, size_t size, int* error = nullptr);

// ---- test hooks --------------------------------------------------------------------------

// The steps of a replacement, in order. A test hook is asked before each; when it answers
// false the step fails as the file system would fail it (a write then stores only half of
// the bytes, as a full disk does). A hook may also end the process there, to stand for a
// crash at that moment. Null removes the hook.
enum class ReplaceStep { kOpenTemp, kWrite, kFlush, kClose, kRename };
void SetReplaceFileHookForTests(bool (*hook)(ReplaceStep step));

}  // namespace plat
