// The fixed failure texts of the mesh objects, shown with the caption "错误 ".
#pragma once

#include <cstdint>

enum MeshFailure : uint32_t {
  kMeshFailOpen = 0,   // the model cannot be loaded
  kMeshFailBones = 1,  // a bone names no frame
  kMeshFailCount
};

const char* MeshFailureText(MeshFailure code);
// Shows the failure's message box.
void ShowMeshFailure(MeshFailure code);
