#include "game/versus/text_input.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/sprite.h"
#include "engine/textcache.h"
#include "engine/texture_slots.h"
#include "platform/text/text.h"

CTextInput g_TextInput;

namespace {

// The IME strings are read into the 260-byte composition buffer, leaving room for the
// terminator and for the text box's own terminator.
int ImeReadLimit(int capacity) { return std::max(0, std::min(capacity - 2, kTextInputCompositionBytes - 2)); }

// Reads one IME string into buf (terminated). The length the input method reports, which
// may exceed what was copied.
int ReadImeString(uint32_t which, char* buf, int limit) {
  memset(buf, 0, kTextInputCompositionBytes);
  int full = plat::GetImeCompositionString(which, buf, limit);
  if (full < 0) full = 0;
  buf[std::min(full, limit)] = 0;
  return full;
}

}  // namespace

CTextInput::CTextInput()
    : cursor_(0), capacity_(0), text_(nullptr), left_(nullptr), right_(nullptr), composition_{}, attributes_{} {}

CTextInput::~CTextInput() { Release(); }

bool CTextInput::Init(int32_t capacity) {
  Release();
  if (capacity <= 0) return false;
  text_ = static_cast<char*>(calloc(size_t(capacity), 1));
  left_ = static_cast<char*>(calloc(size_t(capacity), 1));
  right_ = static_cast<char*>(calloc(size_t(capacity), 1));
  if (!text_ || !left_ || !right_) {
    Release();
    return false;
  }
  capacity_ = capacity;
  cursor_ = 0;
  memset(composition_, 0, sizeof composition_);
  memset(attributes_, 0, sizeof attributes_);
  return true;
}

void CTextInput::Clear() {
  if (!text_ || !left_ || !right_) {
    if (!Init(kTextInputCompositionBytes)) return;
  }
  memset(text_, 0, size_t(capacity_));
  memset(left_, 0, size_t(capacity_));
  memset(right_, 0, size_t(capacity_));
  cursor_ = 0;
  memset(composition_, 0, sizeof composition_);
  memset(attributes_, 0, sizeof attributes_);
}

void CTextInput::Release() {
  free(text_);
  free(left_);
  free(right_);
  text_ = left_ = right_ = nullptr;
  capacity_ = 0;
  cursor_ = 0;
}

// Code page 936: a lead byte 0x81-0xFE and the byte after it are one character. A lead
// byte as the last byte of the text stands alone, so no step reads past the text.
int CTextInput::CharWidthAt(int pos) const {
  if (pos + 1 < capacity_ && plat::IsDbcsLeadByte(uint8_t(text_[pos])) && text_[pos + 1] != 0) return 2;
  return 1;
}

void CTextInput::Rebuild() {
  int len = int(strlen(text_));
  cursor_ = std::max(0, std::min(cursor_, len));
  memset(left_, 0, size_t(capacity_));
  memset(right_, 0, size_t(capacity_));
  memcpy(left_, text_, size_t(cursor_));
  memcpy(right_, text_ + cursor_, size_t(len - cursor_));
}

void CTextInput::InsertText(const char* s) {
  if (!text_ || !left_ || !right_ || !s) return;
  if (cursor_ < 0 || cursor_ > capacity_ - 1) return;
  size_t add = strlen(s);
  size_t len = strlen(text_);
  if (add + len >= size_t(capacity_)) return;
  // left + s + right, built in text (left and right are intact copies).
  memcpy(text_ + cursor_, s, add);
  memcpy(text_ + cursor_ + add, right_, strlen(right_) + 1);
  cursor_ += int(add);
  Rebuild();
}

void CTextInput::StepRight() {
  int len = int(strlen(text_));
  if (cursor_ < len) cursor_ = std::min(len, cursor_ + CharWidthAt(cursor_));
  Rebuild();
}

void CTextInput::StepLeft() {
  if (cursor_ <= 1) {
    cursor_ = 0;
  } else {
    // Characters are only known from the start of the text: the last one that begins
    // before the cursor is the one to step over.
    int pos = 0;
    for (;;) {
      int w = CharWidthAt(pos);
      if (pos + w >= cursor_) break;
      pos += w;
    }
    cursor_ = pos;
  }
  Rebuild();
}

void CTextInput::TypeChar(int ch) {
  if (ch < 0x20 || ch > 0x7E) return;
  lock_.Enter();
  const char s[2] = {char(ch), 0};
  InsertText(s);
  lock_.Leave();
}

void CTextInput::Backspace() {
  lock_.Enter();
  // At the start of the text there is nothing before the cursor to remove.
  if (text_ && cursor_ > 0) {
    StepLeft();
    int w = CharWidthAt(cursor_);
    int len = int(strlen(text_));
    memmove(text_ + cursor_, text_ + cursor_ + w, size_t(len - cursor_ - w + 1));
    Rebuild();
  }
  lock_.Leave();
}

