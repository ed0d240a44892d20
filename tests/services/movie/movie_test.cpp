#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <vector>
#include <cstdlib>
#include <string>

#include "engine/app.h"
#include "platform/os/os.h"
#include "platform/audio/audio.h"
#include "services/movie.h"
#include "services/sound.h"
#include "support/mutate.h"
#include "tools/sampledata/mpeg_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// The decoder threads read the clock too.
std::atomic<uint32_t> g_now{5000};
// Only a bound on a hung decoder: how soon the decoder catches up with the test's clock is
// up to the machine's load, what it then shows is not.
constexpr uint32_t kDecodeHangGuardMs = 60000;
uint32_t TestClock() { return g_now.load(); }

const sampledata::TestMovieParams kMovie;  // 128 x 96, 30 fps, 45 frames, with sound

const std::string& MovieBytes() {
  static const std::string bytes = sampledata::WriteTestMovie(kMovie);
  return bytes;
}

uint32_t Pixel(const uint8_t* frame, uint32_t width, int x, int y) {
  const uint8_t* p = frame + (size_t(y) * width + x) * 3;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];  // stored B, G, R
}

bool Near(uint32_t a, uint32_t b, int tolerance = 48) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int(a >> s & 255) - int(b >> s & 255)) > tolerance) return false;
  return true;
}

// The frame number the picture shows, checking the four quarters on the way; -1 when the
// picture is not one of the test movie's (upside down, mirrored or wrong colours).
int FrameNumber(const uint8_t* frame, uint32_t w, uint32_t h,
                const sampledata::TestMovieParams& movie = kMovie) {
  const int qx[2] = {int(w) / 4, int(w) * 3 / 4}, qy[2] = {int(h) / 8, int(h) * 7 / 8};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      if (!Near(Pixel(frame, w, qx[i], qy[j]), sampledata::TestMovieColour(movie, 0, qx[i], qy[j])))
        return -1;
  int n = 0;
  for (int cell = 0; cell < 8; ++cell) {
    uint32_t c = Pixel(frame, w, int(w) * cell / 8 + int(w) / 16, int(h) / 2);
    if (!Near(c, 0xFFFFFF, 100) && !Near(c, 0, 100)) return -1;
    n = n * 2 + (Near(c, 0xFFFFFF, 100) ? 1 : 0);
  }
  return n;
}

class MovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(MovieBytes().empty());
    char tmpl[] = "/tmp/vorn-movie-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(getcwd(old_, sizeof old_), old_);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    ASSERT_EQ(mkdir("Movie", 0755), 0);
    WriteFile("Movie/Op.mpg", MovieBytes());
    plat::SetClockOverride(TestClock);
    ASSERT_TRUE(InitMovies(g_App, 0));
  }
  void TearDown() override {
    ShutdownMovies();
    plat::HoldMovieDecodingForTests(false);
    plat::SetClockOverride(nullptr);
    ASSERT_EQ(chdir(old_), 0);
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }

  static void WriteFile(const char* path, const std::string& bytes) {
    FILE* f = fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    fclose(f);
  }

  // The frame that slot 0 shows once its decoder has caught up with the clock; -2 for none.
  static int ShownFrame() {
    EXPECT_TRUE(plat::WaitMoviesDecodedForTests(kDecodeHangGuardMs)) << "decoder hang guard";
    CMovie* m = GetMovie(0);
    const uint8_t* f = m ? m->GetFrame() : nullptr;
    return f ? FrameNumber(f, m->GetWidth(), m->GetHeight()) : -2;
  }

  std::string dir_;
  char old_[4096];
};

TEST_F(MovieTest, PlaysTheRightWayUpStopsAndStartsAgainFromTheFirstFrame) {
  ASSERT_TRUE(OpenMovie("movie\\OP.MPG", 0));  // the game's path, any case
  CMovie* m = GetMovie(0);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->GetPath(), "movie\\OP.MPG");
  EXPECT_EQ(m->GetFrame(), nullptr) << "not started";
  EXPECT_NEAR(m->GetStopTime(), 1.5, 0.05);

  ASSERT_TRUE(StartMovie(0));
  EXPECT_EQ(m->GetWidth(), 128u);
  EXPECT_EQ(m->GetHeight(), 96u);
  EXPECT_EQ(m->GetPosition(), 0.0);
  EXPECT_EQ(ShownFrame(), 0);
  g_now += 500;
  EXPECT_NEAR(m->GetPosition(), 0.5, 1e-9);
  EXPECT_EQ(ShownFrame(), 15);
  g_now += 510;
  EXPECT_EQ(ShownFrame(), 30);

  ASSERT_TRUE(StopMovie(0));
  EXPECT_EQ(m->GetState(), CMovie::kStopped);
  EXPECT_EQ(m->GetPosition(), 0.0);
  EXPECT_EQ(m->GetFrame(), nullptr) << "the frame buffer goes with the stop";
  g_now += 3000;  // stopped: the clock does not move the movie
  EXPECT_EQ(m->GetPosition(), 0.0);

  ASSERT_TRUE(StartMovie(0));
  EXPECT_EQ(ShownFrame(), 0);
  g_now += 100;
  EXPECT_EQ(ShownFrame(), 3);

  // Past the end the position stays at the stop time and the last frame stays up.
  g_now += 5000;
  EXPECT_EQ(ShownFrame(), 44);
  EXPECT_EQ(m->GetPosition(), m->GetStopTime());
  ASSERT_TRUE(StopMovie(0));
  ASSERT_TRUE(StartMovie(0));
  EXPECT_EQ(ShownFrame(), 0) << "rewound after reaching the end";
}

