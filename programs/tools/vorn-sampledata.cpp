// vorn-sampledata DIR: writes the placeholder data set (the ten packs, the opening movie and
// the other files of the data folder) below DIR, so that Vorn started in DIR finds
// everything it loads. The same program always writes the same bytes.
#include <cstdio>
#include <string>

#include "tools/sampledata/dataset/dataset.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vorn-sampledata DIR\n");
    return 2;
  }
  std::string error;
  if (!sampledata::WriteDataSet(argv[1], &error)) {
    std::fprintf(stderr, "vorn-sampledata: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
