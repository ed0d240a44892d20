// Filling a sound slot from a WAV or Ogg Vorbis file or pack entry: static sounds decoded
// whole into one buffer, streamed sounds with their source kept open for the voice threads.
#include <algorithm>
#include <cstring>

#include "platform/os/os.h"
#include "services/sound.h"
#include "services/sound_links.h"
#include "services/sound_messages.h"
#include "services/sound_object.h"

namespace {

constexpr uint32_t kStaticBufferFlags = plat::kSoundBufStatic | plat::kSoundBufCtrlVolume |
                                        plat::kSoundBufGlobalFocus |
                                        plat::kSoundBufGetCurrentPosition2;  // 0x18082
constexpr uint32_t kStreamBufferFlags = plat::kSoundBufCtrlPositionNotify |
                                        plat::kSoundBufCtrlVolume | plat::kSoundBufGlobalFocus |
                                        plat::kSoundBufGetCurrentPosition2;  // 0x18180
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kOggReadSize = 4096;

bool IsOggName(const char* name) { return std::strcmp(GetFileExtension(name), "ogg") == 0; }

// Fills the slot's common part: grow, release the old sound, store a new empty one.
CSound* PrepareSlot(uint16_t slot, const char* name) {
  if (!name) return nullptr;
  if (slot >= g_SoundCount) {
    if (slot == 0xFFFF) return nullptr;  // the table cannot count past 65535 slots
    ResizeSoundTable(uint16_t(slot + 1));
  }
  if (g_Sounds[slot]) {
    g_Sounds[slot]->Release();
    g_Sounds[slot] = nullptr;
  }
  CSound* s = new CSound();
  s->sourceKind = IsOggName(name) ? kSoundSourceOgg : kSoundSourceWave;
  g_Sounds[slot] = s;
  return s;
}

std::vector<uint8_t> OggFormatRecord(int channels, long rate) {
  plat::WaveFormat f{};
  f.formatTag = kFormatPcm;
  f.channels = uint16_t(channels);
  f.samplesPerSec = uint32_t(rate);
  f.avgBytesPerSec = uint32_t(rate) * uint32_t(channels) * 2;
  f.blockAlign = uint16_t(channels * 2);
  f.bitsPerSample = 16;
  f.extraSize = 0;
  std::vector<uint8_t> r(sizeof f);
  std::memcpy(r.data(), &f, sizeof f);
  return r;
}

// The four memory-stream callbacks the decoder reads through.
size_t OggMemRead(void* ptr, size_t size, size_t count, void* source) {
  int n = ReadMemoryStream(ptr, size, count, static_cast<MemoryStream*>(source));
  return n < 0 ? 0 : size_t(n);
}
int OggMemSeek(void* source, int64_t offset, int origin) {
  return SeekMemoryStream(static_cast<MemoryStream*>(source), int32_t(uint32_t(offset)), origin);
}
int OggMemClose(void* source) { return CloseMemoryStream(static_cast<MemoryStream*>(source)); }
long OggMemTell(void* source) {
  return source ? static_cast<MemoryStream*>(source)->position : -1;
}
const plat::OggCallbacks kOggMemoryCallbacks = {OggMemRead, OggMemSeek, OggMemClose, OggMemTell};

// Opens a decoder that owns a copy of the bytes; null (nothing left open) on failure.
plat::OggDecoder* OpenOggMemory(const void* bytes, uint32_t size) {
  if (size > 0x7FFFFFFF) return nullptr;
  MemoryStream* ms = CreateMemoryStream(bytes, int32_t(size));
  if (!ms) return nullptr;
  plat::OggDecoder* d = plat::OggOpenCallbacks(ms, kOggMemoryCallbacks);
  if (!d) CloseMemoryStream(ms);
  return d;
}

// Decodes the whole stream. The claimed length is outside input, so memory grows with what
// actually decodes and never beyond the claim.
bool DecodeOggToMemory(plat::OggDecoder* d, std::vector<uint8_t>* formatRecord,
                       std::vector<uint8_t>* pcm) {
  int channels = 0;
  long rate = 0;
  int64_t samples = plat::OggPcmTotal(d);
  if (!plat::OggInfo(d, &channels, &rate) || channels <= 0 || rate <= 0 || samples < 0) {
    plat::OggClear(d);
    return false;
  }
  *formatRecord = OggFormatRecord(channels, rate);
  uint64_t total = uint64_t(samples) * uint64_t(channels) * 2;
  pcm->clear();
  pcm->reserve(size_t(std::min<uint64_t>(total, 16u << 20)));
  uint8_t block[kOggReadSize];
  while (pcm->size() < total) {
    int want = int(std::min<uint64_t>(kOggReadSize, total - pcm->size()));
    long r = plat::OggRead(d, reinterpret_cast<char*>(block), want);
    if (r < 0) {
      plat::OggClear(d);
      return false;
    }
    if (r == 0) break;
    pcm->insert(pcm->end(), block, block + r);
  }
  plat::OggClear(d);
  return true;
}

// The chunk walk: "RIFF" of form "WAVE", its "fmt " and its "data".
bool ReadWaveChunks(plat::RiffReader* r, CSound* s) {
  plat::RiffChunk fmt;
  if (!r->Descend(&s->riffChunk, nullptr, plat::RiffId('W', 'A', 'V', 'E'), true)) return false;
  if (!r->Descend(&fmt, &s->riffChunk, plat::RiffId('f', 'm', 't', ' '), false)) return false;
  if (fmt.size < 16) return false;
  plat::WaveFormat f{};
  if (r->Read(&f, 16) != 16) return false;
  if (f.formatTag == kFormatPcm) {
    f.extraSize = 0;
    s->formatRecord.assign(sizeof f, 0);
    std::memcpy(s->formatRecord.data(), &f, sizeof f);
  } else {
    uint16_t extra = 0;
    if (r->Read(&extra, 2) != 2) return false;
    f.extraSize = extra;
    s->formatRecord.assign(sizeof f + extra, 0);
    std::memcpy(s->formatRecord.data(), &f, sizeof f);
    if (extra && r->Read(s->formatRecord.data() + sizeof f, extra) != extra) {
      s->formatRecord.clear();
      return false;
    }
  }
  if (!r->Ascend(fmt)) return false;
  return r->Descend(&s->dataChunk, &s->riffChunk, plat::RiffId('d', 'a', 't', 'a'), false);
}

// What the mixer is given: PCM, with an extensible record of PCM samples read as PCM.
plat::WaveFormat PlayableFormat(const std::vector<uint8_t>& record) {
  plat::WaveFormat f{};
  if (record.size() < sizeof f) return f;
  std::memcpy(&f, record.data(), sizeof f);
  if (f.formatTag == kFormatExtensible && record.size() >= sizeof f + 8) {
    uint16_t sub;
    std::memcpy(&sub, record.data() + sizeof f + 6, 2);  // first field of the sub-format
    if (sub == kFormatPcm) f.formatTag = kFormatPcm;
  }
  return f;
}

void FillFormatBlock(CSound* s, uint32_t dataSize) {
  plat::WaveFormat f = PlayableFormat(s->formatRecord);
  s->format.dataSize = dataSize;
  s->format.channels = f.channels;
  s->format.sampleRate = f.samplesPerSec;
  s->format.bytesPerSample = uint16_t(f.bitsPerSample / 8);
  s->format.duration = 0;
  if (f.channels && f.samplesPerSec && s->format.bytesPerSample) {
    s->format.duration =
        float(dataSize) / f.channels / float(f.samplesPerSec) / s->format.bytesPerSample;
  }
}

}  // namespace

