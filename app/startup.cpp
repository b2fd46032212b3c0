#include "app/startup.h"


#include "app/exchange_area.h"
#include "platform/little_endian.h"

namespace velmora {

StartOutcome StartProcess(platform::SingleInstanceLock& lock) {
    if (lock.Acquire() == platform::SingleInstanceLock::Result::AlreadyRunning) {
        ExchangeArea running;
        ReadExchangeSection(running);  // a missing section leaves it all zeros
        const bool reached = running.mainWindow != 0 &&
                             platform::PostMessage(running.mainWindow, exchange::kBringToFront, 0, 0);
        lock.Release();
        return reached ? StartOutcome::Activated : StartOutcome::AlreadyRunning;
    }
    CreateExchangeSection();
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

}  // namespace velmora
