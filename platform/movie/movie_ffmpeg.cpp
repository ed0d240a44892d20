// FFmpeg side of platform/movie: one decoder thread per movie fills a short queue of converted
// frames ahead of the clock; the caller takes the latest frame that is due.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/movie/movie.h"
#include "platform/movie/movie_audio.h"
#include "platform/os/os.h"

namespace plat {

namespace {

constexpr uint32_t kMaxSide = 4096;
constexpr size_t kFramesAhead = 4;       // converted frames decoded beyond the clock
// A file may carry its sound later than its pictures: decoding goes on for the sound's sake
// while less than this is queued for the mixer, up to a hard limit of frames in memory.
constexpr uint32_t kSoundAheadBytes = 44100 * 4 / 4;  // 0.25 s
constexpr size_t kMaxFrames = 32;
constexpr size_t kPendingSoundBytes = 44100 * 4;      // 1 s
constexpr size_t kMaxPendingSoundBytes = 44100 * 4 * 8;  // sound this far ahead is dropped
constexpr int kIoBufferSize = 32768;
constexpr auto kWorkerPoll = std::chrono::milliseconds(5);

std::atomic<bool> g_holdDecoding{false};

// Every graph alive, for the test wait.
std::mutex g_graphsLock;
std::vector<MovieGraph*> g_graphs;

struct Frame {
  double time;
  std::vector<uint8_t> pixels;
};

int ReadFile(void* opaque, uint8_t* buf, int size) {
  size_t n = fread(buf, 1, size_t(size), static_cast<FILE*>(opaque));
  return n > 0 ? int(n) : AVERROR_EOF;
}

int64_t SeekFile(void* opaque, int64_t offset, int whence) {
  FILE* f = static_cast<FILE*>(opaque);
  if (whence & AVSEEK_SIZE) {
    off_t here = ftello(f);
    if (fseeko(f, 0, SEEK_END) != 0) return -1;
    off_t size = ftello(f);
    fseeko(f, here, SEEK_SET);
    return size;
  }
  if (fseeko(f, off_t(offset), whence & ~AVSEEK_FORCE) != 0) return -1;
  return ftello(f);
}

}  // namespace

struct MovieGraph {
  // Owned by whoever holds decodeLock (the worker while it decodes, a rewind otherwise).
  FILE* file = nullptr;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  int videoStream = -1;
  int audioStream = -1;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  AVChannelLayout resamplerLayout{};
  int resamplerRate = 0;
  int resamplerFormat = -1;
  AVPacket* packet = nullptr;
  AVFrame* decoded = nullptr;
  int64_t videoStart = 0;  // the first time stamp of the picture, in its stream's units
  double frameDuration = 1.0 / 30.0;
  double lastVideoTime = -1;
  std::vector<uint8_t> pendingSound;  // resampled, not yet taken by the mixer
  std::mutex decodeLock;

  // Fixed once rendered.
  bool rendered = false;
  uint32_t width = 0, height = 0;

  // Shared with the worker, under lock.
  std::mutex lock;
  std::condition_variable wake;
  enum class Run { kStopped, kPaused, kRunning } state = Run::kStopped;
  double basePosition = 0;
  uint32_t runStartMs = 0;
  double stopTime = 0;  // measured when the file is rendered
  std::deque<Frame> frames;
  bool endOfFile = false;
  bool quit = false;
  bool bufferSamples = false;
  bool hasSound = false;  // a sound track plays on the mixer
  bool haveCurrent = false;
  std::vector<uint8_t> current;
  std::thread worker;

  MovieAudioOut sound;

  double PositionLocked() const {
    double p = basePosition;
    if (state == Run::kRunning) p += double(uint32_t(TimeGetTime() - runStartMs)) / 1000.0;
    return std::min(p, stopTime);
  }

  size_t FramesAheadLocked(double position) const {
    size_t n = 0;
    for (const Frame& f : frames) n += f.time > position;
    return n;
  }

