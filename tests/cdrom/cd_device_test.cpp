// Drive discovery, opening, selection and labels on both access paths.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <scsi/sg.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/settings.h"
#include "cdrom/cd_device.h"
#include "platform/corvane_client.h"
#include "platform/scsi_transport.h"
#include "platform/system_info.h"
#include "tests/cdrom/fake_corvane.h"
#include "tests/cdrom/test_util.h"
#include "tests/support/temp_home.h"

namespace velmora {
namespace {

using cdrom::DriveType;

class CdromDriverPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A RetryTimes of 1 sends each request once, so the fake's call counts below equal the
        // number of operations; both settings are reset here because tests in this file change
        // them.
        Settings().RetryTimes = 1;
        Settings().DeviceType = 0;
        drives_ = home_.path("drives");
        // The driver path lists one drive per folder under this per-test directory; the last
        // argument 1 overwrites a value left by an earlier test.
        setenv("CORVANE_DRIVES", drives_.c_str(), 1);
        device.SetCorvaneClient(&client);
        // E answers INQUIRY as an ACME drive; every other drive rejects it.
        fake.respond = [](const test::FakeCorvaneCall& call, std::uint8_t* record, std::uint8_t* buffer) {
            // Status 0x02 means failure and is the default; only the branches below clear it to 0.
            record[3] = 0x02;
            // Byte 48 of the driver record is where the CDB starts, so this tests for INQUIRY.
            // outSize carries the drive number, letter minus 'A', so 4 picks E.
            if (call.record[48] == 0x12 && call.outSize == 4) {
                const auto answer = test::InquiryAnswer("ACME", "Drive 52X", "1.0");
                std::memcpy(buffer, answer.data(), answer.size());
                record[3] = 0;
            } else if (call.record[48] != 0x12) {
                record[3] = 0;
            }
            // Returning true means the request was delivered; a false return gives the "Request
            // not delivered" failure tested at the end of this file.
            return true;
        };
    }
    void AddDrives(const std::string& letters) {
        // Each letter becomes one folder, the form EnumerateDrives finds on the driver path.
        for (char l : letters) std::filesystem::create_directories(drives_ / std::string(1, l));
    }

    test::TempHome home_;
    std::filesystem::path drives_;
    test::FakeCorvane fake;
    // Declared after `fake` so it is built from the fake's API once the fake exists; members are
    // constructed in declaration order.
    platform::CorvaneClient client{fake.Api()};
    cdrom::CdDevice device;
};

TEST_F(CdromDriverPathTest, NineDrivesListEightInLetterOrder) {
    // Nine folders are created in reverse order: the list comes back sorted, capped at eight, and
    // L is left out.
    AddDrives("LKJIHGFED");
    device.EnumerateDrives();
    EXPECT_EQ(device.accessPath(), cdrom::AccessPath::CorvaneDriver);
    ASSERT_EQ(device.DriveCount(), 8);
    std::string letters;
    for (int i = 0; i < 8; ++i) letters += device.DriveLetter(i);
    EXPECT_EQ(letters, "DEFGHIJK");
}

TEST_F(CdromDriverPathTest, OpenIdentifiesEveryDriveThroughTheOneHandle) {
    AddDrives("DEF");
    device.EnumerateDrives();
    device.SetCurrentDrive(1);
    ASSERT_TRUE(device.OpenCdDevice());
    // Three drives share the single driver handle, opened once.
    EXPECT_EQ(fake.opened, 1);
    // One INQUIRY per drive, numbered by letter minus 'A', with no output buffer.
    ASSERT_EQ(fake.calls.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(fake.calls[i].code, 1u);
        EXPECT_EQ(fake.calls[i].inSize, 64u);
        // The drive number rises with the letter: D gives 3, E 4, F 5.
        EXPECT_EQ(fake.calls[i].outSize, 3u + i);
        EXPECT_EQ(fake.calls[i].out, nullptr);
    }
    EXPECT_EQ(device.CurrentDriveLetter(), 'E');
    // Label layout: letter, colon, two spaces, vendor padded to 8 and product padded to 16; "ACME"
    // takes 4 pad spaces and "Drive 52X" takes 7.
    EXPECT_EQ(device.DriveLabel(), "E:  ACME    Drive 52X       ");
    // A failed inquiry still lists and labels the drive.
    EXPECT_EQ(device.DriveLabelOf(0), "D:  ");
    EXPECT_EQ(device.DriveLabelOf(2), "F:  ");

    // Later requests go to the current drive; SelectDrive keeps the one handle.
    std::uint8_t toc[804];
    fake.calls.clear();
    EXPECT_TRUE(device.SelectDrive(2));
    EXPECT_TRUE(device.ReadToc(toc));
    // outSize 5 shows the TOC request went to F after the selection.
    EXPECT_EQ(fake.calls.back().outSize, 5u);
    EXPECT_EQ(fake.opened, 1);
    EXPECT_EQ(device.DriveLabel(), "F:  ");
}

