#pragma once
// The process start of the window program, below the window: the single-instance lock,
// waking a running copy, the exchange area's section, and the main window's registration
// in it.
#include <cstdint>

#include "platform/process_messages.h"
#include "platform/single_instance.h"
#include "platform/window_messages.h"

namespace velmora {

enum class StartOutcome {
    FirstInstance,   // this process runs the program; the exchange section exists
    Activated,       // another copy runs and was asked to come to the front: end silently
    AlreadyRunning,  // another copy runs and cannot be reached: show string 57708, end
};

// Takes the lock (kept in `lock` for the life of the process). When another copy holds
// it, reads its exchange area and posts "bring to front" to its registered window; when
// no window is registered, or the post does not arrive (the handle is stale), the caller
// shows "Velmora is already running!". Otherwise the exchange section is created (or an
// existing one reused) and cleared of everything an earlier run left in it, except a file
// request stamped for this process (the stamp comes in kLaunchStampVariable). A lock that
// cannot be tried at all does not keep the program from running.
StartOutcome StartProcess(platform::SingleInstanceLock& lock);

// The main window's registration: from now on other processes reach `window` through
// `listener`, and the area names it (MainWindow = window, TrackCount = 0). False when the
// section cannot be opened (nothing is written) or the window cannot listen.
bool RegisterMainWindow(platform::WindowHandle window, platform::ProcessMessageListener& listener);

// The last step of the window's start: names the window in the area once more and tells
// which file-request message the window posts to itself: the decode request when
// FileKind is non-zero, else the encode request. 0 when the section cannot be opened
// (nothing is posted).
std::uint32_t StartupFileRequestMessage(platform::WindowHandle window);

// The end of the program: the area is cleared (ClearExchangeArea), so no request or
// folder of this run is carried out by the next one.
void EndProcess();

}  // namespace velmora
