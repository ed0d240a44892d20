// Links between the window and single-instance parts of platform/os; not for other modules.
#pragma once

namespace plat {
namespace detail {

// Answers later copies' requests (window side): show, restore and raise the main window.
void BringMainWindowForward();
// Accepts and answers pending requests of later copies; cheap when there are none.
void PollSingleInstanceRequests();

}  // namespace detail
}  // namespace plat
