// Fixtures of the mesh tests: a scratch program folder and the rigged figures they load.
#pragma once

#include <string>
#include <vector>

#include "platform/gfx/xfile.h"
#include "tests/support/core_scratch.h"

namespace vorn_test {

// kosi (0,1,0) -> mune (0,0.5,0) -> atama (0,0.5,0) plus r_ude02 on mune, with the sets
// "Idle" (2 s, 10 degrees) and "Walk" (1 s, 30 degrees).
plat::XFile MeshTestFigure();

// Message boxes caught while the object lives.
class MessageBoxCatcher {
 public:
  MessageBoxCatcher();
  ~MessageBoxCatcher();
  static std::vector<std::string> texts;
};

}  // namespace vorn_test
