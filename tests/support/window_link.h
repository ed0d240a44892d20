// One connection to a virtual display for a whole end-to-end run: reading the window back and
// pressing a key through it take milliseconds, where a connection or a program per grab or key
// takes a good part of a second on a loaded machine. Grabs go through a shared memory image
// kept between them where the server offers one: the pixels are not copied through the socket
// into a fresh buffer each time.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <string>

#include "support/window_grab.h"

class WindowLink {
 public:
  explicit WindowLink(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
    XSetErrorHandler(IgnoreWindowGrabErrors);
    shm_ = d_ && XShmQueryExtension(d_);
  }
  ~WindowLink() {
    DropImage();
    if (d_) XCloseDisplay(d_);
  }
  WindowLink(const WindowLink&) = delete;
  WindowLink& operator=(const WindowLink&) = delete;

  // Empty when the window is gone.
  WindowShot Grab(Window w) const {
    if (!shm_) return GrabWindowOn(d_, w);
    WindowShot s;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d_, w, &a)) return s;
    if (!img_ || img_->width != a.width || img_->height != a.height || depth_ != a.depth) {
      DropImage();
      if (!MakeImage(a)) {
        shm_ = false;  // the server would not share: read through the socket from now on
        return GrabWindowOn(d_, w);
      }
    }
    // A window gone or unmapped fails here; the socket's read tells which.
    if (!XShmGetImage(d_, w, img_, 0, 0, AllPlanes)) return GrabWindowOn(d_, w);
    CopyWindowImage(img_, &s);
    return s;
  }
  // A key going down or up, as the keyboard would send it to the focused window.
  void Key(const char* name, bool down) const {
    if (!d_) return;
    const KeyCode k = XKeysymToKeycode(d_, XStringToKeysym(name));
    XTestFakeKeyEvent(d_, k, down ? True : False, CurrentTime);
    XSync(d_, False);
  }

 private:
  bool MakeImage(const XWindowAttributes& a) const {
    img_ = XShmCreateImage(d_, a.visual, unsigned(a.depth), ZPixmap, nullptr, &info_, unsigned(a.width),
                           unsigned(a.height));
    if (!img_) return false;
    info_.shmid = shmget(IPC_PRIVATE, size_t(img_->bytes_per_line) * size_t(img_->height), IPC_CREAT | 0600);
    if (info_.shmid < 0) return DropImage(), false;
    info_.shmaddr = img_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
    // Marked for removal at once: the segment goes with the last process attached to it, even
    // when this one is killed.
    shmctl(info_.shmid, IPC_RMID, nullptr);
    if (info_.shmaddr == reinterpret_cast<char*>(-1)) {
      info_.shmaddr = img_->data = nullptr;
      return DropImage(), false;
    }
    info_.readOnly = False;
    if (!XShmAttach(d_, &info_)) return DropImage(), false;
    XSync(d_, False);
    attached_ = true;
    depth_ = a.depth;
    return true;
  }
  void DropImage() const {
    if (!img_) return;
    if (attached_) {
      XShmDetach(d_, &info_);
      XSync(d_, False);
    }
    if (info_.shmaddr) shmdt(info_.shmaddr);
    img_->data = nullptr;
    XDestroyImage(img_);
    img_ = nullptr;
    info_ = XShmSegmentInfo{};
    attached_ = false;
  }

  // The shared image is a cache of the grab's, kept from one const grab to the next.
  Display* d_;
  mutable bool shm_ = false, attached_ = false;
  mutable XImage* img_ = nullptr;
  mutable XShmSegmentInfo info_{};
  mutable int depth_ = 0;
};
