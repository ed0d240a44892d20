// platform/audio: the Ogg Vorbis decoder (libvorbisfile) under our own names, so that no
// code above the platform layer includes the library's headers.
//
// Does: open a decoder over caller callbacks (ov_open_callbacks, no initial bytes) or over an
// open FILE (ov_open), stream information, total PCM samples of all links, reads of 16-bit
// signed little-endian PCM, seeks by time, and clearing (which closes the source).
// Does not: encode (tools/sampledata writes Ogg files), bitrate queries, chained-stream
// format changes (every link is assumed to share the first link's format).
// Not thread-safe per decoder: one decoder belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace plat {

struct OggDecoder;  // owns an OggVorbis_File

struct OggCallbacks {
  size_t (*read)(void* ptr, size_t size, size_t count, void* source);
  int (*seek)(void* source, int64_t offset, int origin);
  int (*close)(void* source);
  long (*tell)(void* source);
};

// Null when the data is not Ogg Vorbis; then the source is not closed (the caller owns it).
OggDecoder* OggOpenCallbacks(void* source, const OggCallbacks& callbacks);
// Null when the file is not Ogg Vorbis; then the caller still owns and closes the file.
OggDecoder* OggOpenFile(FILE* file);
bool OggInfo(OggDecoder* d, int* channels, long* rate);
// Total PCM samples (per channel) of all links; negative on error.
int64_t OggPcmTotal(OggDecoder* d);
// Bytes of 16-bit signed little-endian PCM written, 0 at the end, negative on an error.
long OggRead(OggDecoder* d, char* buffer, int bytes);
// 0 on success.
int OggTimeSeek(OggDecoder* d, double seconds);
// Clears the decoder (closing its source) and frees it.
void OggClear(OggDecoder* d);

}  // namespace plat
