// Between the record and what the pages show, and the save that joins them.
#include <cstdio>
#include <cstring>

#include "platform/text/text.h"
#include "tools/config/config.h"

namespace {

// The first button of an on/off pair means on; any non-zero value checks it.
int OnOffIndex(int32_t v) { return v ? 0 : 1; }
// Index 0 writes 1 and any other index writes 0, so a stored 5 comes back as 1 after a save.
int32_t OnOffValue(int index) { return index == 0 ? 1 : 0; }

// Each value beyond the listed ones checks the last button of its group.
int ChoiceIndex(int v, int last) { return v >= 0 && v < last ? v : last; }

// Volumes are stored as -10000..0 and track bars run 0..10000; -1600 gives 8400, and
// ReadPagesIntoRecord subtracts 10000 again.
int TrackPosition(int32_t volume) { return volume + 10000; }

std::string Field(const char* bytes, size_t size) {
  // Stops at the first zero byte or at the field's size, so a field filled to its end without a
  // terminator is still read within bounds.
  return std::string(bytes, strnlen(bytes, size));
}

// The text into a fixed field, zero-padded. A text equal to what the field holds is the
// player's untouched text and keeps the field's bytes as the file had them.
void StoreText(const std::string& text, std::string (*cut)(const std::string&), char* field,
               size_t size) {
  // Untouched text keeps the field's bytes exactly, even ones the cut would drop, such as a lone
  // lead byte at the end.
  if (text == Field(field, size)) return;
  std::string kept = cut(text);
  std::memset(field, 0, size);
  // At most size - 1 bytes are copied, so the field always ends with at least one zero byte.
  std::memcpy(field, kept.data(), kept.size() < size - 1 ? kept.size() : size - 1);
}

// The list is rebuilt from the page's text: the old array is freed, entries ParseAddress refuses
// are skipped, and at most kMaxRules are kept so the count fits its u16.
void StoreRules(const std::vector<std::string>& list, uint16_t* count, IpRule** rules) {
  delete[] *rules;
  *rules = nullptr;
  *count = 0;
  std::vector<IpRule> parsed;
  for (const std::string& entry : list) {
    IpRule r{};
    if (ParseAddress(entry, r.Octet)) parsed.push_back(r);
    if (parsed.size() == kMaxRules) break;
  }
  // An empty list leaves a null pointer with count 0, which FillPage shows as an empty list.
  if (parsed.empty()) return;
  *rules = new IpRule[parsed.size()];
  std::memcpy(*rules, parsed.data(), parsed.size() * sizeof(IpRule));
  *count = uint16_t(parsed.size());
}

}  // namespace

// Row r of the key page edits entry kKeyRowEntries[r]; for example row 0 edits entry 3. Entry 8
// has no row and changes only through AssignCapturedButton's swap or RestoreKeyDefaults.
const uint8_t kKeyRowEntries[kKeyRows] = {3, 0, 1, 2, 4, 5, 7, 6, 9};

void FillPage(int page, const ConfigRecord& record, PageValues* v) {
  const GameSettings& s = record.settings;
  const GameState& st = record.state;
  switch (page) {
    case kPageBasic:
      v->resolution = ChoiceIndex(s.Resolution, 2);
      v->fullScreen = OnOffIndex(s.FullScreen);
      v->fps = OnOffIndex(s.Fps60);
      v->boundary = OnOffIndex(s.BoundaryDisplay);
      v->loadReduction = OnOffIndex(s.LoadReduction);
      v->screenShake = OnOffIndex(s.ScreenShake);
      v->bgm = TrackPosition(s.BgmVolume);
      v->se = TrackPosition(s.SeVolume);
      v->voice = TrackPosition(s.VoiceVolume);
      v->difficulty = ChoiceIndex(s.Difficulty, 3);
      v->openingMovie = OnOffIndex(s.OpeningMovie);
      v->keepRunning = OnOffIndex(s.KeepRunning);
      // 1 checks the default button, 2 the illustrations, and every other value, 0 and 3 included,
      // checks "all".
      v->loadingPictures = s.LoadingPictures == 1 ? 0 : s.LoadingPictures == 2 ? 1 : 2;
      break;
    case kPageHistory:
      v->name = Field(st.PlayerName, sizeof st.PlayerName);
      v->history.clear();
      for (const uint8_t* a : st.AddressHistory) {
        // An all-zero address marks an empty slot and is not listed.
        if (!a[0] && !a[1] && !a[2] && !a[3]) continue;
        const uint16_t octets[4] = {a[0], a[1], a[2], a[3]};
        v->history.push_back(FormatAddress(octets));
      }
      break;
    case kPageRefused:
    case kPagePermitted: {
      const bool refused = page == kPageRefused;
      std::vector<std::string>& list = refused ? v->refused : v->permitted;
      const IpRule* rules = refused ? st.RefusedList : st.PermittedList;
      // A null list shows as empty whatever its count holds.
      const uint16_t n = rules ? (refused ? st.RefusedCount : st.PermittedCount) : 0;
      list.clear();
      for (uint16_t i = 0; i < n; ++i) list.push_back(FormatAddress(rules[i].Octet));
      if (!refused) v->permittedOnly = st.PermittedOnly != 0;
      break;
    }
    case kPageKeys: {
      const int p = v->shownPlayer == 1 ? 1 : 0;
      // Index 0 is the keyboard button, so any non-zero UseKeyboard checks it.
      v->controlMode = s.UseKeyboard[p] ? 0 : 1;
      for (int r = 0; r < kKeyRows; ++r) v->keyLabels[r] = KeyLabel(s.PadButtons[p][kKeyRowEntries[r]]);
      break;
    }
    case kPageMacros:
      for (int i = 0; i < 8; ++i) {
        v->macros[i] = Field(st.ChatMacros[i].Text, sizeof st.ChatMacros[i].Text);
        v->macroTeam[i] = st.ChatMacros[i].TeamOnly ? 1 : 0;
      }
      break;
    default:
      break;
  }
}

