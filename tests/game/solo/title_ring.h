// The title screen as the solo end-to-end tests read it from the grabbed window, at 640 x 480
// with the sample sheets: the key prompt, the title menu and its ring of items at rest.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "support/window_grab.h"

namespace title_ring {

using Shot = WindowShot;

inline bool ShowsPrompt(const Shot& s) { return s.w && window_pixels::Near(s.At(40, 450), 0xFF605020, 40); }
inline bool ShowsTitleMenu(const Shot& s) {
  using window_pixels::Near;
  return s.w && Near(s.At(90, 58), 0xFF182850, 20) && Near(s.At(540, 220), 0xFF182850, 20) &&
         Near(s.At(40, 100), 0xFF000000, 12);
}

// The ring at rest, told by spans: the lit item's at the front (centred while the ring stands;
// 0 while it turns), the item's straight behind it and its two neighbours' at the front row's
// height. The pictures' widths make front and back differ from one item to the next (mission
// is lit at the front with versus, the narrowest, behind it), but for story and survival, each
// behind the other: their neighbours tell them apart (quit and versus are short, network and
// mission long).
struct Ring {
  int front = 0, back = 0, left = 0, right = 0;
};
inline int Span(const Shot& s, int y, int l, int r, uint32_t colour, int tol, int* centre) {
  int first = -1, last = -1;
  for (int x = l; x < r && x < s.w; ++x)
    if (window_pixels::Near(s.At(x, y), colour, tol)) {
      if (first < 0) first = x;
      last = x;
    }
  *centre = (first + last) / 2;
  return first < 0 ? 0 : last - first + 1;
}
inline Ring RingAt(const Shot& s) {
  Ring r;
  if (!s.w) return r;
  int centre = 0;
  r.front = Span(s, 376, 200, 440, 0xFFFFD342, 12, &centre);
  if (std::abs(centre - 320) > 4) r.front = 0;
  r.back = Span(s, 304, 240, 400, 0xFF2151A5, 16, &centre);
  r.left = Span(s, 376, 0, 240, 0xFF2151A5, 16, &centre);
  r.right = Span(s, 376, 400, 640, 0xFF2151A5, 16, &centre);
  return r;
}
inline bool TitleReady(const Shot& s) { return ShowsTitleMenu(s) && RingAt(s).front > 40; }
inline bool MissionLit(const Shot& s) {
  const Ring r = RingAt(s);
  return TitleReady(s) && r.front > 135 && r.front < 155 && r.back > 0 && r.back < 60;
}
inline bool SurvivalLit(const Shot& s) {
  const Ring r = RingAt(s);
  return TitleReady(s) && r.front > 135 && r.front < 155 && r.back > 85 && r.back < 105 && r.left > 100 &&
         r.right > 100;
}

}  // namespace title_ring