TEST_F(CdromDriverPathTest, DriverThatCannotBeOpenedFailsTheOpen) {
    AddDrives("D");
    // The single driver open fails, so there is no handle for any request.
    fake.openSucceeds = false;
    device.EnumerateDrives();
    EXPECT_FALSE(device.OpenCdDevice());
    EXPECT_FALSE(device.IsOpen());
    std::uint8_t toc[804];
    EXPECT_FALSE(device.ReadToc(toc));
}

TEST_F(CdromDriverPathTest, StoredDeviceTypeOutsideTheTableIsAtapi) {
    AddDrives("D");
    device.EnumerateDrives();
    // Out-of-range values 13 and -1 both fall back to Atapi, while 10 and 12 map to their table
    // entries; each pass opens again so the new setting is read.
    for (auto [stored, expected] : {std::pair{13, DriveType::Atapi}, std::pair{-1, DriveType::Atapi},
                                    std::pair{10, DriveType::ScsiToshiba2}, std::pair{12, DriveType::ScsiNakamichi}}) {
        Settings().DeviceType = stored;
        ASSERT_TRUE(device.OpenCdDevice());
        EXPECT_EQ(device.driveType(), expected) << stored;
    }
}

TEST_F(CdromDriverPathTest, SetDriveTypeAndSelectDriveRearmTheModeChange) {
    AddDrives("DE");
    Settings().DeviceType = static_cast<int>(DriveType::ScsiPhilips);
    device.EnumerateDrives();
    ASSERT_TRUE(device.OpenCdDevice());
    std::vector<std::uint8_t> frames(2352);
    const cdrom::ReadRequest read{0, 1, 2352, frames.data()};
    fake.calls.clear();
    ASSERT_TRUE(device.ReadAudio(read));
    ASSERT_TRUE(device.ReadAudio(read));
    // The Philips type sends MODE SELECT (0x15) before its first READ (0x28) only; the second read
    // skips it.
    EXPECT_EQ(fake.Opcodes(), test::Hex("15 28 28"));

    fake.calls.clear();
    device.SetDriveType(DriveType::ScsiPhilips);  // the same type again still re-arms
    ASSERT_TRUE(device.ReadAudio(read));
    EXPECT_EQ(fake.Opcodes(), test::Hex("15 28"));

    fake.calls.clear();
    ASSERT_TRUE(device.SelectDrive(1));
    ASSERT_TRUE(device.ReadAudio(read));
    // Changing the drive makes the next read send the mode change again.
    EXPECT_EQ(fake.Opcodes(), test::Hex("15 28"));
    // outSize 4 is drive E, index 1, now current.
    EXPECT_EQ(fake.calls.back().outSize, 4u);
}

// --- Pass-through path, through the open and SG_IO seams -------------------------------

std::string g_readOnlyNode;

