#include "tests/support/mesh_fixtures.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/os/os.h"
#include "tools/sampledata/xfile_writer.h"

namespace vorn_test {

ScratchFolder::ScratchFolder() {
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd)) previous_ = cwd;
  char tmpl[] = "/tmp/vorn_mesh_XXXXXX";
  if (mkdtemp(tmpl)) path_ = tmpl;
  if (!path_.empty() && chdir(path_.c_str()) != 0) path_.clear();
}

ScratchFolder::~ScratchFolder() {
  if (!previous_.empty() && chdir(previous_.c_str()) != 0) return;
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

void ScratchFolder::Write(const std::string& name, const std::string& bytes) const {
  FILE* f = fopen(name.c_str(), "wb");
  if (!f) return;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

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