// The first picture of a movie file, decoded straight from its first byte with no seek, as
// B, G, R bytes; empty on failure.
std::vector<uint8_t> DecodeFirstPicture(const std::string& path) {
  std::vector<uint8_t> out;
  AVFormatContext* fc = nullptr;
  if (avformat_open_input(&fc, path.c_str(), nullptr, nullptr) < 0) return out;
  int vs = avformat_find_stream_info(fc, nullptr) >= 0
               ? av_find_best_stream(fc, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
               : -1;
  const AVCodec* codec =
      vs >= 0 ? avcodec_find_decoder(fc->streams[vs]->codecpar->codec_id) : nullptr;
  AVCodecContext* c = codec ? avcodec_alloc_context3(codec) : nullptr;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  bool ok = c && pkt && f && avcodec_parameters_to_context(c, fc->streams[vs]->codecpar) >= 0 &&
            avcodec_open2(c, codec, nullptr) >= 0;
  bool got = false;
  for (bool more = ok; more && !got;) {
    more = av_read_frame(fc, pkt) >= 0;
    if (more && pkt->stream_index != vs) {
      av_packet_unref(pkt);
      continue;
    }
    avcodec_send_packet(c, more ? pkt : nullptr);
    if (more) av_packet_unref(pkt);
    got = avcodec_receive_frame(c, f) >= 0;
  }
  if (got) {
    SwsContext* sws = sws_getContext(f->width, f->height, AVPixelFormat(f->format), f->width,
                                     f->height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr,
                                     nullptr, nullptr);
    out.resize(size_t(f->width) * f->height * 3);
    uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
    int stride[4] = {f->width * 3, 0, 0, 0};
    if (!sws || sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride) <= 0) out.clear();
    sws_freeContext(sws);
  }
  av_frame_free(&f);
  av_packet_free(&pkt);
  avcodec_free_context(&c);
  avformat_close_input(&fc);
  return out;
}

