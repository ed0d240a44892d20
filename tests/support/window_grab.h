// Reads a window of an X server back as pixels, for the end-to-end tests that drive a real
// program and check what it shows.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

// A shot's pixels go back to a small pool when the shot goes, and the next grab of that size
// takes them from there. Under AddressSanitizer every buffer of a window's size is a fresh
// mapping, faulted in page by page, and the screen-driving tests grab several times a second:
// that was most of their own time.
namespace window_shot_pool {
struct Pool {
  std::mutex lock;
  std::vector<std::pair<size_t, void*>> spare;
};
inline Pool& ThePool() {
  static Pool* pool = new Pool;  // kept to the end: shots may go during exit
  return *pool;
}
constexpr size_t kPooledBytes = 64 * 1024;  // smaller buffers come from the allocator's own bins
constexpr size_t kSpareBuffers = 16;
inline void* Take(size_t bytes) {
  if (bytes >= kPooledBytes) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    for (size_t i = 0; i < pool.spare.size(); ++i)
      if (pool.spare[i].first == bytes) {
        void* p = pool.spare[i].second;
        pool.spare[i] = pool.spare.back();
        pool.spare.pop_back();
        return p;
      }
  }
  return ::operator new(bytes);
}
inline void Give(void* p, size_t bytes) {
  if (bytes >= kPooledBytes) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    if (pool.spare.size() < kSpareBuffers) {
      pool.spare.emplace_back(bytes, p);
      return;
    }
  }
  ::operator delete(p);
}
template <class T>
struct Allocator {
  using value_type = T;
  Allocator() = default;
  template <class U>
  Allocator(const Allocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(Take(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { Give(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const Allocator<U>&) const { return true; }
  template <class U>
  bool operator!=(const Allocator<U>&) const { return false; }
};
}  // namespace window_shot_pool

// The window's pixels as 0xAARRGGBB, rows top to bottom; empty when the window is gone.
struct WindowShot {
  int w = 0, h = 0;
  std::vector<uint32_t, window_shot_pool::Allocator<uint32_t>> px;
  uint32_t At(int x, int y) const { return px[size_t(y) * w + x]; }
};

// A window that has gone (the program ended) is an empty grab, not the end of the test.
inline int IgnoreWindowGrabErrors(Display*, XErrorEvent*) { return 0; }

// A window's image as a shot.
inline void CopyWindowImage(XImage* img, WindowShot* shot) {
  WindowShot& s = *shot;
  s.w = img->width;
  s.h = img->height;
  // The usual 24-bit visual: rows of 32-bit pixels in our byte order, taken a row at a
  // time (the tests that poll several programs grab many times a second).
  const bool direct = img->bits_per_pixel == 32 && img->red_mask == 0xFF0000 && img->green_mask == 0xFF00 &&
                      img->blue_mask == 0xFF &&
                      img->byte_order == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst);
  if (direct) {
    // memcpy and a plain loop: the sanitizer's memmove, which a vector's insert uses, goes a
    // byte at a time, and this code is built unoptimised.
    s.px.resize(size_t(s.w) * size_t(s.h));
    uint32_t* out = s.px.data();
    for (int y = 0; y < s.h; ++y)
      std::memcpy(out + size_t(y) * size_t(s.w), img->data + size_t(y) * size_t(img->bytes_per_line),
                  size_t(s.w) * 4);
    for (uint32_t *p = out, *end = out + s.px.size(); p != end; ++p) *p |= 0xFF000000u;
  } else {
    s.px.resize(size_t(s.w) * size_t(s.h));
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x)
        s.px[size_t(y) * size_t(s.w) + size_t(x)] = 0xFF000000u | uint32_t(XGetPixel(img, x, y));
  }
}

// The pixels of `window` on the open display `d`; empty when the window is gone.
inline WindowShot GrabWindowOn(Display* d, Window w) {
  WindowShot s;
  XWindowAttributes a;
  if (!d || !XGetWindowAttributes(d, w, &a)) return s;
  XImage* img = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!img) return s;
  CopyWindowImage(img, &s);
  XDestroyImage(img);
  return s;
}

inline WindowShot GrabWindow(const std::string& display, unsigned long windowId) {
  XSetErrorHandler(IgnoreWindowGrabErrors);
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return WindowShot{};
  WindowShot s = GrabWindowOn(d, Window(windowId));
  XCloseDisplay(d);
  return s;
}

// ---- Pixel checks on a grabbed window, for the end-to-end tests ----------------------------
namespace window_pixels {

// A band of the window's rows [top, top + rows) only, as a shot of that height: quicker to
// take than the whole window, for screens that show only briefly.
inline WindowShot GrabRows(const std::string& display, unsigned long windowId, int top, int rows) {
  WindowShot s;
  XSetErrorHandler(IgnoreWindowGrabErrors);
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return s;
  XWindowAttributes a;
  if (XGetWindowAttributes(d, Window(windowId), &a) && top >= 0 && rows > 0 && top + rows <= a.height) {
    XImage* img = XGetImage(d, Window(windowId), 0, top, unsigned(a.width), unsigned(rows), AllPlanes, ZPixmap);
    if (img) {
      s.w = a.width;
      s.h = rows;
      s.px.resize(size_t(s.w) * size_t(s.h));
      for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) s.px[size_t(y) * size_t(s.w) + size_t(x)] = 0xFF000000u | uint32_t(XGetPixel(img, x, y));
      XDestroyImage(img);
    }
  }
  XCloseDisplay(d);
  return s;
}

