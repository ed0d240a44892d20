// Single instance through an abstract UNIX socket: binding the name is the claim (the
// system drops it when the process ends, however it ends), and a connection to it is a
// later copy's request to bring the window forward.
#include <errno.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/os/os.h"
#include "platform/os/window.h"
#include "platform/os/window_internal.h"

namespace plat {

namespace {

int g_listenFd = -1;

// One copy per user and display, as the window of another display's copy could not be
// brought forward here anyway.
bool InstanceAddress(const char* classNameCp936, sockaddr_un* addr, socklen_t* len) {
  const char* display = getenv("DISPLAY");
  if (!display || !*display) display = getenv("WAYLAND_DISPLAY");
  if (!display) display = "";
  uint64_t hash = 1469598103934665603ull;  // FNV-1a over the class name's bytes
  for (const char* p = classNameCp936; *p; ++p) hash = (hash ^ uint8_t(*p)) * 1099511628211ull;
  char name[100];
  int n = snprintf(name, sizeof name, "vorn-instance/%u/%.48s/%016llx", unsigned(getuid()),
                   display, static_cast<unsigned long long>(hash));
  if (n <= 0 || size_t(n) >= sizeof addr->sun_path - 1) return false;
  memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  memcpy(addr->sun_path + 1, name, size_t(n));  // leading NUL: abstract name
  *len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(n));
  return true;
}

bool PeerIsUs(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

}  // namespace

bool ClaimSingleInstance(const char* classNameCp936) {
  sockaddr_un addr;
  socklen_t len;
  if (!classNameCp936 || !InstanceAddress(classNameCp936, &addr, &len)) return true;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;  // no guard possible: run unguarded rather than not at all
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0) {
    if (listen(fd, 8) == 0) {
      if (g_listenFd >= 0) close(g_listenFd);
      g_listenFd = fd;
      return true;
    }
    close(fd);
    return true;
  }
  int err = errno;
  close(fd);
  if (err != EADDRINUSE) return true;
  // Another copy holds the name: ask it to come forward, unless the holder is someone
  // else's process squatting on our name, which must not keep us from running.
  int c = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (c < 0) return false;
  bool ours = true;
  if (connect(c, reinterpret_cast<sockaddr*>(&addr), len) == 0) ours = PeerIsUs(c);
  close(c);
  return !ours;
}

namespace detail {

void PollSingleInstanceRequests() {
  if (g_listenFd < 0) return;
  for (;;) {
    int c = accept4(g_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return;
    bool ours = PeerIsUs(c);
    close(c);
    if (ours) BringMainWindowForward();
  }
}

}  // namespace detail

}  // namespace plat
