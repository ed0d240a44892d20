// One connection to a virtual display for a whole end-to-end run: reading the window back and
// pressing a key through it take milliseconds, where a connection or a program per grab or key
// takes a good part of a second on a loaded machine.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <string>

#include "support/window_grab.h"

class WindowLink {
 public:
  explicit WindowLink(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
    XSetErrorHandler(IgnoreWindowGrabErrors);
  }
  ~WindowLink() {
    if (d_) XCloseDisplay(d_);
  }
  WindowLink(const WindowLink&) = delete;
  WindowLink& operator=(const WindowLink&) = delete;

  // Empty when the window is gone.
  WindowShot Grab(Window w) const { return GrabWindowOn(d_, w); }
  // A key going down or up, as the keyboard would send it to the focused window.
  void Key(const char* name, bool down) const {
    if (!d_) return;
    const KeyCode k = XKeysymToKeycode(d_, XStringToKeysym(name));
    XTestFakeKeyEvent(d_, k, down ? True : False, CurrentTime);
    XSync(d_, False);
  }

 private:
  Display* d_;
};
