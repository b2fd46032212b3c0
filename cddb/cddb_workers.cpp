// The worker threads of the CDDB dialogs. Each talks to its dialog only by synchronous
// messages and waits on the context's events; a stopped context ends it at the next wait.
#include <string>
#include <utility>

#include "cddb/cddb_context.h"
#include "cddb/cddb_control.h"

namespace velmora::cddb {

void WaitableEvent::Set() {
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    cv_.notify_all();
}

void WaitableEvent::Reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool WaitableEvent::Wait(const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return set_ || stop.load(); });
    if (stop.load()) return false;
    set_ = false;
    return true;
}

bool WaitableEvent::TryWait() {
    std::lock_guard lock(mutex_);
    return std::exchange(set_, false);
}

void WaitableEvent::WakeAll() {
    { std::lock_guard lock(mutex_); }
    cv_.notify_all();
}

namespace {

using platform::SendMessage;

void SendText(CddbContext& c, std::uint32_t message, const std::string& text) {
    SendMessage(c.window, message, 0, reinterpret_cast<platform::LParam>(&text));
}

// Starts a command of the control unless the dialog has gone: a closed dialog's command
// would hold the control ("Control is busy.") with nobody waiting for it. A stop that
// comes while the command starts cancels it again. The started command's result, or
// false when nothing was started.
template <typename Start>
auto StartUnlessStopped(CddbContext& c, Start start) -> decltype(start()) {
    if (c.stopped) return {};
    auto result = start();
    if (c.stopped) c.control->CancelCommand();
    return result;
}

// An asynchronous command: reset the completion event, start, wait. False when the command
// failed or the context stopped.
template <typename Start>
bool RunAndWait(CddbContext& c, Start start) {
    c.completion.Reset();
    if (!StartUnlessStopped(c, [&] {
            start();
            return true;
        }))
        return false;
    if (!c.completion.Wait(c.stopped)) return false;
    return c.failed.load() != -1;
}

// One of the two list fetches: the list at once, or a completion to wait for.
template <typename Fetch>
bool FetchList(CddbContext& c, Fetch fetch) {
    c.completion.Reset();
    if (c.stopped) return false;
    if (StartUnlessStopped(c, fetch)) return true;
    return c.completion.Wait(c.stopped) && c.failed.load() != -1;
}

bool FetchLists(CddbContext& c) {
    return FetchList(c, [&] { return c.control->FetchGenreList(1); }) &&
           FetchList(c, [&] { return c.control->FetchSecondList(1); }) && !c.stopped;
}

// The TOC of the current drive's device; the error page when there is none.
bool ReadToc(CddbContext& c, std::uint32_t errorMessage, std::string& toc) {
    c.device = c.control->OpenCurrentDevice();
    if (c.device == 0) {
        SendText(c, errorMessage, "Cannot open the CD audio device of the current drive.");
        return false;
    }
    toc = c.control->TocFromDevice(c.device);
    c.control->CloseDevice(c.device);
    c.device = 0;
    if (toc.empty()) {
        SendText(c, errorMessage, "Get Media TOC Error!");
        return false;
    }
    return true;
}

// The lookup and its outcome, as both lookup dialogs run it. A chosen candidate is fetched
// whole for the query wizard (the disc arrives with the completion, which the dialog takes
// itself); the music browser gets the candidate as it is.
int LookUp(CddbContext& c, bool fetchChosen) {
    std::string toc;
    if (!ReadToc(c, msg::kLookupError, toc)) return -1;
    if (!RunAndWait(c, [&] { c.control->LookupToc(toc, 1); })) return -1;
    c.completion.Reset();
    switch (c.matchKind.load()) {
    case kExactMatch: {
        const DiscPtr disc = c.control->ExactMatch();
        SendMessage(c.window, msg::kDisc, 0, reinterpret_cast<platform::LParam>(&disc));
        c.user.Wait(c.stopped);
        break;
    }
    case kSeveralMatches: {
        const auto list = c.control->MatchList();
        SendMessage(c.window, msg::kMatchList, 0, reinterpret_cast<platform::LParam>(list.get()));
        if (!c.user.Wait(c.stopped)) return -1;
        const int choice = c.choice.load();
        if (choice < 0) break;
        c.user.Reset();
        c.completion.Reset();
        if (fetchChosen) {
            StartUnlessStopped(c, [&] {
                c.control->FetchFullDisc(list->Item(choice + 1), 1);
                return true;
            });
            break;
        }
        const DiscPtr disc = list->Item(choice + 1);
        SendMessage(c.window, msg::kDisc, 0, reinterpret_cast<platform::LParam>(&disc));
        c.user.Wait(c.stopped);
        break;
    }
    case kNoMatch:
        SendMessage(c.window, msg::kNoMatch, 0, 0);
        c.user.Wait(c.stopped);
        break;
    default: break;
    }
    return 0;
}

}  // namespace

int RunQueryWorker(const std::shared_ptr<CddbContext>& context) {
    CddbContext& c = *context;
    SendMessage(c.window, msg::kConnecting, 0, 0);
    if (!FetchLists(c)) return -1;
    return LookUp(c, true);
}

// The browser neither loads the lists nor reads a candidate whole.
int RunBrowserWorker(const std::shared_ptr<CddbContext>& context) {
    SendMessage(context->window, msg::kConnecting, 0, 0);
    return LookUp(*context, false);
}

int RunSubmitWorker(const std::shared_ptr<CddbContext>& context) {
    CddbContext& c = *context;
    if (!FetchLists(c)) return -1;
    SendMessage(c.window, msg::kSubmitEdit, 0, 0);
    if (!c.user.Wait(c.stopped)) return -1;
    SendMessage(c.window, msg::kSubmitConnecting, 0, 0);
    if (!RunAndWait(c, [&] { c.control->SubmitDisc(c.disc, 1); })) return -1;
    if (c.stopped) return -1;
    if (c.submitStatus.load() != 0) {
        char text[48];
        std::snprintf(text, sizeof text, "Error Code : %x", static_cast<unsigned>(c.submitStatus.load()));
        SendText(c, msg::kSubmitError, text);
    } else {
        SendMessage(c.window, msg::kSubmitted, 0, 0);
    }
    return 0;
}

}  // namespace velmora::cddb
