#include "platform/file_handle.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

#include "platform/atomic_file.h"
#include "tests/support/temp_home.h"

namespace velmora::platform {
namespace {

class FileHandleTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(folder_); }
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    void MakeFifo(const std::string& name) const { ASSERT_EQ(::mkfifo(Path(name).c_str(), 0600), 0); }
    std::size_t EntriesInRoot() const {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder_)) ++n;
        return n;
    }
    test::TempHome home_;
    std::filesystem::path folder_ = home_.path("files");
};

// A FIFO without a writer blocks an ordinary open for reading for ever; the reader of an
// outside file must refuse it (and folders and devices) without waiting.
TEST_F(FileHandleTest, OnlyRegularFilesAreOpenedForReading) {
    test::WriteFile(Path("data.ini"), "[S]\nk=v\n");
    MakeFifo("pipe.ini");
    std::filesystem::create_directory(Path("folder.ini"));
    struct Case { std::string path; int error; };
    const Case cases[] = {
        {Path("pipe.ini"), ENOTSUP},
        {Path("folder.ini"), ENOTSUP},
        {"/dev/null", ENOTSUP},
        {Path("missing.ini"), ENOENT},
    };
    for (const Case& c : cases) {
        File file;
        EXPECT_FALSE(file.OpenRegularForReading(c.path)) << c.path;
        EXPECT_EQ(file.LastError(), c.error) << c.path;
        EXPECT_FALSE(file.IsOpen());
        // The same for a file to be changed in place (a folder gives EISDIR here).
        EXPECT_FALSE(file.OpenRegularForUpdate(c.path)) << c.path;
        EXPECT_FALSE(file.IsOpen());
    }
    File file;
    ASSERT_TRUE(file.OpenRegularForUpdate(Path("data.ini")));
    EXPECT_TRUE(file.WriteAt(0, "[T]", 3));
    ASSERT_TRUE(file.OpenRegularForReading(Path("data.ini")));
    std::string text;
    EXPECT_TRUE(file.ReadToEnd(text, 1024));
    EXPECT_EQ(text, "[T]\nk=v\n");
    ASSERT_TRUE(file.Seek(0));
    EXPECT_FALSE(file.ReadToEnd(text, 4));  // larger than the caller accepts
    EXPECT_EQ(file.LastError(), EFBIG);
}

// Ripped audio between extraction and encoding: readable by this process only, and gone
// with its descriptor, so neither another user nor a killed program finds it in the folder.
TEST_F(FileHandleTest, NamelessFilesAreOwnerOnlyAndLeaveNothingBehind) {
    File file;
    ASSERT_TRUE(file.CreateNameless(folder_.string(), "PW"));
    EXPECT_EQ(file.Path(), Path("PWXXXXXX"));
    EXPECT_EQ(EntriesInRoot(), 0u);
    struct stat st {};
    ASSERT_EQ(::fstat(file.Descriptor(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(file.Write("RIFF", 4));
    char back[4] = {};
    EXPECT_EQ(file.ReadAt(0, back, 4), 4u);
    EXPECT_EQ(std::string(back, 4), "RIFF");
    // A library that takes a path reaches the same file through the descriptor's path.
    File again;
    ASSERT_TRUE(again.OpenRegularForReading(file.DescriptorPath()));
    EXPECT_EQ(again.Size(), 4u);
    file.Close();
    EXPECT_EQ(EntriesInRoot(), 0u);
    EXPECT_FALSE(file.CreateNameless(Path("missing"), "PW"));
}

TEST_F(FileHandleTest, AtomicReplacementWritesKeepsOrForcesTheMode) {
    const std::string path = Path("store");
    ASSERT_TRUE(ReplaceFileAtomically(path, "one", ReplaceOptions{0640, false}));
    EXPECT_EQ(test::ReadFile(path), "one");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    ::chmod(path.c_str(), 0604);
    ASSERT_TRUE(ReplaceFileAtomically(path, "two", ReplaceOptions{0600, false}));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);  // an existing file keeps its mode
    ASSERT_TRUE(ReplaceFileAtomically(path, "three", ReplaceOptions{0600, true}));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(test::ReadFile(path), "three");
    EXPECT_EQ(EntriesInRoot(), 1u);  // no temporary left behind
}

// Renaming over a FIFO would quietly turn it into a file; over a folder it cannot work.
TEST_F(FileHandleTest, AtomicReplacementRefusesWhatIsNotARegularFile) {
    MakeFifo("pipe");
    std::filesystem::create_directory(Path("folder"));
    for (const char* name : {"pipe", "folder", "missing-folder/file"}) {
        int error = 0;
        EXPECT_FALSE(ReplaceFileAtomically(Path(name), "data", {}, &error)) << name;
        EXPECT_NE(error, 0) << name;
    }
    struct stat st {};
    ASSERT_EQ(::stat(Path("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(EntriesInRoot(), 2u);  // pipe and folder: no temporary left behind
}

}  // namespace
}  // namespace velmora::platform
