// STAND-IN until the mixer lands: the movie's sound is taken and dropped, so pictures run on
// the clock alone. Replaced by the mixer stream.
#include "platform/movie/movie_audio.h"

namespace plat {

struct MovieAudioOut::Impl {};

MovieAudioOut::MovieAudioOut() = default;
MovieAudioOut::~MovieAudioOut() = default;
bool MovieAudioOut::Open() { return false; }
void MovieAudioOut::Close() {}
uint32_t MovieAudioOut::Write(const uint8_t*, uint32_t bytes) { return bytes & ~3u; }
void MovieAudioOut::Play() {}
void MovieAudioOut::Stop() {}
void MovieAudioOut::Flush() {}
void MovieAudioOut::SetVolume(int32_t) {}

}  // namespace plat
