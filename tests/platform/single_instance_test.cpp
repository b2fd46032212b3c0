#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(SingleInstance, RuntimeFolderMustBeThisUsersOwnAndPrivate) {
    test::TempHome home;
    const auto folder = home.path("runtime");
    chmod(folder.c_str(), 0755);
    EXPECT_TRUE(EnsureRuntimeFolder());
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A link planted in place of the folder is not followed.
    std::filesystem::create_directory_symlink(folder, home.path("link"));
    setenv("XDG_RUNTIME_DIR", home.path("link").c_str(), 1);
    EXPECT_FALSE(EnsureRuntimeFolder());
    SingleInstanceLock lock;
    EXPECT_EQ(lock.Acquire(), SingleInstanceLock::Result::Failed);

    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(RuntimeFolder(), "/tmp/velmora-" + std::to_string(getuid()));
}

}  // namespace
}  // namespace velmora::platform
