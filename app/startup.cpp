#include "app/startup.h"

#include <cstdlib>
#include <string>

#include "app/exchange_area.h"
#include "platform/little_endian.h"

namespace velmora {

namespace {

// The stamp of the request the extension left for this process, if it started it; taken
// out of the environment so that programs started from here do not inherit it.
std::string TakeLaunchStamp() {
    const char* v = std::getenv(exchange::kLaunchStampVariable);
    std::string stamp = v ? v : "";
    ::unsetenv(exchange::kLaunchStampVariable);
    return stamp;
}

}  // namespace

StartOutcome StartProcess(platform::SingleInstanceLock& lock) {
    const std::string stamp = TakeLaunchStamp();
    if (lock.Acquire() == platform::SingleInstanceLock::Result::AlreadyRunning) {
        ExchangeArea running;
        ReadExchangeSection(running);  // a missing section leaves it all zeros
        // Started for a file request while a copy came up meanwhile: that copy takes it.
        std::uint32_t message = exchange::kBringToFront;
        if (running.mainWindow != 0 && ConsumeLaunchStamp(stamp))
            message = running.fileKind != 0 ? exchange::kDecodeRequest : exchange::kEncodeRequest;
        const bool reached = running.mainWindow != 0 && platform::PostMessage(running.mainWindow, message, 0, 0);
        lock.Release();
        return reached ? StartOutcome::Activated : StartOutcome::AlreadyRunning;
    }
    CreateExchangeSection();
    // Whatever an earlier run left in the area goes; only a request left for this very
    // process stays, to be taken when the window has opened.
    KeepOnlyLaunchedRequest(stamp);
    return StartOutcome::FirstInstance;
}

bool RegisterMainWindow(platform::WindowHandle window, platform::ProcessMessageListener& listener) {
    // Listening first: whoever reads the handle from the area can reach it at once.
    const bool listening = listener.Listen(window);
    const bool written = UpdateExchangeSection([window](std::uint8_t* bytes) {
        platform::PutLE32(bytes + exchange::kMainWindowOffset, window);
        platform::PutLE32(bytes + exchange::kTrackCountOffset, 0);
    });
    return listening && written;
}

std::uint32_t StartupFileRequestMessage(platform::WindowHandle window) {
    std::uint32_t fileKind = 0;
    const bool opened = UpdateExchangeSection([&](std::uint8_t* bytes) {
        platform::PutLE32(bytes + exchange::kMainWindowOffset, window);
        fileKind = platform::GetLE32(bytes + exchange::kFileKindOffset);
    });
    if (!opened) return 0;
    return fileKind != 0 ? exchange::kDecodeRequest : exchange::kEncodeRequest;
}

void EndProcess() { ClearExchangeArea(); }

}  // namespace velmora
