// Fixtures of the mesh tests: a scratch program folder and the rigged figures they load.
#pragma once

#include <string>
#include <vector>

#include "platform/gfx/xfile.h"

namespace vorn_test {

// Makes a fresh temporary folder the current one for the life of the object.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  // Writes bytes to a file (a POSIX path relative to the folder).
  void Write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_, previous_;
};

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
