// VornConfig: edits the game's settings file "Data\GameConfig.dat" in a window of six pages.
// It takes no switches; it works on the Data folder beside it.
#include "platform/os/os.h"
#include "platform/ui/ui.h"
#include "tools/config/config_window.h"

int main() {
  if (!plat::ui::Init()) {
    plat::ReportToConsole("VornConfig: 无法打开显示");
    return 1;
  }
  plat::EnterProgramFolder();
  UseWindowMessages();

  static ConfigRecord record{};
  if (!ReadConfigAtStart(&record)) {
    ReleaseConfigRecord(&record);
    return 1;
  }
  if (!CreateConfigWindow(&record)) {
    ReleaseConfigRecord(&record);
    return 1;
  }
  RunConfigWindow();
  ReleaseConfigRecord(&record);
  return 0;
}