void CTextInput::Delete() {
  lock_.Enter();
  if (text_) {
    int len = int(strlen(text_));
    if (cursor_ < len) {
      int w = CharWidthAt(cursor_);
      memmove(text_ + cursor_, text_ + cursor_ + w, size_t(len - cursor_ - w + 1));
      Rebuild();
    }
  }
  lock_.Leave();
}

void CTextInput::MoveCursor(int n) {
  lock_.Enter();
  if (n != 0 && text_) {
    int len = int(strlen(text_));
    int steps = n < 0 ? -n : n;
    if (steps < capacity_ && cursor_ + n > 0 && cursor_ + n < len) {
      for (int i = 0; i < steps; ++i) n < 0 ? StepLeft() : StepRight();
    } else {
      cursor_ = n < 0 ? 0 : len;
    }
    Rebuild();
  }
  lock_.Leave();
}

void CTextInput::OnImeComposition(plat::WindowHandle, uint32_t flags) {
  lock_.Enter();
  const int limit = ImeReadLimit(capacity_);
  if (flags & plat::GCS_RESULTSTR) {
    int full = ReadImeString(plat::GCS_RESULTSTR, composition_, limit);
    // A result cut to the read limit could end in half a character: it goes whole or not
    // at all, like one that does not fit the box.
    if (full <= limit) InsertText(composition_);
    memset(composition_, 0, sizeof composition_);
    memset(attributes_, 0, sizeof attributes_);
  } else if (flags == 0) {
    memset(composition_, 0, sizeof composition_);
    memset(attributes_, 0, sizeof attributes_);
  } else {
    if (flags & plat::GCS_COMPSTR) ReadImeString(plat::GCS_COMPSTR, composition_, limit);
    if (flags & plat::GCS_COMPATTR) ReadImeString(plat::GCS_COMPATTR, attributes_, limit);
  }
  lock_.Leave();
}

void CTextInput::TakeText(char* out, size_t size) {
  lock_.Enter();
  if (out && size > 0) {
    // A two-byte character that would not fit whole stays out.
    size_t n = 0;
    if (text_) {
      size_t length = strlen(text_);
      while (n < length) {
        size_t w = size_t(CharWidthAt(int(n)));
        if (n + w > size - 1) break;
        n += w;
      }
      if (n) memcpy(out, text_, n);
    }
    out[n] = 0;
  }
  if (text_) {
    memset(text_, 0, size_t(capacity_));
    cursor_ = 0;
    Rebuild();
  }
  lock_.Leave();
}

int CTextInput::GetTotalLength() {
  lock_.Enter();
  int n = (text_ ? int(strlen(text_)) : 0) + int(strlen(composition_));
  lock_.Leave();
  return n;
}

int CTextInput::GetCompositionLength() {
  lock_.Enter();
  int n = int(strlen(composition_));
  lock_.Leave();
  return n;
}

// Width and height of a cached text (cached first), times the scale.
static void MeasureText(CTextCache* cache, const char* text, float scale, float* w, float* h) {
  *w = *h = 0;
  if (!*text) return;
  const TextCacheEntry* e = cache->Find(text);
  if (!e) {
    cache->CacheText("%s", text);
    e = cache->Find(text);
  }
  if (e) {
    *w = float(e->width) * scale;
    *h = float(e->height) * scale;
  }
}

void CTextInput::Draw(float x, float y, float scale, uint32_t color) {
  CTextCache* cache = GetTextCache();
  if (!cache) return;
  lock_.Enter();
  if (text_) {
    float w, h;
    if (*left_) cache->DrawText(x, y, color, scale, 0, "%s", left_);
    MeasureText(cache, left_, scale, &w, &h);
    x += w;
    cache->DrawText(x, y, color, scale, 0, "|");
    float x2 = x;
    if (*composition_) {
      cache->DrawText(x, y, color, scale, 0, "%s", composition_);
      MeasureText(cache, composition_, scale, &w, &h);
      x2 = x + w;
    }
    int n = int(strlen(composition_));
    if (attributes_[0] || n) {
      int first = -1, count = 0;
      for (int i = 0; i < n; ++i) {
        if (attributes_[i] == plat::ATTR_TARGET_CONVERTED) {
          if (first < 0) first = i;
          ++count;
        }
      }
      if (count > 0) {
        char part[kTextInputCompositionBytes] = {};
        memcpy(part, composition_, size_t(first));
        float before, unused;
        MeasureText(cache, part, scale, &before, &unused);
        memset(part, 0, sizeof part);
        memcpy(part, composition_ + first, size_t(count));
        float cw, ch;
        MeasureText(cache, part, scale, &cw, &ch);
        plat::gfx::Rect r = {int32_t(x + before), int32_t(y), int32_t(x + before + cw), int32_t(y + ch)};
        FillRect(&r, 0x800000FF);
      }
    }
    if (*right_) cache->DrawText(x2, y, color, scale, 0, "%s", right_);
  }
  lock_.Leave();
}
