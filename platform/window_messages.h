#pragma once
// Window messages between threads: every message target (a window, a dialog, the CLI's
// stand-in for them) has a 32-bit handle. A post queues the message to the target's
// thread, whose Qt event loop delivers it; a send has it handled before the sender goes
// on — directly on the target's own thread, blocking across threads. The handle of a
// destroyed target, and handle 0, swallow messages.
#include <cstdint>

namespace velmora::platform {

using WindowHandle = std::uint32_t;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

class MessageTarget {
public:
    // Registers the target on the calling thread, which must run a Qt event loop
    // (QCoreApplication or QApplication) for posted and cross-thread messages.
    MessageTarget();
    virtual ~MessageTarget();
    MessageTarget(const MessageTarget&) = delete;
    MessageTarget& operator=(const MessageTarget&) = delete;

    WindowHandle handle() const { return handle_; }
    virtual LResult HandleMessage(std::uint32_t message, WParam wParam, LParam lParam) = 0;

    // Unregisters early: from now on the handle swallows messages. Targets call it first
    // thing in their destructor when their own members are needed by HandleMessage.
    void Detach();

private:
    WindowHandle handle_ = 0;
};

// Queued delivery; false when the handle names no live target. A handle that names no
// target of this process is tried as a window of another process (process_messages.h).
bool PostMessage(WindowHandle target, std::uint32_t message, WParam wParam, LParam lParam);
// Queued delivery to a target of this process only.
bool PostMessageInProcess(WindowHandle target, std::uint32_t message, WParam wParam, LParam lParam);
// Delivery before returning; 0 when the handle names no live target (or it went away
// while the message waited).
LResult SendMessage(WindowHandle target, std::uint32_t message, WParam wParam, LParam lParam);
bool IsWindow(WindowHandle target);

}  // namespace velmora::platform