  bool WantsDecodeLocked() {
    if (!rendered || quit || endOfFile || state == Run::kStopped || g_holdDecoding.load())
      return false;
    if (FramesAheadLocked(PositionLocked()) < kFramesAhead) return true;
    return hasSound && frames.size() < kMaxFrames && sound.Queued() < kSoundAheadBytes;
  }
};

namespace {

void FreeDecoders(MovieGraph* g) {
  av_packet_free(&g->packet);
  av_frame_free(&g->decoded);
  sws_freeContext(g->scaler);
  g->scaler = nullptr;
  swr_free(&g->resampler);
  av_channel_layout_uninit(&g->resamplerLayout);
  avcodec_free_context(&g->video);
  avcodec_free_context(&g->audio);
  if (g->format) avformat_close_input(&g->format);
  if (g->io) {
    av_freep(&g->io->buffer);
    avio_context_free(&g->io);
  }
  if (g->file) fclose(g->file);
  g->file = nullptr;
}

AVCodecContext* OpenDecoder(AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return nullptr;
  if (avcodec_parameters_to_context(c, stream->codecpar) < 0 || avcodec_open2(c, codec, nullptr) < 0)
    avcodec_free_context(&c);
  return c;
}

void QueueVideoFrame(MovieGraph* g, AVFrame* f) {
  if (f->width <= 0 || f->height <= 0) return;
  // Damaged streams can change size on the way: every frame comes out at the opened size.
  g->scaler = sws_getCachedContext(g->scaler, f->width, f->height, AVPixelFormat(f->format),
                                   int(g->width), int(g->height), AV_PIX_FMT_BGR24,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!g->scaler) return;
  Frame out;
  out.pixels.resize(size_t(g->width) * g->height * 3);
  uint8_t* dst[4] = {out.pixels.data(), nullptr, nullptr, nullptr};
  int dstStride[4] = {int(g->width) * 3, 0, 0, 0};
  if (sws_scale(g->scaler, f->data, f->linesize, 0, f->height, dst, dstStride) <= 0) return;

  AVStream* s = g->format->streams[g->videoStream];
  int64_t ts = f->best_effort_timestamp;
  // From the difference of the integer stamps, divided last, so that a frame due at exactly
  // 0.7 s is due when the clock says 700 ms.
  double t = ts == AV_NOPTS_VALUE ? g->lastVideoTime + g->frameDuration
                                  : double(ts - g->videoStart) * s->time_base.num / s->time_base.den;
  if (t < 0) t = 0;
  g->lastVideoTime = t;
  out.time = t;

  std::lock_guard<std::mutex> lk(g->lock);
  // A frame that a later due frame supersedes is never shown: drop it.
  double now = g->PositionLocked();
  while (!g->frames.empty() && g->frames.front().time <= now && t <= now) g->frames.pop_front();
  g->frames.push_back(std::move(out));
}

bool ConfigureResampler(MovieGraph* g, const AVFrame* f) {
  if (g->resampler && g->resamplerRate == f->sample_rate && g->resamplerFormat == f->format &&
      av_channel_layout_compare(&g->resamplerLayout, &f->ch_layout) == 0)
    return true;
  swr_free(&g->resampler);
  av_channel_layout_uninit(&g->resamplerLayout);
  if (f->sample_rate <= 0 || f->ch_layout.nb_channels <= 0) return false;
  AVChannelLayout in{};
  if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(&in, f->ch_layout.nb_channels);
  else if (av_channel_layout_copy(&in, &f->ch_layout) < 0)
    return false;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  int r = swr_alloc_set_opts2(&g->resampler, &stereo, AV_SAMPLE_FMT_S16, int(MovieAudioOut::kRate),
                              &in, AVSampleFormat(f->format), f->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&in);
  if (r < 0 || swr_init(g->resampler) < 0) {
    swr_free(&g->resampler);
    return false;
  }
  av_channel_layout_copy(&g->resamplerLayout, &f->ch_layout);
  g->resamplerRate = f->sample_rate;
  g->resamplerFormat = f->format;
  return true;
}

void QueueSound(MovieGraph* g, AVFrame* f) {
  if (g->pendingSound.size() >= kMaxPendingSoundBytes || !ConfigureResampler(g, f)) return;
  int capacity = swr_get_out_samples(g->resampler, f->nb_samples);
  if (capacity <= 0) return;
  size_t at = g->pendingSound.size();
  g->pendingSound.resize(at + size_t(capacity) * 4);
  uint8_t* out[1] = {g->pendingSound.data() + at};
  int n = swr_convert(g->resampler, out, capacity, const_cast<const uint8_t**>(f->extended_data),
                      f->nb_samples);
  g->pendingSound.resize(at + size_t(std::max(n, 0)) * 4);
}

void Drain(MovieGraph* g, AVCodecContext* c, bool isVideo) {
  while (avcodec_receive_frame(c, g->decoded) >= 0) {
    if (isVideo) QueueVideoFrame(g, g->decoded);
    else QueueSound(g, g->decoded);
    av_frame_unref(g->decoded);
  }
}

// Reads and decodes one packet; at the end of the file the decoders give up what they hold.
void DecodeStep(MovieGraph* g) {
  int r = av_read_frame(g->format, g->packet);
  if (r == AVERROR(EAGAIN)) return;
  if (r < 0) {
    avcodec_send_packet(g->video, nullptr);
    Drain(g, g->video, true);
    if (g->audio) {
      avcodec_send_packet(g->audio, nullptr);
      Drain(g, g->audio, false);
    }
    std::lock_guard<std::mutex> lk(g->lock);
    g->endOfFile = true;
    // The length measured at the open can fall short of a damaged file's real end.
    double end = g->lastVideoTime + g->frameDuration;
    if (end > g->stopTime && end <= 2.0 * g->stopTime + 1.0) g->stopTime = end;
    return;
  }
  if (g->packet->stream_index == g->videoStream) {
    // A packet the decoder refuses (damage) is skipped; what it did decode still comes out.
    avcodec_send_packet(g->video, g->packet);
    Drain(g, g->video, true);
  } else if (g->audio && g->packet->stream_index == g->audioStream) {
    avcodec_send_packet(g->audio, g->packet);
    Drain(g, g->audio, false);
  }
  av_packet_unref(g->packet);
}

void FeedSound(MovieGraph* g) {
  if (g->pendingSound.empty()) return;
  uint32_t n = g->sound.Write(g->pendingSound.data(), uint32_t(g->pendingSound.size()));
  g->pendingSound.erase(g->pendingSound.begin(), g->pendingSound.begin() + n);
}

void Worker(MovieGraph* g) {
  for (;;) {
    {
      std::unique_lock<std::mutex> lk(g->lock);
      g->wake.wait_for(lk, kWorkerPoll, [g] { return g->quit || g->WantsDecodeLocked(); });
      if (g->quit) return;
    }
    if (g_holdDecoding.load()) continue;
    std::lock_guard<std::mutex> dl(g->decodeLock);
    FeedSound(g);
    bool decode, pictureDue;
    {
      std::lock_guard<std::mutex> lk(g->lock);
      decode = g->WantsDecodeLocked();
      pictureDue = g->FramesAheadLocked(g->PositionLocked()) < kFramesAhead;
    }
    // Sound that the mixer cannot take yet waits here; beyond a second of it, only the
    // pictures make the decoder go on.
    if (decode && (pictureDue || g->pendingSound.size() < kPendingSoundBytes)) DecodeStep(g);
  }
}

// The start is the file's first byte wherever the container allows reading on from any
// byte (a program stream does). A seek by time stamp there lands on a pack boundary found by
// decode stamps, which can fall inside or after the first key frame while the start is asked
// for by presentation stamp: the pictures up to the next key frame would be lost. Containers
// that cannot be read from a byte offset seek by time stamp to their first key frame.
bool SeekToStart(MovieGraph* g) {
  if (!(g->format->iformat->flags & AVFMT_NO_BYTE_SEEK) &&
      av_seek_frame(g->format, -1, 0, AVSEEK_FLAG_BYTE) >= 0)
    return true;
  return av_seek_frame(g->format, g->videoStream, g->videoStart, AVSEEK_FLAG_BACKWARD) >= 0;
}

// The container's own length is an estimate (a program stream has none): the picture's
// packets are read through once, which costs a read of the file and no decoding. The
// movie lasts until its last frame has been shown for one frame's time.
bool MeasureLength(MovieGraph* g) {
  AVStream* vs = g->format->streams[g->videoStream];
  int64_t last = AV_NOPTS_VALUE;
  int64_t count = 0;
  while (av_read_frame(g->format, g->packet) >= 0) {
    if (g->packet->stream_index == g->videoStream) {
      ++count;
      int64_t ts = g->packet->pts != AV_NOPTS_VALUE ? g->packet->pts : g->packet->dts;
      if (ts != AV_NOPTS_VALUE && (last == AV_NOPTS_VALUE || ts > last)) last = ts;
    }
    av_packet_unref(g->packet);
  }
  double byStamps = last == AV_NOPTS_VALUE ? 0.0 : double(last - g->videoStart) * av_q2d(vs->time_base);
  double byCount = double(count) * g->frameDuration;
  // A damaged stamp far beyond what the frames can fill would keep the movie up for ever.
  if (byStamps > 2.0 * byCount + 1.0) byStamps = 0;
  g->stopTime = std::max(byStamps + g->frameDuration, byCount);
  return count > 0;
}

bool OpenStreams(MovieGraph* g, const char* gamePath) {
  g->file = OpenFile(gamePath, "rb");
  if (!g->file) return false;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  if (!buffer) return false;
  g->io = avio_alloc_context(buffer, kIoBufferSize, 0, g->file, ReadFile, nullptr, SeekFile);
  if (!g->io) {
    av_free(buffer);
    return false;
  }
  g->format = avformat_alloc_context();
  if (!g->format) return false;
  g->format->pb = g->io;
  g->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (avformat_open_input(&g->format, nullptr, nullptr, nullptr) < 0) return false;  // frees format
  if (avformat_find_stream_info(g->format, nullptr) < 0) return false;

  g->videoStream = av_find_best_stream(g->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (g->videoStream < 0) return false;
  AVStream* vs = g->format->streams[g->videoStream];
  int w = vs->codecpar->width, h = vs->codecpar->height;
  if (w <= 0 || h <= 0 || uint32_t(w) > kMaxSide || uint32_t(h) > kMaxSide) return false;
  if (!(g->video = OpenDecoder(vs))) return false;
  g->width = uint32_t(w);
  g->height = uint32_t(h);
  if (vs->start_time != AV_NOPTS_VALUE) g->videoStart = vs->start_time;
  AVRational rate = av_guess_frame_rate(g->format, vs, nullptr);
  if (rate.num > 0 && rate.den > 0 && av_q2d(rate) >= 1.0) g->frameDuration = 1.0 / av_q2d(rate);

  // A sound track that cannot be decoded leaves a silent movie, not a failed one.
  g->audioStream = av_find_best_stream(g->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (g->audioStream >= 0) g->audio = OpenDecoder(g->format->streams[g->audioStream]);

  g->packet = av_packet_alloc();
  g->decoded = av_frame_alloc();
  return g->packet && g->decoded && MeasureLength(g) && SeekToStart(g);
}

}  // namespace

void InitMovieSystem() { av_log_set_level(AV_LOG_QUIET); }
void ShutdownMovieSystem() {}

MovieGraph* CreateMovieGraph() {
  auto* g = new MovieGraph;
  std::lock_guard<std::mutex> all(g_graphsLock);
  g_graphs.push_back(g);
  return g;
}

void ReleaseMovieGraph(MovieGraph* g) {
  if (!g) return;
  {
    std::lock_guard<std::mutex> all(g_graphsLock);
    g_graphs.erase(std::remove(g_graphs.begin(), g_graphs.end(), g), g_graphs.end());
  }
  {
    std::lock_guard<std::mutex> lk(g->lock);
    g->quit = true;
  }
  g->wake.notify_all();
  if (g->worker.joinable()) g->worker.join();
  g->sound.Close();
  FreeDecoders(g);
  delete g;
}

bool RenderMovieFile(MovieGraph* g, const char* gamePath, SoundDevice* sound) {
  if (!g || !gamePath || g->rendered) return false;
  if (!OpenStreams(g, gamePath)) {
    FreeDecoders(g);
    g->width = g->height = 0;
    return false;
  }
  if (g->audio && !g->sound.Open(sound)) avcodec_free_context(&g->audio);
  g->hasSound = g->audio != nullptr;
  g->rendered = true;
  g->worker = std::thread(Worker, g);
  return true;
}

bool GetMovieVideoSize(MovieGraph* g, uint32_t* width, uint32_t* height) {
  if (!g || !g->rendered) return false;
  if (width) *width = g->width;
  if (height) *height = g->height;
  return true;
}

uint32_t GetMovieSampleSize(MovieGraph* g) {
  return g && g->rendered ? g->width * g->height * 3 : 0;
}

bool RunMovie(MovieGraph* g) {
  if (!g || !g->rendered) return false;
  {
    std::lock_guard<std::mutex> lk(g->lock);
    if (g->state != MovieGraph::Run::kRunning) {
      g->runStartMs = TimeGetTime();
      g->state = MovieGraph::Run::kRunning;
    }
  }
  g->sound.Play();
  g->wake.notify_all();
  return true;
}

static bool Hold(MovieGraph* g, MovieGraph::Run state) {
  if (!g || !g->rendered) return false;
  {
    std::lock_guard<std::mutex> lk(g->lock);
    g->basePosition = g->PositionLocked();
    g->state = state;
  }
  g->sound.Stop();
  g->wake.notify_all();
  return true;
}

bool PauseMovie(MovieGraph* g) { return Hold(g, MovieGraph::Run::kPaused); }
bool StopMovie(MovieGraph* g) { return Hold(g, MovieGraph::Run::kStopped); }

bool RewindMovie(MovieGraph* g) {
  if (!g || !g->rendered) return false;
  std::lock_guard<std::mutex> dl(g->decodeLock);
  if (!SeekToStart(g)) return false;
  avcodec_flush_buffers(g->video);
  if (g->audio) avcodec_flush_buffers(g->audio);
  swr_free(&g->resampler);  // its delayed samples belong to the old position
  g->pendingSound.clear();
  g->lastVideoTime = -1;
  g->sound.Flush();
  {
    std::lock_guard<std::mutex> lk(g->lock);
    g->frames.clear();
    g->haveCurrent = false;
    g->endOfFile = false;
    g->basePosition = 0;
    g->runStartMs = TimeGetTime();
  }
  g->wake.notify_all();
  return true;
}

double GetMoviePosition(MovieGraph* g) {
  if (!g || !g->rendered) return 0;
  std::lock_guard<std::mutex> lk(g->lock);
  return g->PositionLocked();
}

double GetMovieStopTime(MovieGraph* g) {
  if (!g || !g->rendered) return 0;
  std::lock_guard<std::mutex> lk(g->lock);
  return g->stopTime;
}

bool SetMovieVolume(MovieGraph* g, int32_t volume) {
  if (!g || !g->rendered || volume < -10000 || volume > 0) return false;
  g->sound.SetVolume(volume);
  return true;
}

bool SetMovieBufferSamples(MovieGraph* g, bool on) {
  if (!g) return false;
  std::lock_guard<std::mutex> lk(g->lock);
  g->bufferSamples = on;
  return true;
}

bool GetMovieCurrentFrame(MovieGraph* g, uint8_t* out, uint32_t size) {
  if (!g || !out || !g->rendered || size != GetMovieSampleSize(g)) return false;
  bool took = false;
  {
    std::lock_guard<std::mutex> lk(g->lock);
    if (!g->bufferSamples) return false;
    double now = g->PositionLocked();
    while (!g->frames.empty() && g->frames.front().time <= now) {
      g->current = std::move(g->frames.front().pixels);
      g->frames.pop_front();
      g->haveCurrent = true;
      took = true;
    }
    if (!g->haveCurrent) return false;
    memcpy(out, g->current.data(), size);
  }
  if (took) g->wake.notify_all();
  return true;
}

void HoldMovieDecodingForTests(bool hold) { g_holdDecoding.store(hold); }

bool WaitMoviesDecodedForTests(uint32_t timeoutMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    bool caughtUp = true;
    {
      std::lock_guard<std::mutex> all(g_graphsLock);
      for (MovieGraph* g : g_graphs) {
        std::lock_guard<std::mutex> lk(g->lock);
        if (!g->rendered || g->state == MovieGraph::Run::kStopped || g->endOfFile) continue;
        if (g->FramesAheadLocked(g->PositionLocked()) == 0) caughtUp = false;
        if (g->hasSound && g->WantsDecodeLocked()) caughtUp = false;
      }
    }
    if (caughtUp) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

}  // namespace plat
