// The program against the real driver: virtual drives of every type, made with the
// driver's own command in a private drives folder, read through libcorvane.so.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/settings.h"
#include "cdrom/cd_device.h"
#include "cdrom/command_sets.h"
#include "cdrom/disc_toc.h"
#include "platform/corvane_client.h"
#include "platform/device_notices.h"
#include "platform/files.h"
#include "tests/support/temp_home.h"
#include "tests/support/virtual_drive.h"

namespace velmora {
namespace {

using cdrom::DriveType;

// 150 frames are 2 s and 225 are 3 s at 75 frames a second. The cue sheet starts track 2 at
// 00:02:00, which is frame 150.
constexpr std::uint32_t kTrack1Frames = 150;
constexpr std::uint32_t kTrack2Frames = 225;
constexpr std::uint32_t kDiscFrames = kTrack1Frames + kTrack2Frames;

using test::BinDir;
// Runs the driver's drive command with these arguments and returns its exit status, where 0 means
// success.
int Drive(const std::string& arguments) { return test::CorvaneDrive(arguments); }

// A two-track audio disc: every byte tells its own position, so misplaced frames show.
std::string DiscBytes() {
    std::string bytes(kDiscFrames * cdrom::kFrameBytes, '\0');
    // The term i / 2352 adds the frame index, so the same offset in two different frames holds
    // different bytes, and a read from the wrong frame fails the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 2352) & 0xFF);
    return bytes;
}

// Read families: drives of one family answer each other's command sets; the D4h drive
// that needs 2352-byte blocks refuses the set that sends no MODE SELECT.
int Family(int type) {
    // The command-set index is mapped through the same table as the drive type: set s works on
    // drive d when both fall in the same family. For example, sets 4, 9 and 10 all read from type
    // 4.
    switch (type) {
    case 0: case 1: return 0;
    case 2: case 6: return 1;
    case 4: case 9: case 10: return 3;
    default: return 2;
    }
}
bool Accepts(int driveType, int commandSet) {
    // Type 6 shares family 1 with set 2, but it refuses set 2 all the same.
    if (driveType == 6 && commandSet == 2) return false;
    return Family(driveType) == Family(commandSet);
}

class CdromDriverIntegration : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests need the driver's command beside the test binary and a library that loads.
        ASSERT_TRUE(std::filesystem::exists(BinDir() + "/corvane-drive")) << BinDir();
        ASSERT_TRUE(platform::CorvaneClient::Shared().Loaded()) << "libcorvane.so beside the tests";
        drives_ = home_.path("drives");
        std::filesystem::create_directories(drives_);
        setenv("CORVANE_DRIVES", drives_.c_str(), 1);
        disc_ = DiscBytes();
        test::WriteFile(home_.path("disc/disc.bin"), disc_);
        test::WriteFile(home_.path("disc/disc.cue"),
                        "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                        "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n");
        // RetryTimes 1 sends a refused command once. DeviceType 0 is a start value, and the first
        // test replaces it for every read.
        Settings().RetryTimes = 1;
        Settings().DeviceType = 0;
    }
    // Without insert the drive exists but is empty, so READ TOC fails and inserting a disc later
    // raises an arrival notice.
    void AddDrive(char letter, const std::string& options, bool insert = true) {
        ASSERT_EQ(Drive(std::string("add ") + letter + " " + options), 0);
        if (insert) {
            ASSERT_EQ(Drive(std::string("insert ") + letter + " " + home_.path("disc/disc.cue").string()), 0);
        }
    }

    test::TempHome home_;
    std::filesystem::path drives_;
    std::string disc_;
};

TEST_F(CdromDriverIntegration, EachDriveTypeReadsWithItsOwnCommandSetAndRefusesTheOthers) {
    // Eight drives at a time: types 0..7, then 8..12.
    for (int firstType : {0, 8}) {
        // Clearing the folder drops the previous batch, so each batch enumerates only its own
        // drives, lettered from D.
        std::filesystem::remove_all(drives_);
        std::filesystem::create_directories(drives_);
        const int lastType = firstType == 0 ? 7 : 12;
        for (int t = firstType; t <= lastType; ++t)
            AddDrive(static_cast<char>('D' + t - firstType), "--type " + std::to_string(t) + " --vendor TYPE" +
                                                                 std::to_string(t));
        cdrom::CdDevice device;
        device.EnumerateDrives();
        ASSERT_EQ(device.accessPath(), cdrom::AccessPath::CorvaneDriver);
        ASSERT_EQ(device.DriveCount(), lastType - firstType + 1);
        ASSERT_TRUE(device.OpenCdDevice());

        std::vector<std::uint8_t> buffer(26 * cdrom::kFrameBytes);
        const std::uint32_t lba = 100;
        for (int d = firstType; d <= lastType; ++d) {
            ASSERT_TRUE(device.SelectDrive(d - firstType));
            // The label is the letter, a colon, two spaces and the vendor padded to 8 characters:
            // "TYPE0" takes 3 spaces and "TYPE10" takes 2, which makes 12 characters.
            EXPECT_EQ(device.DriveLabel().substr(0, 12), std::string(1, char('D' + d - firstType)) + ":  TYPE" +
                                                             std::to_string(d) + std::string(d < 10 ? 3 : 2, ' '));
            for (int s = 0; s < cdrom::kDriveTypeCount; ++s) {
                device.SetDriveType(static_cast<DriveType>(s));
                // The 0x5A fill shows whether a read that is refused leaves the buffer untouched.
                std::fill(buffer.begin(), buffer.end(), 0x5A);
                const bool read = device.ReadAudio({lba, 26, static_cast<std::uint32_t>(buffer.size()), buffer.data()});
                EXPECT_EQ(read, Accepts(d, s)) << "drive type " << d << ", command set " << s;
                if (read) {
                    EXPECT_EQ(0, std::memcmp(buffer.data(), disc_.data() + lba * cdrom::kFrameBytes, buffer.size()))
                        << "drive type " << d << ", command set " << s;
                } else {
                    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0x5A), static_cast<long>(buffer.size()))
                        << "a refused read leaves the buffer alone";
                }
            }
        }
    }
}

