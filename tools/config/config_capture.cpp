// The controller-button capture of the key page. The window's timer polls it, so the window
// keeps drawing and answering while the tool waits for a button.
#include "platform/os/os.h"
#include "services/input.h"
#include "tools/config/config.h"

bool StartCapture(ButtonCapture* capture, int row) {
  if (GetPadCount() == 0) {
    ShowConfigMessage(kConfigMsgNoPad);
    return false;
  }
  capture->active = true;
  capture->row = row;
  capture->startMs = plat::TimeGetTime();
  return true;
}

CaptureResult PollCapture(ButtonCapture* capture, GameSettings* settings, int player) {
  if (!capture->active) return CaptureResult::kTimedOut;
  UpdateInput();
  for (uint8_t j = 0; j < kCaptureButtons; ++j) {
    if (!IsPadButtonDown(0, j)) continue;
    AssignCapturedButton(settings->PadButtons[player == 1 ? 1 : 0], capture->row, j);
    capture->active = false;
    return CaptureResult::kCaptured;
  }
  if (plat::TimeGetTime() - capture->startMs >= kCaptureMs) {
    capture->active = false;
    return CaptureResult::kTimedOut;
  }
  return CaptureResult::kWaiting;
}
