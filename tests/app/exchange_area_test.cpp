#include "app/exchange_area.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <vector>

#include "platform/little_endian.h"
#include "tests/app/instance_env.h"

namespace velmora {
namespace {

using namespace exchange;

std::vector<std::uint8_t> Blank() { return std::vector<std::uint8_t>(kRecordSize, 0); }

TEST(ExchangeAreaRecord, FieldsSitAtTheirOffsets) {
    ExchangeArea area;
    area.mainWindow = 0x11223344;
    area.trackCount = -2;
    area.tracks[0] = 5;
    area.tracks[99] = 0x01020304;
    area.driveLetter = 'E';
    area.fileKind = kDecodeMp3;
    area.folder = "/music/in";
    area.files = {"/a.mp3", "/b.mp3"};
    std::vector<std::uint8_t> bytes = Blank();
    bytes[409] = 0xAB;  // the unused bytes after DriveLetter are not written
    WriteExchangeArea(area, bytes.data());

    EXPECT_EQ(kRecordSize, 26676u);
    EXPECT_EQ(kFileKindOffset, 412u);
    EXPECT_EQ(platform::GetLE32(&bytes[0]), 0x11223344u);
    EXPECT_EQ(platform::GetLE32(&bytes[4]), 0xFFFFFFFEu);
    EXPECT_EQ(platform::GetLE32(&bytes[8]), 5u);
    EXPECT_EQ(platform::GetLE32(&bytes[404]), 0x01020304u);
    EXPECT_EQ(bytes[408], 'E');
    EXPECT_EQ(bytes[409], 0xAB);
    EXPECT_EQ(platform::GetLE32(&bytes[412]), 1u);
    EXPECT_EQ(std::memcmp(&bytes[416], "/music/in", 10), 0);
    EXPECT_EQ(std::memcmp(&bytes[676], "/a.mp3", 7), 0);
    EXPECT_EQ(std::memcmp(&bytes[676 + 260], "/b.mp3", 7), 0);

    const ExchangeArea back = ReadExchangeArea(bytes.data());
    EXPECT_EQ(back.mainWindow, area.mainWindow);
    EXPECT_EQ(back.tracks, area.tracks);
    EXPECT_EQ(back.driveLetter, 'E');
    EXPECT_EQ(back.fileKind, kDecodeMp3);
    EXPECT_EQ(back.folder, area.folder);
    EXPECT_EQ(back.files, area.files);
}

// Another process fills the fields as it likes: text without its zero byte stays within
// its own field, and counts never reach past the hundred entries.
TEST(ExchangeAreaRecord, OutsideBytesAreReadWithinTheirFields) {
    std::vector<std::uint8_t> bytes = Blank();
    std::memset(&bytes[kFolderOffset], 'F', kTextSize);  // no zero byte, Files follows
    for (std::size_t i = 0; i < kMaxEntries; ++i)         // every entry full, no zero anywhere
        std::memset(&bytes[kFilesOffset + i * kTextSize], 'a' + static_cast<int>(i % 26), kTextSize);
    platform::PutLE32(&bytes[kTrackCountOffset], 1000);
    ExchangeArea area = ReadExchangeArea(bytes.data());
    EXPECT_EQ(area.folder, std::string(kTextSize, 'F'));
    ASSERT_EQ(area.files.size(), kMaxEntries);
    EXPECT_EQ(area.files[99], std::string(kTextSize, 'a' + 99 % 26));
    EXPECT_EQ(area.RequestedTracks().size(), kMaxEntries);

    platform::PutLE32(&bytes[kTrackCountOffset], static_cast<std::uint32_t>(-7));
    std::memset(&bytes[kFilesOffset + 2 * kTextSize], 0, kTextSize);  // the third entry is empty
    area = ReadExchangeArea(bytes.data());
    EXPECT_TRUE(area.RequestedTracks().empty());
    EXPECT_EQ(area.files.size(), 2u);
}

TEST(ExchangeAreaRecord, LongTextIsCutSoAZeroEndsIt) {
    ExchangeArea area;
    area.folder = std::string(400, 'x');
    area.files = std::vector<std::string>(150, "/f.wav");
    std::vector<std::uint8_t> bytes = Blank();
    WriteExchangeArea(area, bytes.data());
    EXPECT_EQ(bytes[kFolderOffset + kTextSize - 1], 0);
    EXPECT_EQ(bytes[kFilesOffset], '/');  // the folder did not spill into Files
    const ExchangeArea back = ReadExchangeArea(bytes.data());
    EXPECT_EQ(back.folder, std::string(kTextSize - 1, 'x'));
    EXPECT_EQ(back.files.size(), kMaxEntries);
}

TEST(ExchangeSection, CreatedOnceAndSharedByContents) {
    test::InstanceEnv env;
    ExchangeArea area;
    EXPECT_FALSE(ReadExchangeSection(area));  // missing: nothing read, all zeros
    EXPECT_EQ(area.mainWindow, 0u);

    ASSERT_TRUE(CreateExchangeSection());
    ASSERT_TRUE(UpdateExchangeSection([](std::uint8_t* b) { platform::PutLE32(b, 0x00010007); }));
    // An existing section (an earlier run's, or one the extension made for a waiting
    // request) is reused as it is.
    EXPECT_FALSE(CreateExchangeSection());
    ASSERT_TRUE(ReadExchangeSection(area));
    EXPECT_EQ(area.mainWindow, 0x00010007u);

    const int fd = shm_open(env.areaName().c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    close(fd);
    EXPECT_EQ(st.st_size, static_cast<off_t>(kSectionSize));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A section cut short (its creator died before sizing it) would fault on the first read
// of a mapping past its end; one made by another user would let them forge requests.
TEST(ExchangeSection, ShortOrForeignSectionsAreNotMappedAsTheyAre) {
    test::InstanceEnv env;
    int fd = shm_open(env.areaName().c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 16), 0);
    ExchangeArea area;
    EXPECT_TRUE(ReadExchangeSection(area));
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(st.st_size, static_cast<off_t>(kSectionSize));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    if (getuid() == 0) {  // only root can give the object away
        ASSERT_EQ(fchown(fd, 65534, 65534), 0);
        EXPECT_FALSE(ReadExchangeSection(area));
        EXPECT_FALSE(UpdateExchangeSection([](std::uint8_t*) {}));
    }
    close(fd);
}

// The shared-memory name space is open to every user: someone may take the area's name
// before the program first runs, as an object of theirs, a FIFO or a link. The program and
// the extension then meet in a file of the private runtime folder, and nothing hangs.
TEST(ExchangeSection, ANameTakenByAnotherUserMovesTheAreaToTheRuntimeFolder) {
    const std::string shm = "/dev/shm";
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        test::InstanceEnv env;
        const std::string taken = shm + env.areaName();
        if (kind == 0) {
            if (getuid() != 0) continue;  // only root can make an object of another user
            test::WriteFile(taken, std::string(kSectionSize, '\0'));
            ASSERT_EQ(chown(taken.c_str(), 65534, 65534), 0);
        }
        if (kind == 1) {
            ASSERT_EQ(mkfifo(taken.c_str(), 0666), 0);
        }
        if (kind == 2) {
            ASSERT_EQ(symlink(env.home().path("elsewhere").c_str(), taken.c_str()), 0);
        }

        const std::string file = env.home().path("runtime/Corvane Data Exchange Area").string();
        EXPECT_EQ(ExchangeAreaName(), file);
        EXPECT_TRUE(CreateExchangeSection());
        ASSERT_TRUE(UpdateExchangeSection([](std::uint8_t* b) { platform::PutLE32(b, 0x00010007); }));
        ExchangeArea area;
        ASSERT_TRUE(ReadExchangeSection(area));
        EXPECT_EQ(area.mainWindow, 0x00010007u);
        struct stat st {};
        ASSERT_EQ(lstat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_size, static_cast<off_t>(kSectionSize));
        unlink(taken.c_str());
    }
}

// Requests must not outlive the program they were for: the start clears what an earlier
// run left (a request that waited while the window was busy, the drop folder of an extract
// request, a stale window handle) unless it carries the stamp the extension gave this very
// start; the end clears everything.
TEST(ExchangeSection, LeftRequestsAreClearedUnlessStampedForThisStart) {
    test::InstanceEnv env;
    ASSERT_TRUE(CreateExchangeSection());
    ExchangeArea left;
    left.mainWindow = 0x00010001;
    left.fileKind = kDecodeMp3;
    left.folder = "/old/drop";
    left.files = {"/x/1.mp3"};
    const std::string stamp = NewLaunchStamp();
    EXPECT_EQ(stamp.size(), kLaunchStampSize);
    EXPECT_NE(NewLaunchStamp(), stamp);
    auto leave = [&](const std::string& withStamp) {
        ASSERT_TRUE(CreateAndUpdateExchangeSection([&](std::uint8_t* b) {
            WriteExchangeArea(left, b);
            WriteLaunchStamp(b, withStamp);
        }));
    };

    for (const std::string& startedWith : {std::string(), NewLaunchStamp()}) {
        leave(stamp);
        EXPECT_FALSE(KeepOnlyLaunchedRequest(startedWith));
        ExchangeArea area;
        ASSERT_TRUE(ReadExchangeSection(area));
        EXPECT_EQ(area.mainWindow, 0u);
        EXPECT_TRUE(area.folder.empty());
        EXPECT_TRUE(area.files.empty());
    }

    leave(stamp);
    EXPECT_TRUE(KeepOnlyLaunchedRequest(stamp));
    ExchangeArea area;
    ASSERT_TRUE(ReadExchangeSection(area));
    EXPECT_EQ(area.files, left.files);
    EXPECT_EQ(area.folder, left.folder);
    EXPECT_FALSE(KeepOnlyLaunchedRequest(stamp)) << "a stamp is used once";

    leave(stamp);
    EXPECT_TRUE(ClearExchangeArea());
    EXPECT_FALSE(ConsumeLaunchStamp(stamp));
    ASSERT_TRUE(ReadExchangeSection(area));
    EXPECT_EQ(area.mainWindow, 0u);
    EXPECT_TRUE(area.files.empty());
}

}  // namespace
}  // namespace velmora
