#pragma once
// Posts between processes: a window that other processes may reach listens on a datagram
// socket in the user's runtime folder named by its handle. A post from another process is
// one datagram (message, wParam, lParam) and is delivered to the window as a posted
// message on the window's own thread. PostMessage (window_messages.h) takes this route by
// itself for a handle that names no window of the calling process.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_handle.h"
#include "platform/window_messages.h"

class QSocketNotifier;

namespace velmora::platform {

// Only the messages numbered for traffic between processes are accepted from outside.
inline constexpr std::uint32_t kFirstProcessMessage = 0x0BD0;
inline constexpr std::uint32_t kLastProcessMessage = 0x0BFF;

// A datagram: message (32 bits), wParam (64 bits), lParam (64 bits), little-endian.
inline constexpr std::size_t kProcessDatagramSize = 20;

struct ProcessDatagram {
    std::uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
};

// The bytes of one datagram as written by PostToOtherProcess.
void EncodeProcessDatagram(std::uint8_t* out, const ProcessDatagram& post);
// A received datagram of `size` bytes as a post, or nothing when it is not exactly one
// datagram or names a message outside the cross-process range.
std::optional<ProcessDatagram> DecodeProcessDatagram(const std::uint8_t* data, std::size_t size);

// The socket through which `target` is reached: RuntimeFolder()/velmora-window-XXXXXXXX.
std::string ProcessMessageSocketPath(WindowHandle target);

// How long a post waits for room in a receiver's full queue (a busy window reads its
// socket only between other work).
inline constexpr std::chrono::milliseconds kPostQueueWait{2000};

// Sends the post to the process listening for `target`. False at once when nobody listens
// there (no socket, a stale socket of a crashed program, something else in its place, no
// private runtime folder); a full queue is waited on for at most kPostQueueWait, then the
// post fails: the caller learns that it was not delivered.
bool PostToOtherProcess(WindowHandle target, std::uint32_t message, WParam wParam, LParam lParam);

class ProcessMessageListener {
public:
    ProcessMessageListener();
    ~ProcessMessageListener();
    ProcessMessageListener(const ProcessMessageListener&) = delete;
    ProcessMessageListener& operator=(const ProcessMessageListener&) = delete;

    // Starts listening for posts to `target` (a window of this process). Call it on a
    // thread that runs a Qt event loop; datagrams are read there. A socket left by a
    // crashed program is replaced; one another live process listens on is not (false).
    bool Listen(WindowHandle target);
    // Stops listening and removes the socket.
    void Stop();
    bool Listening() const { return socket_.IsOpen(); }

    // Counts of datagrams refused (wrong size, unknown message, another user) since Listen.
    int Dropped() const { return dropped_; }

private:
    void ReadPending();

    File socket_;
    std::unique_ptr<QSocketNotifier> notifier_;
    WindowHandle target_ = 0;
    std::string path_;
    std::uint64_t inode_ = 0;
    int dropped_ = 0;
};

}  // namespace velmora::platform
