#include "tools/sampledata/mpeg_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <vector>

namespace sampledata {

uint32_t TestMovieColour(const TestMovieParams& params, int frame, int x, int y) {
  const int w = params.width, h = params.height;
  if (y >= h * 3 / 8 && y < h * 5 / 8) {
    int cell = x * 8 / w;
    return (frame >> (7 - cell)) & 1 ? 0xFFFFFF : 0x000000;
  }
  bool right = x >= w / 2, bottom = y >= h / 2;
  if (!bottom) return right ? 0x00FF00 : 0xFF0000;
  return right ? 0xFFFFFF : 0x0000FF;
}

namespace {

struct Output {
  std::string bytes;
};

int WritePacket(void* opaque, uint8_t* buf, int size) {
  static_cast<Output*>(opaque)->bytes.append(reinterpret_cast<const char*>(buf), size_t(size));
  return size;
}

// Everything the writer allocates, freed in one place whatever step fails.
struct Encoder {
  Output out;
  AVFormatContext* oc = nullptr;
  AVIOContext* io = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* vs = nullptr;
  AVStream* as = nullptr;
  SwsContext* sws = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* sound = nullptr;
  AVPacket* pkt = nullptr;

  ~Encoder() {
    av_frame_free(&frame);
    av_frame_free(&sound);
    av_packet_free(&pkt);
    sws_freeContext(sws);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (oc) avformat_free_context(oc);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }

  // Sends one frame (null: the end) and writes every packet that comes out.
  bool Encode(AVCodecContext* c, AVStream* s, AVFrame* f) {
    if (avcodec_send_frame(c, f) < 0) return false;
    for (;;) {
      int r = avcodec_receive_packet(c, pkt);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      av_packet_rescale_ts(pkt, c->time_base, s->time_base);
      pkt->stream_index = s->index;
      if (av_interleaved_write_frame(oc, pkt) < 0) return false;
    }
  }
};

bool OpenVideo(Encoder& e, const TestMovieParams& params) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
  if (!codec || !(e.vs = avformat_new_stream(e.oc, nullptr))) return false;
  if (!(e.video = avcodec_alloc_context3(codec))) return false;
  AVCodecContext* c = e.video;
  c->width = params.width;
  c->height = params.height;
  c->time_base = AVRational{1, params.framesPerSecond};
  c->framerate = AVRational{params.framesPerSecond, 1};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->gop_size = params.groupOfPictures;
  c->max_b_frames = params.bFrames;
  // A fixed fine quantiser keeps the flat colours close to what was drawn.
  c->flags |= AV_CODEC_FLAG_QSCALE;
  c->global_quality = FF_QP2LAMBDA * 2;
  if (e.oc->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(c, codec, nullptr) < 0) return false;
  if (avcodec_parameters_from_context(e.vs->codecpar, c) < 0) return false;
  e.vs->time_base = c->time_base;
  e.frame = av_frame_alloc();
  if (!e.frame) return false;
  e.frame->format = c->pix_fmt;
  e.frame->width = c->width;
  e.frame->height = c->height;
  if (av_frame_get_buffer(e.frame, 0) < 0) return false;
  e.sws = sws_getContext(c->width, c->height, AV_PIX_FMT_RGB24, c->width, c->height,
                         AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
  return e.sws != nullptr;
}

bool OpenAudio(Encoder& e) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
  if (!codec || !(e.as = avformat_new_stream(e.oc, nullptr))) return false;
  if (!(e.audio = avcodec_alloc_context3(codec))) return false;
  AVCodecContext* c = e.audio;
  c->sample_fmt = AV_SAMPLE_FMT_S16;
  c->sample_rate = 44100;
  c->bit_rate = 128000;
  av_channel_layout_default(&c->ch_layout, 2);
  c->time_base = AVRational{1, c->sample_rate};
  if (e.oc->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(c, codec, nullptr) < 0) return false;
  if (avcodec_parameters_from_context(e.as->codecpar, c) < 0) return false;
  e.as->time_base = c->time_base;
  e.sound = av_frame_alloc();
  if (!e.sound) return false;
  e.sound->format = c->sample_fmt;
  e.sound->sample_rate = c->sample_rate;
  e.sound->nb_samples = c->frame_size;
  if (av_channel_layout_copy(&e.sound->ch_layout, &c->ch_layout) < 0) return false;
  return av_frame_get_buffer(e.sound, 0) >= 0;
}

bool WriteVideoFrame(Encoder& e, const TestMovieParams& params, int n) {
  std::vector<uint8_t> rgb(size_t(params.width) * params.height * 3);
  for (int y = 0; y < params.height; ++y)
    for (int x = 0; x < params.width; ++x) {
      uint32_t c = TestMovieColour(params, n, x, y);
      uint8_t* p = &rgb[(size_t(y) * params.width + x) * 3];
      p[0] = uint8_t(c >> 16);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c);
    }
  if (av_frame_make_writable(e.frame) < 0) return false;
  const uint8_t* src[1] = {rgb.data()};
  const int stride[1] = {params.width * 3};
  sws_scale(e.sws, src, stride, 0, params.height, e.frame->data, e.frame->linesize);
  e.frame->pts = n;
  return e.Encode(e.video, e.vs, e.frame);
}

