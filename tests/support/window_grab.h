// Reads a window of an X server back as pixels, for the end-to-end tests that drive a real
// program and check what it shows.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <string>
#include <vector>

// The window's pixels as 0xAARRGGBB, rows top to bottom; empty when the window is gone.
struct WindowShot {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const { return px[size_t(y) * w + x]; }
};

// A window that has gone (the program ended) is an empty grab, not the end of the test.
inline int IgnoreWindowGrabErrors(Display*, XErrorEvent*) { return 0; }

inline WindowShot GrabWindow(const std::string& display, unsigned long windowId) {
  WindowShot s;
  XSetErrorHandler(IgnoreWindowGrabErrors);
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return s;
  Window w = Window(windowId);
  XWindowAttributes a;
  if (XGetWindowAttributes(d, w, &a)) {
    XImage* img = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (img) {
      s.w = a.width;
      s.h = a.height;
      // The usual 24-bit visual: rows of 32-bit pixels in our byte order, taken a row at a
      // time (the tests that poll several programs grab many times a second).
      const bool direct = img->bits_per_pixel == 32 && img->red_mask == 0xFF0000 && img->green_mask == 0xFF00 &&
                          img->blue_mask == 0xFF &&
                          img->byte_order == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst);
      if (direct) {
        s.px.reserve(size_t(s.w) * size_t(s.h));
        for (int y = 0; y < s.h; ++y) {
          const auto* row = reinterpret_cast<const uint32_t*>(img->data + size_t(y) * size_t(img->bytes_per_line));
          s.px.insert(s.px.end(), row, row + s.w);
        }
        for (uint32_t& p : s.px) p |= 0xFF000000u;
      } else {
        s.px.resize(size_t(s.w) * size_t(s.h));
        for (int y = 0; y < s.h; ++y)
          for (int x = 0; x < s.w; ++x)
            s.px[size_t(y) * size_t(s.w) + size_t(x)] = 0xFF000000u | uint32_t(XGetPixel(img, x, y));
      }
      XDestroyImage(img);
    }
  }
  XCloseDisplay(d);
  return s;
}