bool CSound::CreateStaticBuffer(std::vector<uint8_t>* pcm, uint32_t bufferFlags) {
  FillFormatBlock(this, uint32_t(pcm->size()));
  plat::WaveFormat f = PlayableFormat(formatRecord);
  if (!g_SoundDevice || pcm->size() > 0xFFFFFFFFu ||
      !(master = g_SoundDevice->CreateBuffer(bufferFlags | kStaticBufferFlags,
                                             uint32_t(pcm->size()), &f))) {
    ShowSoundError(kSoundErrCreateBuffer);
    return false;
  }
  void* p = nullptr;
  uint32_t n = 0;
  if (!master->Lock(0, 0, &p, &n, nullptr, nullptr, plat::kSoundLockEntireBuffer)) {
    master->Restore();
    if (!master->Lock(0, 0, &p, &n, nullptr, nullptr, plat::kSoundLockEntireBuffer)) {
      ShowSoundError(kSoundErrLockBuffer);
      master->Release();
      master = nullptr;
      return false;
    }
  }
  std::memcpy(p, pcm->data(), std::min<size_t>(n, pcm->size()));
  master->Unlock(p, n, nullptr, 0);
  pcm->clear();
  pcm->shrink_to_fit();
  if (bufferFlags & plat::kSoundBufCtrl3D) {
    if (!(master3D = master->Query3D())) return false;
  }
  if (bufferFlags & plat::kSoundBufCtrlPositionNotify) {
    if (!(masterNotify = master->QueryNotify())) return false;
  }
  return SetVoiceCount(1);
}

