// CTextInput: the one-line text box of the network mode (the player name of the entry screen
// and the chat line of the lobby). Bytes are code page 936 text; the cursor and the edits
// step over whole characters (a lead byte 0x81-0xFE and its trail byte count as one).
//
// The window procedure feeds it (keys, characters, the input method's composition), the
// network scene reads and draws it; every operation but the constructor, Init, Clear and
// Release holds the box's own lock, so no caller sees a half-rebuilt left/right pair.
// Invariant after every operation: text = left + right, cursor = length of left.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os/os.h"
#include "platform/os/window.h"

constexpr int kTextInputCompositionBytes = 260;

class CTextInput {
 public:
  CTextInput();
  ~CTextInput();
  CTextInput(const CTextInput&) = delete;
  CTextInput& operator=(const CTextInput&) = delete;

  // Three zeroed buffers of `capacity` bytes (terminator included), cursor 0.
  bool Init(int32_t capacity);
  // Empties the box; a box never initialised gets 260-byte buffers.
  void Clear();
  void Release();

  // Only 0x20-0x7E are taken.
  void TypeChar(int ch);
  void Backspace();
  void Delete();
  // By n characters; a move that would leave the text goes to its start (n < 0) or end.
  void MoveCursor(int n);
  // GCS_RESULTSTR inserts the result at the cursor (whole or not at all); GCS_COMPSTR and
  // GCS_COMPATTR keep the composition for drawing; flags 0 drop it.
  void OnImeComposition(plat::WindowHandle window, uint32_t flags);
  // Copies the text into out (size bytes; a longer text is cut, always terminated) and
  // empties the box.
  void TakeText(char* out, size_t size);
  int GetTotalLength();
  int GetCompositionLength();
  // The line at (x, y): left part, cursor bar, composition with its target clause marked,
  // right part. Through the glyph text cache; the caller has set up 2D drawing.
  void Draw(float x, float y, float scale, uint32_t color);

  // For tests and the drawing: the state as it stands (no lock).
  int32_t GetCursor() const { return cursor_; }
  int32_t GetCapacity() const { return capacity_; }
  const char* GetText() const { return text_; }
  const char* GetLeft() const { return left_; }
  const char* GetRight() const { return right_; }
  const char* GetComposition() const { return composition_; }

 private:
  // Called with the lock held.
  void InsertText(const char* s);
  void StepRight();
  void StepLeft();
  void Rebuild();
  int CharWidthAt(int pos) const;

  int32_t cursor_;
  int32_t capacity_;
  char* text_;
  char* left_;
  char* right_;
  char composition_[kTextInputCompositionBytes];
  char attributes_[kTextInputCompositionBytes];
  plat::CriticalSection lock_;
};

// The game's one text box, initialised by the start-up with 76 bytes.
extern CTextInput g_TextInput;
constexpr int32_t kTextInputCapacity = 76;