int OpenNode(const char* path, int flags) {
    // O_ACCMODE isolates the access mode, so any write access to the read-only node is refused
    // while plain read opens pass.
    if (std::string(path) == g_readOnlyNode && (flags & O_ACCMODE) != O_RDONLY) return -1;
    if (!std::filesystem::exists(path)) return -1;
    // Each existing node gets a real descriptor on /dev/null, which the device can close like any
    // other.
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// Replaces the SG_IO ioctl. Only INQUIRY (0x12) gets data, copied into the transfer buffer, and
// every command reports status 0.
int AnswerInquiry(int, unsigned long, void* arg) {
    auto* hdr = static_cast<sg_io_hdr_t*>(arg);
    if (hdr->cmdp[0] == 0x12) {
        const auto answer = test::InquiryAnswer("VENDOR", "PRODUCT", "0001");
        std::memcpy(hdr->dxferp, answer.data(), answer.size());
    }
    hdr->status = 0;
    return 0;
}

class CdromPassThroughPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings().RetryTimes = 1;
        Settings().DeviceType = 0;
        // The driver folder is never created, so the driver path lists nothing and enumeration
        // falls to the device nodes.
        setenv("CORVANE_DRIVES", home_.path("no-driver").c_str(), 1);
        nodes_ = home_.path("dev");
        // Two empty node files are enough, because OpenNode only checks that a path exists.
        for (const char* n : {"sr0", "sr1"}) test::WriteFile(nodes_ / n, "");
        platform::SetDeviceNodeFolder(nodes_.string());
        platform::SetDeviceOpenFunction(OpenNode);
        platform::SetScsiIoctlFunction(AnswerInquiry);
        // sr1 accepts read-only opens only.
        g_readOnlyNode = (nodes_ / "sr1").string();
    }
    void TearDown() override {
        // The seams are reset so that later tests use the real open and ioctl.
        platform::SetDeviceNodeFolder("");
        platform::SetDeviceOpenFunction(nullptr);
        platform::SetScsiIoctlFunction(nullptr);
    }
    test::TempHome home_;
    std::filesystem::path nodes_;
    cdrom::CdDevice device;
};

TEST_F(CdromPassThroughPathTest, NodesBecomeLettersFromD) {
    device.EnumerateDrives();
    EXPECT_EQ(device.accessPath(), cdrom::AccessPath::PassThrough);
    ASSERT_EQ(device.DriveCount(), 2);
    EXPECT_EQ(device.DriveLetter(0), 'D');
    EXPECT_EQ(device.DriveLetter(1), 'E');
    // The path of a pass-through drive is its node file under the folder set in SetUp.
    EXPECT_EQ(device.DevicePath(1), (nodes_ / "sr1").string());
}

TEST_F(CdromPassThroughPathTest, ReadOnlyDriveIsIdentifiedAndOpensAtStartButCannotBeSelected) {
    device.EnumerateDrives();
    device.SetCurrentDrive(1);
    ASSERT_TRUE(device.OpenCdDevice());
    // sr1 is identified even though it accepts read-only opens only.
    EXPECT_EQ(device.DriveLabel(), "E:  VENDOR  PRODUCT         ");
    EXPECT_EQ(device.DriveLabelOf(0), "D:  VENDOR  PRODUCT         ");

    ASSERT_TRUE(device.SelectDrive(0));
    // Selecting E fails because OpenNode refuses anything but a read-only open of sr1. The earlier
    // drive stays selected and open.
    EXPECT_FALSE(device.SelectDrive(1));
    EXPECT_EQ(device.SelectedIndex(), 0);
    EXPECT_EQ(device.CurrentDriveLetter(), 'D');
    EXPECT_TRUE(device.IsOpen());
}

TEST_F(CdromPassThroughPathTest, UnopenableSelectedDriveFailsTheOpen) {
    g_readOnlyNode.clear();
    device.EnumerateDrives();
    std::filesystem::remove(nodes_ / "sr0");  // gone between listing and opening
    EXPECT_FALSE(device.OpenCdDevice());
    // The drive keeps its listing and bare label even though it could not be identified.
    EXPECT_EQ(device.DriveLabelOf(0), "D:  ");
}

// --- Real and virtual drives together ---------------------------------------------------