bool WriteSound(Encoder& e, int64_t* written, int64_t until) {
  while (*written < until) {
    if (av_frame_make_writable(e.sound) < 0) return false;
    int16_t* s = reinterpret_cast<int16_t*>(e.sound->data[0]);
    for (int i = 0; i < e.sound->nb_samples; ++i) {
      double t = double(*written + i) / 44100.0;
      int16_t v = int16_t(std::lround(8000.0 * std::sin(2.0 * M_PI * 440.0 * t)));
      s[2 * i] = v;
      s[2 * i + 1] = v;
    }
    e.sound->pts = *written;
    *written += e.sound->nb_samples;
    if (!e.Encode(e.audio, e.as, e.sound)) return false;
  }
  return true;
}

}  // namespace

std::string WriteTestMovie(const TestMovieParams& params) {
  static const int kRates[] = {24, 25, 30, 50, 60};
  bool rateOk = false;
  for (int r : kRates) rateOk |= r == params.framesPerSecond;
  if (!rateOk || params.width < 16 || params.height < 16 || params.width % 2 || params.height % 2 ||
      params.width > 4096 || params.height > 4096 || params.frameCount < 1 || params.frameCount > 256 ||
      params.groupOfPictures < 1 || params.groupOfPictures > 300 || params.bFrames < 0 ||
      params.bFrames > 4)
    return std::string();

  // The muxer's advice on buffer sizes for disc formats is of no use here.
  if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
  Encoder e;
  if (avformat_alloc_output_context2(&e.oc, nullptr, "mpeg", nullptr) < 0 || !e.oc)
    return std::string();
  if (!OpenVideo(e, params)) return std::string();
  if (params.sound && !OpenAudio(e)) return std::string();
  if (!(e.pkt = av_packet_alloc())) return std::string();

  const int kIoSize = 4096;
  auto* ioBuffer = static_cast<unsigned char*>(av_malloc(kIoSize));
  if (!ioBuffer) return std::string();
  e.io = avio_alloc_context(ioBuffer, kIoSize, 1, &e.out, nullptr, WritePacket, nullptr);
  if (!e.io) {
    av_free(ioBuffer);
    return std::string();
  }
  e.oc->pb = e.io;
  e.oc->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (avformat_write_header(e.oc, nullptr) < 0) return std::string();

  int64_t samples = 0;
  for (int n = 0; n < params.frameCount; ++n) {
    if (!WriteVideoFrame(e, params, n)) return std::string();
    if (params.sound && !WriteSound(e, &samples, int64_t(n + 1) * 44100 / params.framesPerSecond))
      return std::string();
  }
  if (!e.Encode(e.video, e.vs, nullptr)) return std::string();
  if (params.sound && !e.Encode(e.audio, e.as, nullptr)) return std::string();
  if (av_write_trailer(e.oc) < 0) return std::string();
  avio_flush(e.io);
  return std::move(e.out.bytes);
}

}  // namespace sampledata
