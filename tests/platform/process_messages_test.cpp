#include "platform/process_messages.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/little_endian.h"
#include "tests/support/temp_home.h"
#include "tests/support/core_application.h"

namespace velmora::platform {
namespace {

struct Seen {
    std::uint32_t message;
    WParam wParam;
    LParam lParam;
    bool operator==(const Seen&) const = default;
};

class Window final : public MessageTarget {
public:
    LResult HandleMessage(std::uint32_t message, WParam w, LParam l) override {
        seen.push_back({message, w, l});
        onThread = std::this_thread::get_id();
        return 0;
    }
    std::vector<Seen> seen;
    std::thread::id onThread;
};

// Sends raw bytes to the socket of `target`, as a process of any making could.
void SendRaw(WindowHandle target, const std::string& bytes) {
    const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = ProcessMessageSocketPath(target);
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address),
              static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// A socket bound at the path of `target` and never read, as any process could bind it.
int BindAt(WindowHandle target) {
    const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ProcessMessageSocketPath(target).copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
}

std::string Datagram(std::uint32_t message, std::uint64_t w, std::uint64_t l) {
    std::string bytes(kProcessDatagramSize, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(bytes.data());
    PutLE32(p, message);
    PutLE64(p + 4, w);
    PutLE64(p + 12, l);
    return bytes;
}

// Runs `body` in a child process and returns its exit status.
int InChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProcessMessages, PostFromAnotherProcessArrivesOnTheWindowThread) {
    test::CoreApplication();
    test::TempHome home;
    Window window;
    ProcessMessageListener listener;
    ASSERT_TRUE(listener.Listen(window.handle()));
    struct stat st {};
    ASSERT_EQ(stat(ProcessMessageSocketPath(window.handle()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(home.path("runtime").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const WindowHandle target = window.handle();
    EXPECT_EQ(InChild([target] { return PostToOtherProcess(target, 0x0BD0, 1, -1) ? 0 : 1; }), 0);
    test::PumpEventsUntil([&] { return !window.seen.empty(); });
    EXPECT_EQ(window.seen, (std::vector<Seen>{{0x0BD0, 1, -1}}));
    EXPECT_EQ(window.onThread, std::this_thread::get_id());

    // Listening ends with the listener; the socket goes with it.
    listener.Stop();
    EXPECT_NE(stat(ProcessMessageSocketPath(target).c_str(), &st), 0);
}

TEST(ProcessMessages, MalformedDatagramsAreDropped) {
    test::CoreApplication();
    test::TempHome home;
    Window window;
    ProcessMessageListener listener;
    ASSERT_TRUE(listener.Listen(window.handle()));
    const std::string good = Datagram(0x0BD1, 0, 0);
    SendRaw(window.handle(), good.substr(0, 12));                   // short
    SendRaw(window.handle(), good + "x");                           // long
    SendRaw(window.handle(), "");                                   // empty
    SendRaw(window.handle(), Datagram(0x0480, 1, 0));               // not a message between processes
    SendRaw(window.handle(), Datagram(0x0BDB, 0, 0));
    test::PumpEventsUntil([&] { return !window.seen.empty(); });
    QCoreApplication::processEvents();
    EXPECT_EQ(window.seen, (std::vector<Seen>{{0x0BDB, 0, 0}}));
    EXPECT_EQ(listener.Dropped(), 4);
}

// A crashed program leaves its socket file behind; nothing listens on it any more.
TEST(ProcessMessages, StaleSocketRefusesPostsAtOnceAndIsReplacedByTheNextListener) {
    test::CoreApplication();
    test::TempHome home;
    constexpr WindowHandle kDead = 0x7FFF0001;
    // A socket bound and closed without removing its file, as a killed program leaves it.
    close(BindAt(kDead));
    struct stat st {};
    ASSERT_EQ(stat(ProcessMessageSocketPath(kDead).c_str(), &st), 0);

    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(PostMessage(kDead, 0x0BD1, 0, 0));
    EXPECT_LT(timer.elapsed(), 500);

    // Something that is no socket in its place fails the same way.
    test::WriteFile(ProcessMessageSocketPath(0x7FFF0002), "not a socket");
    EXPECT_FALSE(PostToOtherProcess(0x7FFF0002, 0x0BD1, 0, 0));
    EXPECT_FALSE(PostToOtherProcess(0, 0x0BD1, 0, 0));

    ProcessMessageListener listener;
    ASSERT_TRUE(listener.Listen(kDead));
    ProcessMessageListener second;
    EXPECT_FALSE(second.Listen(kDead));  // a live listener is not taken over
    EXPECT_TRUE(PostToOtherProcess(kDead, 0x0BD1, 0, 0));
}

TEST(ProcessMessages, DatagramsOfAnotherUserAreRefused) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to send as another user";
    test::CoreApplication();
    test::TempHome home;
    Window window;
    ProcessMessageListener listener;
    ASSERT_TRUE(listener.Listen(window.handle()));
    const std::string path = ProcessMessageSocketPath(window.handle());
    const std::string bytes = Datagram(0x0BD1, 0, 0);
    // The folder keeps other users from reaching the socket by name, so the child connects
    // first and becomes another user before it sends.
    EXPECT_EQ(InChild([&] {
                  const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
                  sockaddr_un address{};
                  address.sun_family = AF_UNIX;
                  path.copy(address.sun_path, sizeof address.sun_path - 1);
                  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 1;
                  if (setgid(65534) != 0 || setuid(65534) != 0) return 2;
                  return send(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) ? 0 : 3;
              }),
              0);
    test::PumpEventsUntil([&] { return listener.Dropped() > 0; });
    EXPECT_EQ(listener.Dropped(), 1);
    EXPECT_TRUE(window.seen.empty());
}

}  // namespace
}  // namespace velmora::platform

namespace velmora::platform {
namespace {

// A receiver busy elsewhere stops reading its socket; its queue holds only a few datagrams.
// Posts beyond that wait for room for a bounded time: delivered once the receiver reads
// again, reported as failed when it never does.
TEST(ProcessMessages, PostsIntoAFullQueueWaitBrieflyAndReportWhatWasNotDelivered) {
    test::TempHome home;
    constexpr WindowHandle kBusy = 0x7FFF0003;
    const int receiver = BindAt(kBusy);

    int queued = 0;
    while (queued < 1000) {
        QElapsedTimer timer;
        timer.start();
        if (!PostToOtherProcess(kBusy, 0x0BDB, 1, 0)) {
            EXPECT_GE(timer.elapsed(), kPostQueueWait.count() - 100) << "gave up without waiting";
            break;
        }
        ++queued;
    }
    EXPECT_GE(queued, 1);
    EXPECT_LT(queued, 1000);

    // The receiver reads one datagram a moment after the next post starts waiting.
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        char buffer[64];
        (void)!recv(receiver, buffer, sizeof buffer, 0);
    });
    EXPECT_TRUE(PostToOtherProcess(kBusy, 0x0BDB, 1, 0));
    reader.join();
    close(receiver);
}

}  // namespace
}  // namespace velmora::platform