TEST_F(CdromDriverIntegration, TocAndIdentitiesThroughTheDriver) {
    AddDrive('E', "--type 3 --vendor ACME --product \"Drive 52X\"");
    AddDrive('F', "--type 0", false);  // no disc
    cdrom::CdDevice device;
    device.EnumerateDrives();
    ASSERT_TRUE(device.OpenCdDevice());
    // The vendor is padded to 8 characters and the product to 16.
    EXPECT_EQ(device.DriveLabel(), "E:  ACME    Drive 52X       ");

    cdrom::DiscToc toc;
    DiscInfo info;
    MemoryTrackList list;
    auto loader = [](std::uint32_t, const std::vector<int>&, DiscInfo&) { return true; };
    ASSERT_TRUE(cdrom::RefreshDisc(device, toc, info, list, loader));
    ASSERT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.Row(0).length, "00:02");
    EXPECT_EQ(list.Row(1).length, "00:03");
    EXPECT_EQ(toc.tracks[1].start, kTrack1Frames);
    EXPECT_EQ(toc.tracks[1].end, kDiscFrames);
    // Track lengths of 2 s and 3 s give the digit sum 5, the disc lasts 375 / 75 = 5 s, and there
    // are 2 tracks.
    EXPECT_EQ(toc.discId, (5u << 24) | (5u << 8) | 2u);
    EXPECT_FALSE(cdrom::QueryVolumeId(toc).empty());

    // The empty drive answers READ TOC with CHECK CONDITION: no disc.
    ASSERT_TRUE(device.SelectDrive(1));
    EXPECT_FALSE(cdrom::RefreshDisc(device, toc, info, list, loader));
    EXPECT_EQ(list.RowCount(), 0);
}

TEST_F(CdromDriverIntegration, DeliveryFailuresAreRetriedAndUnreadableFramesFail) {
    AddDrive('D', "--type 0 --fail-first 3 --bad 200-210 --vendor FLAKY");
    // RetryTimes 5 leaves room for the three requests the driver fails to deliver before it
    // answers.
    Settings().RetryTimes = 5;
    cdrom::CdDevice device;
    device.EnumerateDrives();
    ASSERT_TRUE(device.OpenCdDevice());
    // Three undelivered INQUIRY requests, then the fourth attempt answers.
    EXPECT_STREQ(device.Identity(0).vendor, "FLAKY   ");

    std::vector<std::uint8_t> buffer(10 * cdrom::kFrameBytes, 0x5A);
    // Ten frames from 195 reach the bad range 200-210, so the read fails and the buffer keeps its
    // fill.
    EXPECT_FALSE(device.ReadAudio({195, 10, static_cast<std::uint32_t>(buffer.size()), buffer.data()}));
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0x5A), static_cast<long>(buffer.size()));
    // Frames 211 to 220 lie past the bad range and read back exactly as the disc's bytes.
    EXPECT_TRUE(device.ReadAudio({211, 10, static_cast<std::uint32_t>(buffer.size()), buffer.data()}));
    EXPECT_EQ(0, std::memcmp(buffer.data(), disc_.data() + 211 * cdrom::kFrameBytes, buffer.size()));
}

class Notices : public platform::DeviceChangeHandler {
public:
    void OnMediaArrival(char letter) override { Add(std::string("+") + letter); }
    void OnMediaRemoval(char letter) override { Add(std::string("-") + letter); }
    bool WaitFor(const std::string& expected) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Waits up to 10 s for the whole sequence to match, so events that arrive out of order or
        // twice fail the test.
        return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return events_ == expected; });
    }
    std::string events_;

private:
    void Add(const std::string& e) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_ += e;
        cv_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable cv_;
};

TEST_F(CdromDriverIntegration, MediaNoticesOfVirtualDrivesReachTheHandler) {
    // G is added empty so that the insert below counts as media arrival.
    AddDrive('G', "--type 0", false);
    Notices handler;
    platform::DeviceNoticeWatcher watcher(handler, {false, &platform::CorvaneClient::Shared(), true});
    ASSERT_TRUE(watcher.SubscribedToDriver());
    ASSERT_EQ(Drive("insert G " + home_.path("disc/disc.cue").string()), 0);
    EXPECT_TRUE(handler.WaitFor("+G"));
    ASSERT_EQ(Drive("eject G"), 0);
    EXPECT_TRUE(handler.WaitFor("+G-G")) << handler.events_;
}

}  // namespace
}  // namespace velmora
