#pragma once
// What a CDDB dialog shares with its worker thread: two auto-reset events the thread waits
// on, the user's choice, the lookup's outcome, and a stop mark. Stopping releases every
// wait at once, so a dialog can close without waiting for its thread or the network.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "cddb/cddb_objects.h"
#include "platform/window_messages.h"

namespace velmora::cddb {

class CCDDBControl;

// Messages between the CDDB dialogs, their worker threads and the main window.
namespace msg {
inline constexpr std::uint32_t kCompleted = 0x46E;     // wParam: const CompletionArgs*
inline constexpr std::uint32_t kProgress = 0x46F;      // wParam: const ProgressArgs*
inline constexpr std::uint32_t kMatchList = 0x470;     // lParam: const CddbMatchList*
inline constexpr std::uint32_t kDisc = 0x471;          // lParam: const DiscPtr*
inline constexpr std::uint32_t kNoMatch = 0x473;
inline constexpr std::uint32_t kLookupError = 0x474;   // lParam: const std::string*
inline constexpr std::uint32_t kSubmitError = 0x475;   // lParam: const std::string*
inline constexpr std::uint32_t kSubmitEdit = 0x476;
inline constexpr std::uint32_t kSubmitted = 0x477;
inline constexpr std::uint32_t kConnecting = 0x47B;
inline constexpr std::uint32_t kSubmitConnecting = 0x47C;
inline constexpr std::uint32_t kOpenBrowser = 0x47E;   // lParam: DiscPtr* (owned by the receiver) or 0
inline constexpr std::uint32_t kStartBrowserLookup = 0x47F;  // wParam: the browser dialog's handle
}  // namespace msg

// An auto-reset event a thread can wait on; Wait gives false once the context stopped.
class WaitableEvent {
public:
    void Set();
    void Reset();
    // Waits without a time limit until set (consuming it) or until `stop` is set.
    bool Wait(const std::atomic<bool>& stop);
    // Consumes the event when it is set; never waits.
    bool TryWait();
    // Wakes every waiter so it can look at its stop mark.
    void WakeAll();

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool set_ = false;
};

struct CddbContext {
    CCDDBControl* control = nullptr;
    std::atomic<platform::WindowHandle> window{0};
    std::atomic<std::uint32_t> device{0};  // the CD audio device the thread opened, 0 = none
    WaitableEvent user;
    WaitableEvent completion;
    std::atomic<int> choice{-1};
    std::atomic<int> matchKind{0};
    std::atomic<int> failed{0};
    std::atomic<int> submitStatus{1};
    DiscPtr disc;  // the disc a submission sends (set before the thread starts)
    std::atomic<bool> stopped{false};

    // Ends the thread's waits for good; the thread then returns without touching anything.
    void Stop() {
        stopped = true;
        user.WakeAll();
        completion.WakeAll();
    }
};

// The worker threads of the dialogs.
// Query: lists, TOC, lookup, then the states of the lookup; ends with 0 or -1.
int RunQueryWorker(const std::shared_ptr<CddbContext>& context);
// Music browser: TOC and lookup only; hands a chosen candidate over without fetching it.
int RunBrowserWorker(const std::shared_ptr<CddbContext>& context);
// Submit: lists, then the edit page, then the submission.
int RunSubmitWorker(const std::shared_ptr<CddbContext>& context);

// The id the worker threads pass to TocFromDevice for the current drive when no device
// access is set. It lies above the CD audio device's ids, so it never names an open device.
inline constexpr std::uint32_t kCurrentDriveDevice = 0xFFFFFFFF;

}  // namespace velmora::cddb
