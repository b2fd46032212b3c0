#include "app/startup.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/exchange_area.h"
#include "platform/little_endian.h"
#include "tests/app/instance_env.h"
#include "tests/support/core_application.h"
#include "tests/support/virtual_drive.h"

namespace velmora {
namespace {

using namespace exchange;

// A running copy of the program in its own process, killed at the end.
class RunningCopy {
public:
    explicit RunningCopy(const std::vector<std::string>& args) {
        int out[2];
        if (pipe(out) != 0) return;
        const std::string helper = test::BinDir() + "/velmora_instance_helper";
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv{const_cast<char*>(helper.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(helper.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        out_ = out[0];
    }
    ~RunningCopy() {
        Kill();
        if (out_ >= 0) close(out_);
    }
    // The next line it printed; empty after two seconds without one or when it ended.
    std::string Line() {
        std::string line;
        char c;
        while (true) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0 || read(out_, &c, 1) != 1) return line;
            if (c == '\n') return line;
            line += c;
        }
    }
    // The window handle of its "ready" line; 0 when it did not get ready.
    platform::WindowHandle WaitReady() {
        const std::string line = Line();
        return line.rfind("ready ", 0) == 0 ? static_cast<platform::WindowHandle>(std::stoul(line.substr(6), nullptr, 16))
                                            : 0;
    }
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

TEST(Startup, SecondStartWakesTheRegisteredWindowOfTheRunningCopy) {
    test::CoreApplication();
    test::InstanceEnv env;
    RunningCopy first({"first", "register"});
    const platform::WindowHandle window = first.WaitReady();
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(platform::IsSingleInstanceLockHeld());

    platform::SingleInstanceLock lock;
    EXPECT_EQ(StartProcess(lock), StartOutcome::Activated);
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(first.Line(), "got BD1 0 0");
}

TEST(Startup, SecondStartBeforeTheWindowIsRegisteredIsTold) {
    test::CoreApplication();
    test::InstanceEnv env;
    RunningCopy first({"first"});
    ASSERT_NE(first.WaitReady(), 0u);
    platform::SingleInstanceLock lock;
    EXPECT_EQ(StartProcess(lock), StartOutcome::AlreadyRunning);
    EXPECT_FALSE(lock.Held());
}

// A copy that crashed leaves its handle in the area and its socket in the folder. Its
// lock goes with it, a post to its handle fails at once, and a copy that runs now but has
// not registered yet is reported as running instead of being "woken" through the dead
// handle.
TEST(Startup, HandleOfACrashedCopyReachesNobody) {
    test::CoreApplication();
    test::InstanceEnv env;
    RunningCopy crashed({"first", "register"});
    const platform::WindowHandle stale = crashed.WaitReady();
    ASSERT_NE(stale, 0u);
    crashed.Kill();
    EXPECT_FALSE(platform::IsSingleInstanceLockHeld());

    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(platform::PostMessage(stale, kBringToFront, 0, 0));
    EXPECT_LT(timer.elapsed(), 500);

    RunningCopy starting({"first"});
    ASSERT_NE(starting.WaitReady(), 0u);
    ExchangeArea area;
    ASSERT_TRUE(ReadExchangeSection(area));
    EXPECT_EQ(area.mainWindow, 0u) << "the new copy cleared what the crashed one left";
    platform::SingleInstanceLock lock;
    EXPECT_EQ(StartProcess(lock), StartOutcome::AlreadyRunning);

    starting.Kill();
    EXPECT_EQ(StartProcess(lock), StartOutcome::FirstInstance);
    EXPECT_TRUE(lock.Held());
}

class Window final : public platform::MessageTarget {
public:
    platform::LResult HandleMessage(std::uint32_t message, platform::WParam, platform::LParam) override {
        seen.push_back(message);
        return 0;
    }
    std::vector<std::uint32_t> seen;
};

TEST(Startup, RegistrationAndTheWaitingFileRequest) {
    test::CoreApplication();
    test::InstanceEnv env;
    Window window;
    platform::ProcessMessageListener listener;
    EXPECT_FALSE(RegisterMainWindow(window.handle(), listener));  // no section: nothing written
    EXPECT_EQ(StartupFileRequestMessage(window.handle()), 0u);

    // A request the extension left before starting the program.
    ASSERT_TRUE(CreateExchangeSection());
    ExchangeArea request;
    request.trackCount = 2;
    request.fileKind = kDecodeMp3;
    request.files = {"/x/1.mp3", "/x/2.mp3"};
    ASSERT_TRUE(UpdateExchangeSection([&](std::uint8_t* b) { WriteExchangeArea(request, b); }));

    ASSERT_TRUE(RegisterMainWindow(window.handle(), listener));
    ExchangeArea area;
    ASSERT_TRUE(ReadExchangeSection(area));
    EXPECT_EQ(area.mainWindow, window.handle());
    EXPECT_EQ(area.trackCount, 0);
    EXPECT_EQ(area.files, request.files);
    EXPECT_TRUE(listener.Listening());

    ASSERT_TRUE(UpdateExchangeSection([](std::uint8_t* b) { platform::PutLE32(b, 0); }));
    EXPECT_EQ(StartupFileRequestMessage(window.handle()), kDecodeRequest);
    ASSERT_TRUE(ReadExchangeSection(area));
    EXPECT_EQ(area.mainWindow, window.handle());
    ASSERT_TRUE(UpdateExchangeSection([](std::uint8_t* b) { platform::PutLE32(b + kFileKindOffset, kEncodeWav); }));
    EXPECT_EQ(StartupFileRequestMessage(window.handle()), kEncodeRequest);
}

}  // namespace
}  // namespace velmora