void ReadPagesIntoRecord(const PageValues& v, ConfigRecord* record) {
  GameSettings& s = record->settings;
  GameState& st = record->state;
  // Indices are clamped again, so an out-of-range value from the window stores the group's last
  // choice.
  s.Resolution = uint8_t(ChoiceIndex(v.resolution, 2));
  s.FullScreen = OnOffValue(v.fullScreen);
  s.Fps60 = OnOffValue(v.fps);
  s.BoundaryDisplay = OnOffValue(v.boundary);
  s.LoadReduction = OnOffValue(v.loadReduction);
  s.ScreenShake = OnOffValue(v.screenShake);
  s.BgmVolume = v.bgm - 10000;
  s.SeVolume = v.se - 10000;
  s.VoiceVolume = v.voice - 10000;
  s.Difficulty = uint8_t(ChoiceIndex(v.difficulty, 3));
  s.OpeningMovie = OnOffValue(v.openingMovie);
  s.KeepRunning = OnOffValue(v.keepRunning);
  // Index 0..2 is stored as 1..3: default 1, illustrations 2, all 3.
  s.LoadingPictures = ChoiceIndex(v.loadingPictures, 2) + 1;

  StoreText(v.name, CutName, st.PlayerName, sizeof st.PlayerName);
  // The list holds no empty entries, so the history is written without gaps.
  std::memset(st.AddressHistory, 0, sizeof st.AddressHistory);
  size_t h = 0;
  for (const std::string& entry : v.history) {
    uint16_t o[4];
    // Entries after the 24th and unparsable ones are skipped; a "*" octet is stored as 0.
    if (h == kHistoryEntries || !ParseAddress(entry, o)) continue;
    for (int i = 0; i < 4; ++i) st.AddressHistory[h][i] = uint8_t(o[i] > 255 ? 0 : o[i]);
    ++h;
  }
  StoreRules(v.refused, &st.RefusedCount, &st.RefusedList);
  StoreRules(v.permitted, &st.PermittedCount, &st.PermittedList);
  st.PermittedOnly = v.permittedOnly ? 1 : 0;
  for (int i = 0; i < 8; ++i) {
    ChatMacro& m = st.ChatMacros[i];
    StoreText(v.macros[i], CutMacro, m.Text, sizeof m.Text);
    // Only index 1 marks a macro team-only.
    m.TeamOnly = v.macroTeam[i] == 1 ? 1 : 0;
  }
}

bool SaveConfigFromPages(const PageValues& values, ConfigRecord* record) {
  ReadPagesIntoRecord(values, record);
  // The record already holds the page values when the write fails, so a later save tries them
  // again.
  if (WriteConfigFile(*record)) return true;
  ShowConfigMessage(kConfigMsgSaveFailed);
  return false;
}

// ---- text --------------------------------------------------------------------------------

