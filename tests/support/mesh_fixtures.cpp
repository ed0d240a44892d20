#include "tests/support/mesh_fixtures.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/os/os.h"
#include "tools/sampledata/xfile_writer.h"

namespace vorn_test {

plat::XFile MeshTestFigure() {
  std::vector<sampledata::FigureBone> bones = {{"kosi", -1, {0, 1, 0}},
                                               {"mune", 0, {0, 0.5f, 0}},
                                               {"atama", 1, {0, 0.5f, 0}},
                                               {"r_ude02", 1, {-0.4f, 0.3f, 0}}};
  return sampledata::MakeRiggedFigureX(bones, {{"Idle", 2.0f, 10}, {"Walk", 1.0f, 30}});
}

std::vector<std::string> MessageBoxCatcher::texts;

MessageBoxCatcher::MessageBoxCatcher() {
  texts.clear();
  plat::SetMessageBoxHook([](const char* text, const char*) { texts.push_back(text); });
}
MessageBoxCatcher::~MessageBoxCatcher() { plat::SetMessageBoxHook(nullptr); }

}  // namespace vorn_test
