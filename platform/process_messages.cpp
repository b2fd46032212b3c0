#include "platform/process_messages.h"

#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/little_endian.h"
#include "platform/runtime_folder.h"

namespace velmora::platform {
namespace {

// The socket address of `path`; false when the path does not fit.
bool SocketAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

File DatagramSocket() { return File(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)); }

// Whether a process listens on the socket at `address`. Connecting a datagram socket to a
// socket file nobody has bound any more (a crashed program's), or to a file that is no
// socket, is refused at once.
bool SomeoneListens(const sockaddr_un& address) {
    File probe = DatagramSocket();
    if (!probe.IsOpen()) return false;
    return ::connect(probe.Descriptor(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

std::uint64_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_ino) : 0;
}

}  // namespace

void EncodeProcessDatagram(std::uint8_t* out, const ProcessDatagram& post) {
    PutLE32(out, post.message);
    PutLE64(out + 4, static_cast<std::uint64_t>(post.wParam));
    PutLE64(out + 12, static_cast<std::uint64_t>(post.lParam));
}

std::optional<ProcessDatagram> DecodeProcessDatagram(const std::uint8_t* data, std::size_t size) {
    if (size != kProcessDatagramSize) return std::nullopt;
    const ProcessDatagram post{GetLE32(data), static_cast<WParam>(GetLE64(data + 4)),
                               static_cast<LParam>(GetLE64(data + 12))};
    if (post.message < kFirstProcessMessage || post.message > kLastProcessMessage) return std::nullopt;
    return post;
}

std::string ProcessMessageSocketPath(WindowHandle target) {
    char name[32];
    std::snprintf(name, sizeof name, "/velmora-window-%08X", static_cast<unsigned>(target));
    return RuntimeFolder() + name;
}

bool PostToOtherProcess(WindowHandle target, std::uint32_t message, WParam wParam, LParam lParam) {
    if (target == 0 || !RuntimeFolderUsable()) return false;
    sockaddr_un address;
    if (!SocketAddress(ProcessMessageSocketPath(target), address)) return false;
    File socket = DatagramSocket();
    // Connected, a full receiver queue shows as "not writable" to poll, so the wait below
    // ends as soon as the receiver has read a datagram. Nobody listening fails here, at once.
    if (!socket.IsOpen() ||
        ::connect(socket.Descriptor(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false;
    std::uint8_t datagram[kProcessDatagramSize];
    EncodeProcessDatagram(datagram, {message, wParam, lParam});
    const auto end = std::chrono::steady_clock::now() + kPostQueueWait;
    for (;;) {
        const ssize_t sent = ::send(socket.Descriptor(), datagram, sizeof datagram, MSG_NOSIGNAL);
        if (sent == static_cast<ssize_t>(sizeof datagram)) return true;
        if (sent >= 0 || (errno != EINTR && errno != EAGAIN)) return false;
        if (errno == EINTR) continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd writable{socket.Descriptor(), POLLOUT, 0};
        ::poll(&writable, 1, static_cast<int>(left.count()));
    }
}

ProcessMessageListener::ProcessMessageListener() = default;

ProcessMessageListener::~ProcessMessageListener() { Stop(); }

bool ProcessMessageListener::Listen(WindowHandle target) {
    Stop();
    if (target == 0 || !EnsureRuntimeFolder()) return false;
    const std::string path = ProcessMessageSocketPath(target);
    sockaddr_un address;
    if (!SocketAddress(path, address)) {
        std::fprintf(stderr, "Velmora: socket path too long: %s\n", path.c_str());
        return false;
    }
    if (SomeoneListens(address)) {
        std::fprintf(stderr, "Velmora: another process listens on %s\n", path.c_str());
        return false;
    }
    ::unlink(path.c_str());  // a crashed program's socket, or nothing

    File socket = DatagramSocket();
    const int on = 1;
    // Every datagram then carries its sender's credentials, checked on receipt.
    if (!socket.IsOpen() || ::setsockopt(socket.Descriptor(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
        ::bind(socket.Descriptor(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "Velmora: cannot listen on %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // The folder is private already; the socket itself is too, should it ever be moved.
    ::chmod(path.c_str(), 0600);

    socket_ = std::move(socket);
    target_ = target;
    path_ = path;
    inode_ = InodeOf(path);
    dropped_ = 0;
    notifier_ = std::make_unique<QSocketNotifier>(socket_.Descriptor(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadPending(); });
    return true;
}

void ProcessMessageListener::Stop() {
    notifier_.reset();
    if (!socket_.IsOpen()) return;
    socket_.Close();
    // Another program may have replaced a socket it took for stale; that one stays.
    if (InodeOf(path_) == inode_) ::unlink(path_.c_str());
    path_.clear();
    target_ = 0;
}

void ProcessMessageListener::ReadPending() {
    const uid_t self = ::getuid();
    for (;;) {
        // One byte more than a datagram, so a longer one shows as such.
        std::uint8_t buffer[kProcessDatagramSize + 1];
        iovec io{buffer, sizeof buffer};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        msghdr header{};
        header.msg_iov = &io;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(socket_.Descriptor(), &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // EAGAIN: nothing more waits
        }
        bool fromSelf = false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_CREDENTIALS || c->cmsg_len < CMSG_LEN(sizeof(ucred)))
                continue;
            ucred sender;
            std::memcpy(&sender, CMSG_DATA(c), sizeof sender);
            fromSelf = sender.uid == self;
        }
        const std::optional<ProcessDatagram> post =
            fromSelf && (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) == 0
                ? DecodeProcessDatagram(buffer, static_cast<std::size_t>(n))
                : std::nullopt;
        if (!post) {
            ++dropped_;
            continue;
        }
        PostMessageInProcess(target_, post->message, post->wParam, post->lParam);
    }
}

}  // namespace velmora::platform
