// The game with every socket on one address of its own (the first argument, such as
// 127.77.0.2), so that several copies play together on one machine where the tests cannot
// make network namespaces. Only tests start it; the shipped program takes no arguments.
#include <cstdio>

#include "game/shell/frameloop.h"
#include "platform/net/net.h"

int main(int argc, char** argv) {
  if (argc != 2 || !plat::SetTestBindAddress(argv[1])) {
    std::fprintf(stderr, "usage: vorn-loopback <own IPv4 address>\n");
    return 2;
  }
  return WinMain(nullptr);
}
