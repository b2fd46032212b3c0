#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process_messages.h"
#include "platform/runtime_folder.h"
#include "tests/support/temp_home.h"

namespace velmora::platform {
namespace {

TEST(SingleInstance, OneHolderAtATimeAndACrashedHolderFreesIt) {
    test::TempHome home;
    EXPECT_FALSE(IsSingleInstanceLockHeld());

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        SingleInstanceLock lock;
        const char c = lock.Acquire() == SingleInstanceLock::Result::Acquired ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_TRUE(IsSingleInstanceLockHeld());
    EXPECT_EQ(SingleInstanceLockPath(), home.path("runtime/Velmora Should Only Run One Time!").string());

    SingleInstanceLock second;
    EXPECT_EQ(second.Acquire(), SingleInstanceLock::Result::AlreadyRunning);
    EXPECT_FALSE(second.Held());

    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_FALSE(IsSingleInstanceLockHeld());
    EXPECT_EQ(second.Acquire(), SingleInstanceLock::Result::Acquired);
    EXPECT_TRUE(IsSingleInstanceLockHeld());  // the probe does not take it from its holder
    EXPECT_TRUE(second.Held());
}

// The runtime folder may be the fallback in /tmp, where anyone can make a folder or link of
// its name first. Such a folder is refused as it is (never repaired), no lock is taken in
// it and the probe opens nothing in it.
TEST(SingleInstance, OnlyAPrivateRuntimeFolderOfThisUserIsUsed) {
    test::TempHome home;
    namespace fs = std::filesystem;
    const fs::path victim = home.path("victim.txt");
    test::WriteFile(victim, "mine");
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> plant;
    };
    const std::vector<Case> cases = {
        {"folder of another user", [](const fs::path& f) {
             fs::create_directory(f);
             chmod(f.c_str(), 0700);
             ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0);
         }},
        {"own folder others may enter", [](const fs::path& f) {
             fs::create_directory(f);
             chmod(f.c_str(), 0777);
         }},
        {"link to an own private folder", [&](const fs::path& f) {
             fs::create_directory(home.path("real"));
             chmod(home.path("real").c_str(), 0700);
             fs::create_directory_symlink(home.path("real"), f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = home.path(std::string("planted-") + std::to_string(&c - cases.data()));
        c.plant(folder);
        // A FIFO where the lock file goes: an ordinary open of it would never return.
        mkfifo((fs::path(fs::is_symlink(folder) ? home.path("real") : folder) / kSingleInstanceName).c_str(), 0666);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        EXPECT_FALSE(EnsureRuntimeFolder());
        EXPECT_FALSE(RuntimeFolderUsable());
        SingleInstanceLock lock;
        EXPECT_EQ(lock.Acquire(), SingleInstanceLock::Result::Failed);
        EXPECT_FALSE(IsSingleInstanceLockHeld());
        EXPECT_FALSE(PostToOtherProcess(1, 0x0BD1, 0, 0));
    }
    struct stat open {};
    ASSERT_EQ(stat(home.path("planted-1").c_str(), &open), 0);
    EXPECT_EQ(open.st_mode & 0777, 0777u) << "refused, not repaired";

    // Missing: made by us, mode 0700.
    setenv("XDG_RUNTIME_DIR", home.path("fresh").c_str(), 1);
    EXPECT_TRUE(EnsureRuntimeFolder());
    struct stat st {};
    ASSERT_EQ(stat(home.path("fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // In a private folder, a lock file that is a FIFO, a link or another user's is refused.
    const fs::path lockFile = home.path("fresh") / kSingleInstanceName;
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        fs::remove(lockFile);
        if (kind == 0) mkfifo(lockFile.c_str(), 0600);
        if (kind == 1) fs::create_symlink(victim, lockFile);
        if (kind == 2) {
            test::WriteFile(lockFile, "");
            ASSERT_EQ(chown(lockFile.c_str(), 65534, 65534), 0);
        }
        SingleInstanceLock lock;
        EXPECT_EQ(lock.Acquire(), SingleInstanceLock::Result::Failed);
        EXPECT_FALSE(IsSingleInstanceLockHeld());
    }
    EXPECT_EQ(test::ReadFile(victim), "mine");

    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(RuntimeFolder(), "/tmp/velmora-" + std::to_string(getuid()));
}

// "Is it running?" asked in a tight loop, as a file manager may, never makes a starting
// program believe another copy holds the lock.
TEST(SingleInstance, ProbesNeverKeepAStartFromItsLock) {
    test::TempHome home;
    ASSERT_TRUE(EnsureRuntimeFolder());
    { SingleInstanceLock first; ASSERT_EQ(first.Acquire(), SingleInstanceLock::Result::Acquired); }  // the file exists
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t prober = fork();
    if (prober == 0) {
        (void)!write(ready[1], "y", 1);
        for (;;) IsSingleInstanceLockHeld();
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    close(ready[1]);
    int refused = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) {
        SingleInstanceLock lock;
        if (lock.Acquire() != SingleInstanceLock::Result::Acquired) ++refused;
    }
    kill(prober, SIGKILL);
    waitpid(prober, nullptr, 0);
    EXPECT_EQ(refused, 0);
}

}  // namespace
}  // namespace velmora::platform