// Long groups of pictures, with and without B-frames: the very first picture is the first
// one shown, at the open and after every stop and start.
TEST_F(MovieTest, LongGroupsOfPicturesStartOnTheFirstPicture) {
  struct Case {
    int bFrames;
    bool sound;
  } cases[] = {{0, true}, {2, true}, {2, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE("B-frames " + std::to_string(k.bFrames) + (k.sound ? " with sound" : ""));
    // The size of the game's movies: a key frame spans several packs of the stream.
    sampledata::TestMovieParams params;
    params.width = 352;
    params.height = 240;
    params.groupOfPictures = 50;
    params.bFrames = k.bFrames;
    params.sound = k.sound;
    params.frameCount = 60;
    WriteFile("Movie/Long.mpg", sampledata::WriteTestMovie(params));
    std::vector<uint8_t> first = DecodeFirstPicture("Movie/Long.mpg");
    ASSERT_EQ(first.size(), 352u * 240u * 3u);
    ASSERT_EQ(FrameNumber(first.data(), 352, 240, params), 0);

    ASSERT_TRUE(OpenMovie("Movie\\Long.mpg", 1));
    CMovie* m = GetMovie(1);
    ASSERT_NE(m, nullptr);
    EXPECT_NEAR(m->GetStopTime(), 2.0, 0.05);
    for (int run = 0; run < 3; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      ASSERT_TRUE(StartMovie(1));
      ASSERT_TRUE(plat::WaitMoviesDecodedForTests(kDecodeHangGuardMs)) << "decoder hang guard";
      const uint8_t* shown = m->GetFrame();
      EXPECT_NE(shown, nullptr) << "no picture at the start";
      if (shown) {
        EXPECT_EQ(FrameNumber(shown, 352, 240, params), 0);
        EXPECT_TRUE(std::equal(first.begin(), first.end(), shown)) << "pixel by pixel";
      }
      g_now += run == 1 ? 5000 : 1000;  // the second run plays to its end
      ASSERT_TRUE(plat::WaitMoviesDecodedForTests(kDecodeHangGuardMs));
      shown = m->GetFrame();
      EXPECT_EQ(shown ? FrameNumber(shown, 352, 240, params) : -2, run == 1 ? 59 : 30);
      ASSERT_TRUE(StopMovie(1));
    }
  }
}

TEST_F(MovieTest, NoFrameBeforeTheFirstHasCome) {
  plat::HoldMovieDecodingForTests(true);
  ASSERT_TRUE(OpenMovie("Movie\\Op.mpg", 0));
  ASSERT_TRUE(StartMovie(0));
  CMovie* m = GetMovie(0);
  EXPECT_EQ(m->GetFrame(), nullptr);
  EXPECT_FALSE(plat::WaitMoviesDecodedForTests(20));
  plat::HoldMovieDecodingForTests(false);
  EXPECT_EQ(ShownFrame(), 0);
}

TEST_F(MovieTest, StopBeforeStartChangesNothing) {
  ASSERT_TRUE(OpenMovie("Movie\\Op.mpg", 0));
  CMovie* m = GetMovie(0);
  EXPECT_TRUE(StopMovie(0));
  EXPECT_EQ(m->GetState(), CMovie::kStopped);
  EXPECT_EQ(m->GetFrame(), nullptr);
  ASSERT_TRUE(StartMovie(0));
  EXPECT_EQ(ShownFrame(), 0);
  // Starting again while running keeps one buffer (the sanitizer sees a lost one).
  ASSERT_TRUE(StartMovie(0));
  EXPECT_EQ(ShownFrame(), 0);
}

TEST_F(MovieTest, MissingOrBrokenFilesFailToOpen) {
  const std::string& good = MovieBytes();
  WriteFile("Movie/Empty.mpg", "");
  WriteFile("Movie/Text.mpg", "this is not a movie\n");
  WriteFile("Movie/Head.mpg", good.substr(0, 64));
  std::string noise(good.size(), '\0');
  vorn_test::Mutator rng(7);
  for (char& c : noise) c = char(rng.Next());
  WriteFile("Movie/Noise.mpg", noise);
  const char* paths[] = {"Movie\\Missing.mpg", "Movie\\Empty.mpg", "Movie\\Text.mpg",
                         "Movie\\Head.mpg", "Movie\\Noise.mpg", "..\\Op.mpg", "Movie"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(OpenMovie(path, 1));
    CMovie* m = GetMovie(1);
    ASSERT_NE(m, nullptr) << "a failed open stays in its slot";
    EXPECT_FALSE(StartMovie(1)) << "no picture size";
    EXPECT_EQ(m->GetFrame(), nullptr);
    EXPECT_TRUE(StopMovie(1));
    EXPECT_FALSE(SetMovieVolume(0, 1));
    EXPECT_EQ(m->GetPosition(), 0.0);
  }
  EXPECT_EQ(GetMovie(0), nullptr) << "slot 0 was never opened";
  EXPECT_FALSE(StartMovie(0));
  EXPECT_FALSE(StartMovie(2));
  EXPECT_TRUE(OpenMovie("Movie\\Op.mpg", 1)) << "the slot opens again over a failed open";
}

TEST_F(MovieTest, SlotsAndVolume) {
  ASSERT_TRUE(OpenMovie("Movie\\Op.mpg", 3));
  EXPECT_EQ(GetMovie(2), nullptr);
  EXPECT_EQ(GetMovie(4), nullptr);
  EXPECT_TRUE(SetMovieVolume(-10000, 3));
  EXPECT_TRUE(SetMovieVolume(0, 3));
  EXPECT_FALSE(SetMovieVolume(1, 3));
  EXPECT_FALSE(SetMovieVolume(-10001, 3));
  EXPECT_FALSE(SetMovieVolume(0, 2));
  EXPECT_FALSE(OpenMovie("Movie\\Op.mpg", 255)) << "beyond the 255 slots a u8 count holds";
  EXPECT_TRUE(OpenMovie("Movie\\Op.mpg", 254));
  ASSERT_TRUE(OpenMovie("Movie\\Op.mpg", 3));  // replaces the open movie
  ASSERT_TRUE(StartMovie(3));
  EXPECT_FALSE(StopMovie(5));
}

TEST_F(MovieTest, ACutShortFilePlaysWhatIsThere) {
  WriteFile("Movie/Half.mpg", MovieBytes().substr(0, MovieBytes().size() / 2));
  ASSERT_TRUE(OpenMovie("Movie\\Half.mpg", 0));
  ASSERT_TRUE(StartMovie(0));
  EXPECT_EQ(ShownFrame(), 0);
  g_now += 10000;
  int last = ShownFrame();
  EXPECT_GT(last, 5);
  EXPECT_LT(last, 44);
  EXPECT_EQ(GetMovie(0)->GetPosition(), GetMovie(0)->GetStopTime());
}

TEST_F(MovieTest, DamagedMoviesNeverCrashOrHang) {
  const std::string& good = MovieBytes();
  vorn_test::Mutator mutator(2024);
  for (int i = 0; i < 40; ++i) {
    WriteFile("Movie/Bad.mpg", mutator.Mutate(good));
    if (!OpenMovie("Movie\\Bad.mpg", 0)) continue;
    CMovie* m = GetMovie(0);
    if (!StartMovie(0)) continue;
    for (int step = 0; step < 4; ++step) {
      EXPECT_TRUE(plat::WaitMoviesDecodedForTests(kDecodeHangGuardMs)) << "decoder hang guard";
      if (const uint8_t* f = m->GetFrame()) {
        volatile uint8_t sink = f[m->GetWidth() * m->GetHeight() * 3 - 1];
        (void)sink;
      }
      g_now += 500;
    }
    EXPECT_TRUE(StopMovie(0));
  }
}

// The 440 Hz tone of the test movie's sound track, as the mixer plays it: its level and the
// number of times the left channel crosses zero in `frames` frames.
struct Heard {
  double rms = 0;
  int crossings = 0;
};

Heard Listen(uint32_t frames) {
  std::vector<int16_t> out(size_t(frames) * 2);
  EXPECT_TRUE(plat::MixSoundToMemory(out.data(), frames));
  Heard h;
  double sum = 0;
  int side = 0;  // the sign of the last sample clear of the codec's noise around zero
  for (uint32_t i = 0; i < frames; ++i) {
    int v = out[2 * i];
    sum += double(v) * v;
    int now = v > 1000 ? 1 : v < -1000 ? -1 : 0;
    if (now && side && now != side) ++h.crossings;
    if (now) side = now;
  }
  h.rms = std::sqrt(sum / frames);
  return h;
}

TEST_F(MovieTest, TheSoundTrackPlaysThroughTheMixer) {
  ShutdownMovies();
  plat::UseMemorySoundOutput(true);
  ASSERT_TRUE(InitSound(nullptr, false, 1));
  ASSERT_TRUE(InitMovies(g_App, 0));
  ASSERT_TRUE(OpenMovie("Movie\\Op.mpg", 0));
  ASSERT_TRUE(StartMovie(0));
  ASSERT_EQ(ShownFrame(), 0);
  // Hold the decoder so that the mix below has no writer beside it.
  plat::HoldMovieDecodingForTests(true);
  Listen(1102);            // past the codec's delay at the start
  Heard h = Listen(4410);  // 0.1 s: 44 periods of 440 Hz cross zero 88 times
  EXPECT_GT(h.rms, 3000.0);  // a sine of amplitude 8000 has 5657
  EXPECT_NEAR(h.crossings, 88, 2);

  EXPECT_TRUE(SetMovieVolume(-10000, 0));
  EXPECT_EQ(Listen(1000).rms, 0.0);
  EXPECT_TRUE(SetMovieVolume(0, 0));
  EXPECT_GT(Listen(1000).rms, 3000.0);

  plat::HoldMovieDecodingForTests(false);
  ASSERT_TRUE(StopMovie(0));
  ASSERT_TRUE(plat::WaitMoviesDecodedForTests(kDecodeHangGuardMs));
  plat::HoldMovieDecodingForTests(true);
  EXPECT_EQ(Listen(1000).rms, 0.0) << "stopped";
  plat::HoldMovieDecodingForTests(false);
  ASSERT_TRUE(StartMovie(0));
  ASSERT_EQ(ShownFrame(), 0);
  plat::HoldMovieDecodingForTests(true);
  EXPECT_GT(Listen(2000).rms, 3000.0) << "started again";
  plat::HoldMovieDecodingForTests(false);

  ShutdownMovies();
  ShutdownSound();
  plat::UseMemorySoundOutput(false);
}

TEST(MovieWriter, RefusesWhatMpegCannotHold) {
  sampledata::TestMovieParams params;
  params.framesPerSecond = 29;
  EXPECT_TRUE(sampledata::WriteTestMovie(params).empty());
  params = sampledata::TestMovieParams();
  params.frameCount = 257;
  EXPECT_TRUE(sampledata::WriteTestMovie(params).empty());
  params = sampledata::TestMovieParams();
  params.width = 127;
  EXPECT_TRUE(sampledata::WriteTestMovie(params).empty());
  params = sampledata::TestMovieParams();
  params.sound = false;
  params.frameCount = 2;
  std::string bytes = sampledata::WriteTestMovie(params);
  ASSERT_GT(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\1\xBA", 4)) << "a program stream pack";
}

}  // namespace