TEST(CdromDriveLetters, VirtualDrivesKeepTheirLettersAndRealDrivesTakeTheNextFree) {
    struct Case {
        std::string virtualLetters;
        std::vector<int> nodes;
        std::string listed;  // letter, then v (virtual) or the node number
    };
    // Virtual drives keep their letters; each node takes the lowest free letter from D in node
    // order, and the list is sorted by letter. Example: virtual E with nodes 0 and 1 gives sr0 D,
    // then E taken, so sr1 F.
    const Case table[] = {
        {"", {0, 1}, "D0 E1"},
        {"E", {1}, "Ev F1"},
        {"E", {0, 1}, "D0 Ev F1"},
        {"EF", {1, 2}, "Ev Fv G1 H2"},
        {"D", {0}, "Dv E0"},
        {"Z", {22}, "Zv"},                                 // no letter left for sr22
        {"DEFGHIJ", {0, 1, 2}, "Dv Ev Fv Gv Hv Iv Jv K0"},  // eight at most, in letter order
        {"K", {0}, "D0 Kv"},
    };
    for (const Case& c : table) {
        std::string listed;
        // Builds a string such as "D0 Ev F1" so each case is checked by one comparison.
        for (const platform::CdromDrive& d : platform::AssignDriveLetters(c.virtualLetters, c.nodes)) {
            if (!listed.empty()) listed += ' ';
            listed += d.letter;
            listed += d.isVirtual ? std::string("v") : std::to_string(d.node);
        }
        EXPECT_EQ(listed, c.listed) << c.virtualLetters;
    }
}

class CdromMixedDrivesTest : public CdromDriverPathTest {
protected:
    void SetUp() override {
        // The base SetUp runs first for settings, the driver folder and the client; the node seams
        // are added on top.
        CdromDriverPathTest::SetUp();
        nodes_ = home_.path("dev");
        for (const char* n : {"sr0", "sr1"}) test::WriteFile(nodes_ / n, "");
        platform::SetDeviceNodeFolder(nodes_.string());
        platform::SetDeviceOpenFunction(OpenNode);
        // Counts SG_IO calls so the tests can tell which transport served a request.
        platform::SetScsiIoctlFunction(CountedInquiry);
        // Cleared so both nodes can also be opened for writing.
        g_readOnlyNode.clear();
        g_sgIoCalls = 0;
    }
    void TearDown() override {
        platform::SetDeviceNodeFolder("");
        platform::SetDeviceOpenFunction(nullptr);
        platform::SetScsiIoctlFunction(nullptr);
    }
    static int CountedInquiry(int fd, unsigned long request, void* arg) {
        ++g_sgIoCalls;
        return AnswerInquiry(fd, request, arg);
    }
    // Static because CountedInquiry is passed as a plain function pointer and cannot reach an
    // instance.
    static inline int g_sgIoCalls = 0;
    std::filesystem::path nodes_;
};