bool CSound::CreateStreamBuffer() {
  plat::WaveFormat f = PlayableFormat(formatRecord);
  uint32_t dataSize = format.dataSize;
  FillFormatBlock(this, dataSize);
  uint64_t bytes = uint64_t(format.sampleRate) * format.bytesPerSample * format.channels * 2;
  if (!g_SoundDevice || bytes == 0 || bytes > 0x7FFFFFFF ||
      !(master = g_SoundDevice->CreateBuffer(kStreamBufferFlags, uint32_t(bytes), &f))) {
    ShowSoundError(kSoundErrCreateBuffer);
    return false;
  }
  if (!(masterNotify = master->QueryNotify())) return false;
  return SetVoiceCount(1);
}

namespace {

// The whole PCM of an Ogg stream in memory; its format goes to the sound.
bool DecodeOggPcm(CSound* s, const void* bytes, uint32_t size, std::vector<uint8_t>* pcm) {
  plat::OggDecoder* d = OpenOggMemory(bytes, size);
  if (!d || !DecodeOggToMemory(d, &s->formatRecord, pcm)) {
    ShowSoundError(kSoundErrOggRead);
    return false;
  }
  return true;
}

// The data chunk of a wave file or image; its format goes to the sound.
bool DecodeWavePcm(CSound* s, plat::RiffReader* r, std::vector<uint8_t>* pcm) {
  if (!r) {
    ShowSoundError(kSoundErrWaveOpen);
    return false;
  }
  if (!ReadWaveChunks(r, s)) {
    ShowSoundError(kSoundErrWaveRead);
    return false;
  }
  pcm->resize(s->dataChunk.size);
  if (r->Read(pcm->data(), s->dataChunk.size) != s->dataChunk.size) {
    ShowSoundError(kSoundErrWaveRead);
    return false;
  }
  return true;
}

}  // namespace

bool CSound::LoadFile(const char* path, uint32_t bufferFlags) {
  std::vector<uint8_t> pcm;
  if (sourceKind == kSoundSourceOgg) {
    std::string bytes;
    if (!plat::ReadWholeFile(path, &bytes)) {
      ShowSoundError(kSoundErrOggOpen);
      return false;
    }
    if (!DecodeOggPcm(this, bytes.data(), uint32_t(bytes.size()), &pcm)) return false;
  } else {
    std::unique_ptr<plat::RiffReader> r(plat::RiffReader::OpenFile(path));
    if (!DecodeWavePcm(this, r.get(), &pcm)) return false;
  }
  if (!CreateStaticBuffer(&pcm, bufferFlags)) return false;
  std::snprintf(fileName, sizeof fileName, "%s", path);
  return true;
}

bool CSound::LoadMemory(const void* bytes, uint32_t size, uint32_t bufferFlags) {
  std::vector<uint8_t> pcm;
  if (sourceKind == kSoundSourceOgg) {
    if (!DecodeOggPcm(this, bytes, size, &pcm)) return false;
  } else {
    std::unique_ptr<plat::RiffReader> r(plat::RiffReader::OpenMemory(bytes, size));
    if (!DecodeWavePcm(this, r.get(), &pcm)) return false;
  }
  return CreateStaticBuffer(&pcm, bufferFlags);
}

bool CSound::LoadStreamFile(const char* path) {
  if (sourceKind == kSoundSourceOgg) {
    FILE* f = plat::OpenFile(path, "rb");
    if (!f) {
      ShowSoundError(kSoundErrOggRead);
      return false;
    }
    ogg = plat::OggOpenFile(f);
    if (!ogg) {
      std::fclose(f);
      ShowSoundError(kSoundErrOggRead);
      return false;
    }
  } else {
    wave = plat::RiffReader::OpenFile(path);
    if (!wave) {
      ShowSoundError(kSoundErrWaveOpen);
      return false;
    }
    if (!ReadWaveChunks(wave, this)) {
      CloseSource();
      ShowSoundError(kSoundErrWaveRead);
      return false;
    }
    format.dataSize = dataChunk.size;
  }
  if (ogg) {
    int channels = 0;
    long rate = 0;
    int64_t samples = plat::OggPcmTotal(ogg);
    if (!plat::OggInfo(ogg, &channels, &rate) || channels <= 0 || rate <= 0 || samples < 0) {
      CloseSource();
      ShowSoundError(kSoundErrOggRead);
      return false;
    }
    formatRecord = OggFormatRecord(channels, rate);
    format.dataSize = uint32_t(std::min<uint64_t>(uint64_t(samples) * channels * 2, 0xFFFFFFFFu));
  }
  if (!CreateStreamBuffer()) return false;
  std::snprintf(fileName, sizeof fileName, "%s", path);
  return true;
}

