/*
 * Maps each SoundError to its fixed text and shows that text in a platform message box with the
 * module's caption.
 */
#include "services/sound_messages.h"

#include "platform/os/os.h"

namespace {

// Indexed by SoundError; the texts are the ones players and testers know, spelling included.
const char* const kSoundErrorTexts[] = {
    "DirectSound8オブジェクトの生成に失敗しました",
    "DirectSoumd8\n協調設定に失敗しました",
    "DirectSound8\nプライマリバッファの作成に失敗しました",
    "WAVEファイルが開けません",
    "WAVEデータを読み込めません",
    "OGGファイルが開けません",
    "OGGファイル読み込みエラー",
    "DirectSound8\nサウンドバッファの作成に失敗しました",
    "DirectSound8\nサウンドバッファのロックに失敗しました",
};
// Keeps the table in step with the enum: an error added without a text stops the build.
static_assert(sizeof(kSoundErrorTexts) / sizeof(kSoundErrorTexts[0]) == kSoundErrCount,
              "one text per sound error");

}  // namespace

const char* SoundErrorText(SoundError code) {
  // Codes outside the table, kSoundErrCount included, give an empty text instead of reading past
  // the array.
  return code >= 0 && code < kSoundErrCount ? kSoundErrorTexts[code] : "";
}

void ShowSoundError(SoundError code) { plat::ShowMessageBox(SoundErrorText(code), "错误 "); }
