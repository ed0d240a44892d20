#include "tools/sampledata/ogg_writer.h"

#include <vorbis/vorbisenc.h>


namespace sampledata {
namespace {

void Append(std::string* out, const ogg_page& page) {
  out->append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
  out->append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
}

}  // namespace

std::string WriteOgg(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate,
                     float quality) {
  if (channels == 0 || rate == 0) return {};
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, long(rate), quality) != 0) {
    vorbis_info_clear(&vi);
    return {};
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x566F726E);  // fixed serial: the same input gives the same file
  ogg_page og;
  ogg_packet op, opc, opcode;
  std::string out;
  vorbis_analysis_headerout(&vd, &vc, &op, &opc, &opcode);
  ogg_stream_packetin(&os, &op);
  ogg_stream_packetin(&os, &opc);
  ogg_stream_packetin(&os, &opcode);
  while (ogg_stream_flush(&os, &og) != 0) Append(&out, og);

  const size_t frames = samples.size() / channels;
  const size_t chunk = 4096;
  size_t at = 0;
  bool eos = false;
  while (!eos) {
    size_t n = frames - at < chunk ? frames - at : chunk;
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, int(n));
      for (size_t i = 0; i < n; ++i)
        for (uint16_t c = 0; c < channels; ++c)
          buf[c][i] = samples[(at + i) * channels + c] / 32768.0f;
      vorbis_analysis_wrote(&vd, int(n));
      at += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) {
          Append(&out, og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
    if (n == 0 && !eos) {
      // Flush whatever remains once the encoder has seen the end.
      while (ogg_stream_flush(&os, &og) != 0) {
        Append(&out, og);
        if (ogg_page_eos(&og)) eos = true;
      }
      eos = true;
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace sampledata
