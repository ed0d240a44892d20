// Strong definitions of all 68 special moves for the framework tests: each records its id
// and runs the script the test installed (without one it ends at once). Move 38 also records
// the fighter list it was given.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class CChara;

namespace specialtest {

struct MoveCall {
  int id;
  CChara* self;
  CChara** charas;
  uint8_t count;
};

// The script gets the fighter and the move id; it returns what the move returns.
using MoveScript = std::function<int(CChara*, int)>;

std::vector<MoveCall>& MoveCalls();
MoveScript& Script();

}  // namespace specialtest
