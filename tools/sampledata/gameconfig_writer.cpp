#include "tools/sampledata/gameconfig_writer.h"

#include <cstring>

namespace sampledata {

namespace {

void U8(std::string* o, uint8_t v) { o->push_back(char(v)); }
void U16(std::string* o, uint16_t v) {
  U8(o, uint8_t(v));
  U8(o, uint8_t(v >> 8));
}
void U32(std::string* o, uint32_t v) {
  U16(o, uint16_t(v));
  U16(o, uint16_t(v >> 16));
}
void Raw(std::string* o, const void* p, size_t n) { o->append(static_cast<const char*>(p), n); }

void Rules(std::string* o, uint16_t n, const IpRule* list) {
  if (!list) n = 0;
  U16(o, n);
  for (uint16_t i = 0; i < n; ++i)
    for (uint16_t octet : list[i].Octet) U16(o, octet);
}

}  // namespace

std::string WriteGameConfig(uint16_t version, const GameSettings& s, const GameState& st) {
  std::string block;
  U8(&block, s.Resolution);
  Raw(&block, s.Padding0, 3);
  for (int32_t v : {s.FullScreen, s.Fps60, s.BoundaryDisplay, s.LoadReduction, s.ScreenShake,
                    s.Reserved, s.BgmVolume, s.SeVolume, s.VoiceVolume, s.UseKeyboard[0],
                    s.UseKeyboard[1]})
    U32(&block, uint32_t(v));
  Raw(&block, s.PadButtons, 20);
  U8(&block, s.Difficulty);
  Raw(&block, s.Padding1, 3);
  U32(&block, uint32_t(s.OpeningMovie));
  U32(&block, uint32_t(s.KeepRunning));
  U32(&block, uint32_t(s.LoadingPictures));
  size_t blockSize = version <= 259 ? 68 : version == 260 ? 76 : version == 261 ? 80 : 84;

  std::string out;
  U16(&out, version);
  out += block.substr(0, blockSize);
  Raw(&out, st.PlayerName, 17);
  Raw(&out, st.AddressHistory, 96);
  U32(&out, st.UnlockFlags);
  if (version >= 260) {
    U32(&out, st.PermittedOnly);
    Rules(&out, st.PermittedCount, st.PermittedList);
    Rules(&out, st.RefusedCount, st.RefusedList);
  }
  if (version >= 272) {
    uint8_t k = st.MissionProgressTable ? st.MissionProgressCount : 0;
    U8(&out, k);
    for (uint8_t i = 0; i < k; ++i) {
      const MissionProgress& m = st.MissionProgressTable[i];
      uint32_t time;
      std::memcpy(&time, &m.Time, 4);
      U8(&out, m.Rating);
      Raw(&out, m.Padding, 3);
      U32(&out, m.Value);
      U32(&out, time);
    }
    U32(&out, st.SurvivalBest);
    for (const ChatMacro& m : st.ChatMacros) {
      Raw(&out, m.Text, 41);
      U8(&out, m.TeamOnly);
    }
  }
  return out;
}

}  // namespace sampledata