bool CSound::LoadStreamMemory(const void* bytes, uint32_t size) {
  if (sourceKind == kSoundSourceOgg) {
    ogg = OpenOggMemory(bytes, size);
    int channels = 0;
    long rate = 0;
    int64_t samples = plat::OggPcmTotal(ogg);
    if (!ogg || !plat::OggInfo(ogg, &channels, &rate) || channels <= 0 || rate <= 0 ||
        samples < 0) {
      CloseSource();
      ShowSoundError(kSoundErrOggRead);
      return false;
    }
    formatRecord = OggFormatRecord(channels, rate);
    format.dataSize = uint32_t(std::min<uint64_t>(uint64_t(samples) * channels * 2, 0xFFFFFFFFu));
  }
  // Only Ogg Vorbis streams from memory: anything else has no format, and no buffer.
  return CreateStreamBuffer();
}

void CSound::CloseSource() {
  delete wave;
  wave = nullptr;
  if (ogg) CloseOggStream(ogg);
  ogg = nullptr;
}

// ---- the four public loaders ----

bool LoadSound(const char* path, uint32_t bufferFlags, uint16_t slot, uint8_t voices) {
  CSound* s = PrepareSlot(slot, path);
  if (!s || !s->LoadFile(path, bufferFlags)) return false;
  if (voices > 1) s->SetVoiceCount(voices);
  return true;
}

bool LoadSoundFromPack(CPackFile* pack, const char* entryName, uint32_t bufferFlags,
                       uint16_t slot, uint8_t voices) {
  if (!pack) return false;
  CSound* s = PrepareSlot(slot, entryName);
  std::string bytes;
  if (!s || !ReadSoundPackEntry(pack, entryName, &bytes) || bytes.size() > 0xFFFFFFFFu)
    return false;
  if (!s->LoadMemory(bytes.data(), uint32_t(bytes.size()), bufferFlags)) return false;
  std::snprintf(s->fileName, sizeof s->fileName, "%s", entryName);
  if (voices > 1) s->SetVoiceCount(voices);
  return true;
}

bool LoadStreamSound(const char* path, uint16_t slot, uint8_t voices) {
  CSound* s = PrepareSlot(slot, path);
  if (!s || !s->LoadStreamFile(path)) return false;
  if (voices > 1) s->SetVoiceCount(voices);
  return true;
}

bool LoadStreamSoundFromPack(CPackFile* pack, const char* entryName, uint16_t slot,
                             uint8_t voices) {
  if (!pack) return false;
  CSound* s = PrepareSlot(slot, entryName);
  std::string bytes;
  if (!s || !ReadSoundPackEntry(pack, entryName, &bytes) || bytes.size() > 0xFFFFFFFFu)
    return false;
  if (!s->LoadStreamMemory(bytes.data(), uint32_t(bytes.size()))) return false;
  std::snprintf(s->fileName, sizeof s->fileName, "%s", entryName);
  if (voices > 1) s->SetVoiceCount(voices);
  return true;
}

// ---- source operations of the streaming threads ----

uint32_t ReadWaveData(CSound* s, uint8_t* buffer, uint32_t n) {
  if (!s->wave) return 0;
  n = std::min(n, s->dataChunk.size);
  uint32_t got = s->wave->Read(buffer, n);
  s->dataChunk.size -= got;
  return got;
}

bool RewindWaveData(CSound* s) {
  if (!s->wave || !s->wave->Seek(s->riffChunk.dataOffset + 4)) return false;
  return s->wave->Descend(&s->dataChunk, &s->riffChunk, plat::RiffId('d', 'a', 't', 'a'), false);
}

int DecodeOggStream(uint8_t* buffer, uint32_t n, float loopStart, plat::OggDecoder* d) {
  uint32_t at = 0;
  bool sinceSeek = false;  // a seek that yields nothing again must not spin
  while (at < n) {
    long r = plat::OggRead(d, reinterpret_cast<char*>(buffer + at), int(std::min<uint32_t>(n - at, 0x7FFFFFFF)));
    if (r < 0) return 0;
    if (r == 0) {
      if (loopStart < -0.1f) {
        plat::OggTimeSeek(d, 0.0);
        // The end is played out: the rest of this half is silence, not stale sound.
        std::memset(buffer + at, 0, n - at);
        return -1;
      }
      // Loop starts just below 0 mean the start; the decoder refuses negative times.
      double to = loopStart > 0.0f ? double(loopStart) : 0.0;
      if (sinceSeek || plat::OggTimeSeek(d, to) != 0) return 0;
      sinceSeek = true;
      continue;
    }
    sinceSeek = false;
    at += uint32_t(r);
  }
  return 1;
}

bool RewindOggStream(plat::OggDecoder* d) { return plat::OggTimeSeek(d, 0.0) == 0; }

void CloseOggStream(plat::OggDecoder* d) { plat::OggClear(d); }