inline int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }
inline int Distance(int a, int b) { return a < b ? b - a : a - b; }

// Each of red, green and blue within `tol`.
inline bool Near(uint32_t a, uint32_t b, int tol = 24) {
  return Distance(Channel(a, 16), Channel(b, 16)) <= tol && Distance(Channel(a, 8), Channel(b, 8)) <= tol &&
         Distance(Channel(a, 0), Channel(b, 0)) <= tol;
}

// The two counts below run over much of the window on every grab, in code built unoptimised:
// raw pointers and no call per pixel.

// Pixels near `colour` in the rectangle [l, r) x [t, b), clipped to the shot.
inline int CountNear(const WindowShot& s, int l, int t, int r, int b, uint32_t colour, int tol = 24) {
  const int cr = Channel(colour, 16), cg = Channel(colour, 8), cb = Channel(colour, 0);
  const int x0 = l < 0 ? 0 : l, x1 = r < s.w ? r : s.w;
  int n = 0;
  for (int y = t < 0 ? 0 : t; y < b && y < s.h; ++y) {
    const uint32_t* row = s.px.data() + size_t(y) * size_t(s.w);
    for (int x = x0; x < x1; ++x) {
      const uint32_t c = row[x];
      const int dr = int((c >> 16) & 0xFF) - cr, dg = int((c >> 8) & 0xFF) - cg, db = int(c & 0xFF) - cb;
      n += dr <= tol && dr >= -tol && dg <= tol && dg >= -tol && db <= tol && db >= -tol;
    }
  }
  return n;
}

// Pixels that differ by more than 30 in a channel; every pixel counts when the sizes differ.
inline int Different(const WindowShot& a, const WindowShot& b) {
  if (!a.w || a.w != b.w || a.h != b.h) return 1 << 30;
  int n = 0;
  const uint32_t *p = a.px.data(), *q = b.px.data();
  for (size_t i = 0, count = a.px.size(); i < count; ++i) {
    const uint32_t c = p[i], d = q[i];
    const int dr = int((c >> 16) & 0xFF) - int((d >> 16) & 0xFF), dg = int((c >> 8) & 0xFF) - int((d >> 8) & 0xFF),
              db = int(c & 0xFF) - int(d & 0xFF);
    n += dr > 30 || dr < -30 || dg > 30 || dg < -30 || db > 30 || db < -30;
  }
  return n;
}

// The battle menus' box at 640 x 480 (rows of 23 pixels about the middle): the cursor's two
// yellow ends on `row` of a box of `rows`.
inline bool CursorOnRow(const WindowShot& s, int row, int rows) {
  const int top = 240 - 23 * rows / 2, y = top + 23 * row + 11;
  return CountNear(s, 232, y - 8, 258, y + 8, 0xFFFFE300, 30) > 30 &&
         CountNear(s, 382, y - 8, 410, y + 8, 0xFFFFE300, 30) > 30;
}

// A panel of `rows` unfolded in full: its frame's top and bottom edges stand where that count
// of rows puts them, and end at the panel's right side (a panel unfolding or folding away is
// wider than at rest, and shorter).
inline bool BoxShown(const WindowShot& s, int rows) {
  const uint32_t frame = 0xFF6080C0;
  const int top = int(240 - 8 - 11.5 * rows + 4), bottom = int(240 + 11.5 * rows + 4);
  for (int y : {top, bottom})
    if (CountNear(s, 236, y, 404, y + 1, frame, 12) < 150 || CountNear(s, 412, y, 480, y + 1, frame, 12) > 4)
      return false;
  return true;
}
// The panel's rows, equal in two grabs. Only their insides count: the seams between rows and
// the panel's outer pixels let the battle behind show through a little.
inline bool BoxSteady(const WindowShot& a, const WindowShot& b, int rows) {
  if (!BoxShown(a, rows) || !BoxShown(b, rows)) return false;
  const int first = int(240 - 11.5 * rows);
  for (int r = 0; r < rows; ++r)
    for (int y = first + 23 * r + 3; y < first + 23 * r + 20; ++y)
      for (int x = 236; x < 404; ++x)
        if (a.At(x, y) != b.At(x, y)) return false;
  return true;
}
// A probe for a wait: true once the box of `rows` stands unchanged between two grabs in a row.
inline std::function<bool(const WindowShot&)> BoxComesToRest(int rows) {
  auto before = std::make_shared<WindowShot>();
  return [before, rows](const WindowShot& s) {
    const bool steady = BoxSteady(*before, s, rows);
    *before = s;
    return steady;
  };
}
// No menu panel at all, not even one opening or closing: the chosen item is being carried out.
inline bool NoMenuPanel(const WindowShot& s) { return CountNear(s, 200, 150, 440, 330, 0xFF203060, 16) < 2000; }
// The loading indicator's "Now loading" caption in its place at the bottom left, its dark blue
// filling most of the caption's box. A battle's stage can put as much of that blue along the
// bottom of the screen, but not there. `top` is the window row a band grab starts at.
inline bool ShowsLoadingCaption(const WindowShot& s, int top = 0) {
  return CountNear(s, 10, 435 - top, 175, 475 - top, 0xFF203060, 16) > 4000;
}

}  // namespace window_pixels
