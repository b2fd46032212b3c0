/*
 * Tests the path helpers: the program folder taken from VELMORA_HOME or a data folder, whole-path
 * folder creation, and free-space lookup with a replaceable probe. It also checks lexical joining
 * of relative folders and the shape of the local time stamp used in logs.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <sys/stat.h>

#include "platform/clock.h"
#include "tests/support/temp_home.h"

namespace velmora::platform {
namespace {

TEST(Files, ProgramFolderFollowsTheEnvironment) {
    test::TempHome home;
    // Inside the TempHome environment the program folder is its home folder.
    EXPECT_EQ(ProgramFolder(), home.home());
    setenv("VELMORA_HOME", (home.root() / "no-slash").c_str(), 1);
    // A VELMORA_HOME without a trailing slash gets one added.
    EXPECT_EQ(ProgramFolder(), (home.root() / "no-slash").string() + "/");
    unsetenv("VELMORA_HOME");
    // With VELMORA_HOME unset, the folder falls back to velmora/ under the data folder below the
    // temporary root.
    EXPECT_EQ(ProgramFolder(), (home.root() / "data").string() + "/velmora/");
}

TEST(Files, CreatesWholePathsAndFailsUnderAFile) {
    test::TempHome home;
    const std::string deep = (home.root() / "a/b/c/").string();
    EXPECT_TRUE(CreateDirectoryPath(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_TRUE(CreateDirectoryPath(deep));  // existing folders are fine
    test::WriteFile(home.path("file"), "x");
    // A path running through a regular file cannot be created, and an empty path is refused.
    EXPECT_FALSE(CreateDirectoryPath((home.root() / "file/sub").string()));
    EXPECT_FALSE(CreateDirectoryPath(""));
}

std::optional<std::uint64_t> TinyDisk(const std::string&) { return 1234; }

TEST(Files, FreeSpaceAsksTheNearestExistingFolderAndHasASeam) {
    test::TempHome home;
    // The folder does not exist yet, so the answer comes from its nearest existing parent.
    const auto real = FreeBytesAvailable((home.root() / "not/yet/made").string());
    ASSERT_TRUE(real.has_value());
    EXPECT_GT(*real, 0u);
    // The probe replaces the real lookup for any path, and nullptr puts the real lookup back.
    SetFreeSpaceProbe(&TinyDisk);
    EXPECT_EQ(FreeBytesAvailable("/anything"), 1234u);
    SetFreeSpaceProbe(nullptr);
}

// An installed program finds its libraries and data from its own folder.
TEST(Files, JoinFolderTakesOutEachNameBeforeDotDot) {
    const struct {
        const char* folder;
        const char* relative;
        const char* joined;
    } cases[] = {
        {"/usr/bin/", "../lib/velmora", "/usr/lib/velmora/"},
        {"/usr/bin/", "../lib/x86_64-linux-gnu/velmora/", "/usr/lib/x86_64-linux-gnu/velmora/"},
        {"/opt/v/games/bin/", "../../share/velmora", "/opt/v/share/velmora/"},
        {"/usr/bin", "./../share/./velmora", "/usr/share/velmora/"},
        {"/bin/", "../../lib", "/lib/"},  // never above the root
        {"/usr/bin/", "", "/usr/bin/"},
    };
    // Each ".." removes the name before it and "." is dropped. A ".." at the root stays at the
    // root, and every result ends with '/'.
    for (const auto& c : cases) EXPECT_EQ(JoinFolder(c.folder, c.relative), c.joined) << c.folder << " + " << c.relative;
    EXPECT_EQ(PrivateLibraryFolder().back(), '/');
    EXPECT_EQ(ProgramDataFolder().back(), '/');
}

TEST(Clock, LocalTimeHasTheLogStampShape) {
    const std::string t = LocalTimeText();
    // Nineteen characters with '-' at 4, a blank at 10 and ':' at 13, the same shape the log
    // lines' timestamps have.
    ASSERT_EQ(t.size(), 19u);
    EXPECT_EQ(t[4], '-');
    EXPECT_EQ(t[10], ' ');
    EXPECT_EQ(t[13], ':');
    const auto t0 = TickCount();
    EXPECT_GE(TickCount() - t0, 0u);
}

}  // namespace
}  // namespace velmora::platform
