// Network namespaces for tests that run several programs of the game: one namespace per
// program, each joined by a veth pair to a bridge in a hub namespace, with the addresses
// 10.77.0.1, 10.77.0.2, ... on the one link. Traffic stays inside namespaces the test made;
// the destructor removes them. Needs root; Ok() tells whether they could be made.
#pragma once

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

class NetNamespaces {
 public:
  explicit NetNamespaces(int count) {
    RemoveStale();
    const std::string tag = "vorn" + std::to_string(getpid());
    hub_ = tag + "h";
    ok_ = Sh("ip netns add " + hub_) && Sh("ip -n " + hub_ + " link add br0 type bridge") &&
          Sh("ip -n " + hub_ + " link set br0 up") && Sh("ip -n " + hub_ + " link set lo up");
    for (int i = 0; ok_ && i < count; ++i) {
      const std::string ns = tag + "p" + std::to_string(i), a = "va" + std::to_string(i), b = "vb" + std::to_string(i);
      names_.push_back(ns);
      ok_ = Sh("ip netns add " + ns) && Sh("ip -n " + ns + " link set lo up") &&
            Sh("ip -n " + ns + " link add " + a + " type veth peer name " + b + " netns " + hub_) &&
            Sh("ip -n " + hub_ + " link set " + b + " master br0") && Sh("ip -n " + hub_ + " link set " + b + " up") &&
            Sh("ip -n " + ns + " addr add " + Address(i) + "/24 dev " + a) && Sh("ip -n " + ns + " link set " + a + " up");
    }
  }
  ~NetNamespaces() {
    for (const std::string& ns : names_) Sh("ip netns del " + ns);
    Sh("ip netns del " + hub_);
  }
  NetNamespaces(const NetNamespaces&) = delete;
  NetNamespaces& operator=(const NetNamespaces&) = delete;

  bool Ok() const { return ok_; }
  // The command that failed, when one did.
  const std::string& Failed() const { return failed_; }
  const std::string& Name(int i) const { return names_[size_t(i)]; }
  static std::string Address(int i) { return "10.77.0." + std::to_string(i + 1); }
  // A further address on namespace i's link (such as a relay's one per joiner).
  bool AddAddress(int i, const std::string& address) {
    return Sh("ip -n " + names_[size_t(i)] + " addr add " + address + "/24 dev va" + std::to_string(i));
  }

  // In a child just forked: moves it into namespace i; false when that fails.
  bool Enter(int i) const {
    const std::string path = "/run/netns/" + names_[size_t(i)];
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = setns(fd, CLONE_NEWNET) == 0;
    close(fd);
    return ok;
  }

  // Namespaces left by a test that was killed (a time-out runs no destructor): those whose
  // test process is gone.
  static void RemoveStale() {
    DIR* dir = opendir("/run/netns");
    if (!dir) return;
    std::vector<std::string> stale;
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name.compare(0, 4, "vorn") != 0) continue;
      const pid_t pid = pid_t(std::atoi(name.c_str() + 4));
      if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) stale.push_back(name);
    }
    closedir(dir);
    for (const std::string& ns : stale) std::system(("ip netns del " + ns + " >/dev/null 2>&1").c_str());
  }

 private:
  bool Sh(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) == 0) return true;
    if (failed_.empty()) failed_ = command;
    return false;
  }

  bool ok_ = false;
  std::string hub_, failed_;
  std::vector<std::string> names_;
};