TEST_F(CdromMixedDrivesTest, ListHoldsBothKindsEachOpenedWithItsOwnTransport) {
    AddDrives("E");  // a virtual E pushes sr1 from E to F
    device.EnumerateDrives();
    ASSERT_EQ(device.DriveCount(), 3);
    const std::pair<char, cdrom::AccessPath> expected[] = {{'D', cdrom::AccessPath::PassThrough},
                                                           {'E', cdrom::AccessPath::CorvaneDriver},
                                                           {'F', cdrom::AccessPath::PassThrough}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(device.DriveLetter(i), expected[i].first);
        EXPECT_EQ(device.AccessPathOf(i), expected[i].second);
    }
    // A virtual drive's path is its driver folder; a real drive's path is its node.
    EXPECT_EQ(device.DevicePath(1), (drives_ / "E").string());
    EXPECT_EQ(device.DevicePath(2), (nodes_ / "sr1").string());
    // Media notices of a real drive name the letter it is listed under.
    EXPECT_EQ(platform::LetterOfRealDrive(0), 'D');
    EXPECT_EQ(platform::LetterOfRealDrive(1), 'F');
    // Only two nodes exist, so there is no third real drive and the result is 0.
    EXPECT_EQ(platform::LetterOfRealDrive(2), 0);

    // Identification: the real drives by SG_IO, the virtual one by the driver record.
    device.SetCurrentDrive(1);
    ASSERT_TRUE(device.OpenCdDevice());
    EXPECT_EQ(device.DriveLabelOf(0), "D:  VENDOR  PRODUCT         ");
    EXPECT_EQ(device.DriveLabel(), "E:  ACME    Drive 52X       ");
    EXPECT_EQ(device.DriveLabelOf(2), "F:  VENDOR  PRODUCT         ");
    // The access path follows the current drive, here the virtual E.
    EXPECT_EQ(device.accessPath(), cdrom::AccessPath::CorvaneDriver);

    // Requests follow the selected drive's transport; the TOC buffer is cleared first only
    // on the pass-through path, and the driver leaves it as it was.
    std::uint8_t toc[804];
    std::memset(toc, 0xAA, sizeof toc);
    fake.calls.clear();
    g_sgIoCalls = 0;
    ASSERT_TRUE(device.ReadToc(toc));
    EXPECT_EQ(fake.calls.size(), 1u);
    // outSize 4 is drive E on the driver.
    EXPECT_EQ(fake.calls[0].outSize, 4u);
    EXPECT_EQ(g_sgIoCalls, 0);
    EXPECT_EQ(toc[0], 0xAA);

    ASSERT_TRUE(device.SelectDrive(2));
    EXPECT_EQ(device.accessPath(), cdrom::AccessPath::PassThrough);
    std::memset(toc, 0xAA, sizeof toc);
    fake.calls.clear();
    ASSERT_TRUE(device.ReadToc(toc));
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(g_sgIoCalls, 1);
    // The pass-through TOC routine zeroed the buffer before its single SG_IO call.
    EXPECT_EQ(toc[0], 0x00);

    // Back to the virtual drive: the one driver handle is still the one opened at start.
    ASSERT_TRUE(device.SelectDrive(1));
    ASSERT_TRUE(device.ReadToc(toc));
    EXPECT_EQ(fake.calls.back().outSize, 4u);
    EXPECT_EQ(fake.opened, 1);
}

TEST_F(CdromMixedDrivesTest, RealDrivesStayUsableWhenTheDriverCannotBeOpened) {
    AddDrives("D");  // sr0 moves to E, sr1 to F
    fake.openSucceeds = false;
    device.EnumerateDrives();
    ASSERT_EQ(device.DriveCount(), 3);
    EXPECT_EQ(device.DevicePath(1), (nodes_ / "sr0").string());
    device.SetCurrentDrive(1);
    ASSERT_TRUE(device.OpenCdDevice());
    EXPECT_EQ(device.DriveLabelOf(0), "D:  ");  // not identified
    EXPECT_EQ(device.DriveLabel(), "E:  VENDOR  PRODUCT         ");
    // The virtual drive cannot be chosen; the real one stays current.
    EXPECT_FALSE(device.SelectDrive(0));
    EXPECT_EQ(device.CurrentDriveLetter(), 'E');
    EXPECT_TRUE(device.IsOpen());
}

TEST_F(CdromMixedDrivesTest, RejectedRequestLeavesItsReasonOnTheDevice) {
    AddDrives("E");
    device.EnumerateDrives();
    device.SetCurrentDrive(1);
    ASSERT_TRUE(device.OpenCdDevice());
    // The virtual drive ends the read with CHECK CONDITION, MEDIUM ERROR 11h.
    fake.respond = [](const test::FakeCorvaneCall&, std::uint8_t* record, std::uint8_t*) {
        // Status 0x02 marks CHECK CONDITION; the sense data starts at byte 32, so the sense key 03
        // sits at 32+2 and the code 11h at 32+12, and they come out as "03/11/00".
        record[3] = 0x02;
        record[32] = 0x70;
        record[34] = 0x03;
        record[44] = 0x11;
        return true;
    };
    std::vector<std::uint8_t> frames(2352);
    EXPECT_FALSE(device.ReadAudio({0, 1, 2352, frames.data()}));
    EXPECT_EQ(device.LastFailureText(), "Medium error (sense 03/11/00)");
    // A request the driver does not take at all.
    fake.respond = [](const test::FakeCorvaneCall&, std::uint8_t*, std::uint8_t*) { return false; };
    EXPECT_FALSE(device.ReadAudio({0, 1, 2352, frames.data()}));
    EXPECT_EQ(device.LastFailureText(), "Request not delivered");
}

}  // namespace
}  // namespace velmora
