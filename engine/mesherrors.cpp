#include "engine/mesherrors.h"

#include "platform/os/os.h"

namespace {
const char* const kTexts[] = {
    "Xファイルが開けません",
    "スキンメッシュのボーンの設定に失敗しました",
};
static_assert(sizeof(kTexts) / sizeof(kTexts[0]) == kMeshFailCount, "one text per failure");
}  // namespace

const char* MeshFailureText(MeshFailure code) { return code < kMeshFailCount ? kTexts[code] : ""; }

void ShowMeshFailure(MeshFailure code) { plat::ShowMessageBox(MeshFailureText(code), "错误 "); }
