/*
 * Wraps each libvorbisfile OggVorbis_File in a heap OggDecoder, so callers hold only an opaque
 * pointer. Both open functions free that allocation again when the library rejects the stream.
 * Queries, reads and seeks forward to the library and return -1 or false for a null decoder, and
 * OggClear ends both the library state and the allocation.
 */
#include "platform/audio/ogg.h"

#include <vorbis/vorbisfile.h>

#include <type_traits>

namespace plat {

struct OggDecoder {
  OggVorbis_File vf;
};

OggDecoder* OggOpenCallbacks(void* source, const OggCallbacks& cb) {
  ov_callbacks c;
  c.read_func = cb.read;
  // The two seek pointer types must match exactly for the assignment below to compile.
  static_assert(std::is_same<ogg_int64_t, int64_t>::value, "seek offsets are 64-bit");
  c.seek_func = cb.seek;
  c.close_func = cb.close;
  c.tell_func = cb.tell;
  auto* d = new OggDecoder();
  if (ov_open_callbacks(source, &d->vf, nullptr, 0, c) != 0) {
    delete d;
    return nullptr;
  }
  return d;
}

OggDecoder* OggOpenFile(FILE* file) {
  if (!file) return nullptr;
  auto* d = new OggDecoder();
  if (ov_open(file, &d->vf, nullptr, 0) != 0) {
    delete d;
    return nullptr;
  }
  return d;
}

bool OggInfo(OggDecoder* d, int* channels, long* rate) {
  if (!d) return false;
  vorbis_info* vi = ov_info(&d->vf, -1);
  if (!vi) return false;
  if (channels) *channels = vi->channels;
  if (rate) *rate = vi->rate;
  return true;
}

int64_t OggPcmTotal(OggDecoder* d) { return d ? ov_pcm_total(&d->vf, -1) : -1; }

long OggRead(OggDecoder* d, char* buffer, int bytes) {
  if (!d || !buffer || bytes <= 0) return -1;
  int section = 0;
  // Asks for little-endian (0), 16-bit words (2), signed samples (1); the bitstream section index
  // is discarded.
  return ov_read(&d->vf, buffer, bytes, 0, 2, 1, &section);
}

int OggTimeSeek(OggDecoder* d, double seconds) {
  return d ? ov_time_seek(&d->vf, seconds) : -1;
}

void OggClear(OggDecoder* d) {
  if (!d) return;
  ov_clear(&d->vf);
  delete d;
}

}  // namespace plat