std::string CutCp936(const std::string& text, size_t maxChars, size_t maxBytes) {
  size_t pos = 0, chars = 0;
  while (pos < text.size() && chars < maxChars) {
    // A lead byte at the very end of the text counts as one byte, so the cut never reads past the
    // text.
    size_t len = plat::IsDbcsLeadByte(uint8_t(text[pos])) && pos + 1 < text.size() ? 2 : 1;
    // Example for CutName: 8 double-byte characters take 16 bytes; a ninth would need 18 > 16, so
    // the cut stops at 8 characters.
    if (pos + len > maxBytes) break;
    pos += len;
    ++chars;
  }
  return text.substr(0, pos);
}

std::string CutName(const std::string& text) { return CutCp936(text, 15, 16); }
std::string CutMacro(const std::string& text) { return CutCp936(text, 40, kMacroBytes); }

// ---- addresses ---------------------------------------------------------------------------

std::string FormatAddress(const uint16_t octets[4]) {
  std::string out;
  for (int i = 0; i < 4; ++i) {
    if (i) out += '.';
    out += octets[i] >= kAnyOctet ? std::string("*") : std::to_string(octets[i]);
  }
  return out;
}

bool ParseAddress(const std::string& text, uint16_t octets[4]) {
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    size_t end = text.find('.', pos);
    // Exactly three dots: the first three parts must end in a dot and the last must not, so
    // "1.2.3" and "1.2.3.4.5" are refused.
    if ((i < 3) != (end != std::string::npos)) return false;
    std::string part = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (part == "*") {
      octets[i] = kAnyOctet;
    } else {
      // At most three digits and a value up to 255; "007" reads as 7, while " 1" or "+1" is
      // refused.
      if (part.empty() || part.size() > 3) return false;
      unsigned n = 0;
      for (char c : part) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + unsigned(c - '0');
      }
      if (n > 255) return false;
      octets[i] = uint16_t(n);
    }
    // After the last part end is npos and npos + 1 wraps to 0, but the loop ends there.
    pos = end + 1;
  }
  return true;
}

bool CanAddAddress(int page, size_t entries) {
  // The history has 24 slots; a rule list takes up to 65535 entries.
  const size_t limit = page == kPageHistory ? kHistoryEntries : kMaxRules;
  if (entries < limit) return true;
  ShowConfigMessage(kConfigMsgTooMany);
  return false;
}

bool ValidateAddressFields(int page, const std::string fields[4], std::string* entry) {
  uint16_t octets[4];
  bool ok = true;
  for (int i = 0; i < 4 && ok; ++i) {
    // A longer field is read as its first three characters, so "1234" is checked as "123".
    const std::string f = fields[i].substr(0, 3);
    if (f.empty()) {
      ok = false;
    } else if (f == "*") {
      // The history is stored as bytes with no any-octet value, so "*" is refused there.
      ok = page != kPageHistory;
      octets[i] = kAnyOctet;
    } else {
      unsigned n = 0;
      for (char c : f) {
        // A non-digit makes ok false; n is still computed and then discarded.
        if (c < '0' || c > '9') ok = false;
        n = n * 10 + unsigned(c - '0');
      }
      // The loop stops at the first refused field, so later octets are never set; they are only
      // used on success.
      ok = ok && n <= 255;
      octets[i] = uint16_t(n);
    }
  }
  if (!ok) {
    ShowConfigMessage(kConfigMsgBadAddress);
    return false;
  }
  *entry = FormatAddress(octets);
  return true;
}

// ---- keys --------------------------------------------------------------------------------

std::string KeyLabel(uint8_t button) {
  char text[16];
  // Button 0 shows as "键 1".
  std::snprintf(text, sizeof text, "键 %d", button + 1);
  return text;
}

void AssignCapturedButton(uint8_t map[10], int row, uint8_t button) {
  if (row < 0 || row >= kKeyRows) return;
  const int entry = kKeyRowEntries[row];
  for (int i = 0; i < 10; ++i)
    if (i != entry && map[i] == button) map[i] = map[entry];
  map[entry] = button;
}

void RestoreKeyDefaults(GameSettings* s, int player) {
  // A player other than 0 or 1 changes nothing.
  if (player < 0 || player > 1) return;
  for (int i = 0; i < 10; ++i) s->PadButtons[player][i] = uint8_t(i);
}

void SetControlMode(GameSettings* s, int player, int modeIndex) {
  if (player < 0 || player > 1) return;
  // Index 0 (keyboard) sets UseKeyboard to 1; any other index sets 0.
  s->UseKeyboard[player] = modeIndex == 0 ? 1 : 0;
}
