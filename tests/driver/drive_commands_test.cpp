/*
 * Drives the emulated CD drives through the test fixture with SCSI command blocks and checks each
 * reply's delivery flag, status and sense data, plus the bytes written into the caller's buffer.
 * Buffers are prefilled with kFill so that a refused command can be shown to leave them untouched.
 * DriveTest adds one drive per letter with a chosen type and inserts a two-track audio cue over a
 * 300-frame image. Types that answer only after a block-length change go through PrepareMode
 * before reading. The tests cover per-type command sets, mode select and sense, INQUIRY, READ TOC,
 * medium and request errors, delivery failures and read pacing.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "drive_folder.h"
#include "image_fixture.h"
#include "platform/little_endian.h"

namespace corvane {
namespace {

using test::AudioFrames;
using test::FrameTag;
using test::kFrame;
using Reply = test::DriverFixture::Reply;

// Sentinel byte for prefilled buffers; any byte still equal to it afterwards was not written by
// the drive.
constexpr std::uint8_t kFill = 0xA5;

struct DriveTest : ::testing::Test {
    test::DriverFixture fixture;
    std::filesystem::path audioCue;

    void SetUp() override {
        // 300 audio frames tagged from 0, so frame N of the disc is recognised by its tag; track 2
        // starts at 00:02:00, which is LBA 2 * 75 = 150.
        fixture.Write("audio.bin", AudioFrames(0, 300));
        audioCue = fixture.Write("audio.cue",
                                 "FILE audio.bin BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                 "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n");
    }

    // Sets only the command-set type and loads the image; every other setting keeps its
    // DriveConfig default.
    void AddWithDisc(char letter, int type, const std::filesystem::path& image) {
        DriveConfig config;
        config.type = type;
        fixture.Add(letter, config);
        fixture.Insert(letter, image);
    }

    // The program's one-time mode change for a type that needs it.
    void PrepareMode(char letter, int type) {
        // The list's block descriptor carries length 0x0930 = 2352 in bytes 10 and 11, the same
        // bytes MODE SENSE reports in ModeSenseReportsTheBlockDescriptor.
        std::vector<std::uint8_t> list = test::BlockLength2352List();
        // Type 10 is first asked for its current mode and then selected with byte 1 clear; the
        // other mode types take a select with 0x10 in that byte and no sense first, since they
        // refuse MODE SENSE.
        if (type == 10) {
            EXPECT_EQ(fixture.Send(letter, test::ModeSenseCdb(), list.data(), 12).status, 0);
            EXPECT_EQ(fixture.Send(letter, test::ModeSelectCdb(0x00), list.data(), 12).status, 0);
        } else {
            EXPECT_EQ(fixture.Send(letter, test::ModeSelectCdb(0x10), list.data(), 12).status, 0);
        }
    }
};

// A reply that was delivered and completed with good status and no sense key.
void ExpectGood(const Reply& reply) {
    EXPECT_EQ(reply.delivered, 1);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.senseKey, 0);
}

// A delivered reply with CHECK CONDITION (status 2) and the given sense key and additional sense
// code; the qualifier must be zero.
void ExpectCheck(const Reply& reply, std::uint8_t key, std::uint8_t asc) {
    EXPECT_EQ(reply.delivered, 1);
    EXPECT_EQ(reply.status, 0x02);
    EXPECT_EQ(reply.senseKey, key);
    EXPECT_EQ(reply.asc, asc);
    EXPECT_EQ(reply.ascq, 0);
}

// True when no byte differs from kFill, and also true for an empty buffer.
bool Untouched(const std::vector<std::uint8_t>& buffer) {
    for (std::uint8_t b : buffer)
        if (b != kFill) return false;
    return true;
}

// Values index kCommandNames and the columns of the answers table, and kCommandCount is the column
// count.
enum Command { kReadCdF0, kReadCd10, kD4, kD8, kRead10, kCommandCount };
const char* const kCommandNames[] = {"READ CD F0h", "READ CD 10h", "D4h", "D8h", "READ(10)"};

// Builds the command block for one read. The two READ CD cases differ only in the byte passed to
// ReadCdCdb, and any value past D8h, kCommandCount included, falls through to READ(10).
std::vector<std::uint8_t> CdbFor(Command command, std::uint32_t lba, std::uint8_t frames) {
    switch (command) {
        case kReadCdF0: return test::ReadCdCdb(lba, frames, 0xF0);
        case kReadCd10: return test::ReadCdCdb(lba, frames, 0x10);
        case kD4: return test::D4Cdb(lba, frames);
        case kD8: return test::D8Cdb(lba, frames);
        default: return test::Read10Cdb(lba, frames);
    }
}

// Every command set answers its own audio read and refuses every other one.
TEST_F(DriveTest, EachTypeAnswersOnlyItsOwnReadCommand) {
    // One row per drive type 0 to 12 and one column per Command. A 1 means the read must succeed
    // with the right frames; a 0 means it must be refused as an invalid operation code.
    const bool answers[kDriveTypeCount][kCommandCount] = {
        {1, 1, 0, 0, 0}, {1, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1},
        {0, 0, 0, 1, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1},
        {0, 0, 0, 0, 1}, {0, 0, 0, 1, 0}, {0, 0, 0, 1, 0}};
    // Types 4, 6, 9 and 10 read audio only after the 2352-byte block length is selected.
    const bool needsMode[kDriveTypeCount] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0};
    for (int type = 0; type < kDriveTypeCount; ++type) {
        // Each type gets its own drive, D for type 0 up to P for type 12, so a mode set on one
        // drive cannot carry over to another.
        const char letter = static_cast<char>('D' + type);
        AddWithDisc(letter, type, audioCue);
        if (needsMode[type]) PrepareMode(letter, type);
        for (int c = 0; c < kCommandCount; ++c) {
            SCOPED_TRACE(std::string("type ") + std::to_string(type) + ", " + kCommandNames[c]);
            // LBA 160 lies inside track 2, which starts at 150; the three frames are read into a
            // buffer sized exactly for them.
            std::vector<std::uint8_t> buffer(3 * kFrame, kFill);
            const Reply reply = fixture.Send(letter, CdbFor(static_cast<Command>(c), 160, 3), buffer.data(), 3 * kFrame);
            if (answers[type][c]) {
                ExpectGood(reply);
                EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.end()),
                          test::Bytes(AudioFrames(160, 3)));
            } else {
                // Sense key 5 with code 0x20 is ILLEGAL REQUEST, invalid command operation code,
                // and the buffer must keep its fill bytes.
                ExpectCheck(reply, 0x05, 0x20);
                EXPECT_TRUE(Untouched(buffer));
            }
        }
        // Mode commands belong to the types that need them.
        std::vector<std::uint8_t> list = test::BlockLength2352List();
        // Sent after the reads, so for a mode type this is a repeat select that must still
        // succeed.
        const Reply select = fixture.Send(letter, test::ModeSelectCdb(0x10), list.data(), 12);
        if (needsMode[type]) {
            ExpectGood(select);
        } else {
            ExpectCheck(select, 0x05, 0x20);
        }
        std::vector<std::uint8_t> sense(12, kFill);
        const Reply senseReply = fixture.Send(letter, test::ModeSenseCdb(), sense.data(), 12);
        // Only type 10 answers MODE SENSE, matching the sense step PrepareMode takes for it alone.
        if (type == 10) {
            ExpectGood(senseReply);
        } else {
            ExpectCheck(senseReply, 0x05, 0x20);
            EXPECT_TRUE(Untouched(sense));
        }
    }
}

TEST_F(DriveTest, ModeChangingTypesReadAudioOnlyAtSelected2352ByteBlocks) {
    const struct {
        int type;
        Command read;
    } cases[] = {{4, kRead10}, {6, kD4}, {9, kRead10}, {10, kRead10}};
    char letter = 'D';
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        AddWithDisc(letter, c.type, audioCue);
        std::vector<std::uint8_t> buffer(kFrame, kFill);
        // Before any select, the read is refused with code 0x64, illegal mode for this track, and
        // nothing is written.
        ExpectCheck(fixture.Send(letter, CdbFor(c.read, 5, 1), buffer.data(), kFrame), 0x05, 0x64);
        EXPECT_TRUE(Untouched(buffer));

        // Selecting 2048 bytes does not help; 2352 does.
        std::vector<std::uint8_t> list = test::BlockLength2352List();
        // Overwrites the block length with 0x0800 = 2048; the select is accepted, but the read
        // still fails.
        list[10] = 0x08;
        list[11] = 0x00;
        ExpectGood(fixture.Send(letter, test::ModeSelectCdb(0x10), list.data(), 12));
        ExpectCheck(fixture.Send(letter, CdbFor(c.read, 5, 1), buffer.data(), kFrame), 0x05, 0x64);
        list = test::BlockLength2352List();
        // Type 10 is selected with byte 1 clear here, as in PrepareMode.
        ExpectGood(fixture.Send(letter, test::ModeSelectCdb(c.type == 10 ? 0x00 : 0x10), list.data(), 12));
        ExpectGood(fixture.Send(letter, CdbFor(c.read, 5, 1), buffer.data(), kFrame));
        // The frame tag shows that the drive returned LBA 5 itself.
        EXPECT_EQ(FrameTag(buffer.data()), 5u);

        // The block length survives a change of disc, as the program expects.
        fixture.Insert(letter, audioCue);
        ExpectGood(fixture.Send(letter, CdbFor(c.read, 6, 1), buffer.data(), kFrame));
        EXPECT_EQ(FrameTag(buffer.data()), 6u);
        // A fresh letter per case, so each type starts with no block length selected.
        ++letter;
    }
}

TEST_F(DriveTest, ModeSenseReportsTheBlockDescriptor) {
    AddWithDisc('E', 10, audioCue);
    std::vector<std::uint8_t> data(12, kFill);
    ExpectGood(fixture.Send('E', test::ModeSenseCdb(), data.data(), 12));
    // Mode data length 11 (twelve bytes less its own byte), block descriptor length 8 in byte 3,
    // and block length 0x000930 = 2352 in the last three bytes.
    EXPECT_EQ(data, (std::vector<std::uint8_t>{11, 0, 0, 8, 0, 0, 0, 0, 0, 0x00, 0x09, 0x30}));

    // A parameter list that is too short is refused and changes nothing.
    std::vector<std::uint8_t> list = test::BlockLength2352List();
    std::vector<std::uint8_t> cdb = test::ModeSelectCdb(0x00);
    // Byte 4 is the parameter list length. Six bytes cannot hold the 4-byte header plus the 8-byte
    // descriptor, so the select fails with 0x1A, parameter list length error.
    cdb[4] = 6;
    ExpectCheck(fixture.Send('E', cdb, list.data(), 12), 0x05, 0x1A);
    std::vector<std::uint8_t> buffer(kFrame, kFill);
    // READ(10) still fails with 0x64, showing that the refused select left no 2352-byte block
    // length behind.
    ExpectCheck(fixture.Send('E', test::Read10Cdb(0, 1), buffer.data(), kFrame), 0x05, 0x64);
}

// Vendor, product, revision and free text are each padded with spaces to 8, 16, 4 and 20 bytes,
// filling bytes 8 to 55 of the reply.
TEST_F(DriveTest, InquiryPadsTheIdentityWithBlanks) {
    DriveConfig config;
    config.vendor = "ACME";
    config.product = "CD-ROM X1";
    config.revision = "1.2";
    config.text = "fw 2001";
    fixture.Add('E', config);
    std::vector<std::uint8_t> data(100, 0);
    ExpectGood(fixture.Send('E', test::InquiryCdb(), data.data(), 100));
    // Peripheral device type 5 for a CD drive, with the removable-medium bit set in byte 1.
    EXPECT_EQ(data[0], 0x05);
    EXPECT_EQ(data[1], 0x80);
    EXPECT_EQ(std::string(data.begin() + 8, data.begin() + 56),
              std::string("ACME    CD-ROM X1       1.2 fw 2001             "));
    // Additional length counts the bytes after byte 4, so 51 + 5 = 56 bytes in all.
    EXPECT_EQ(data[4] + 5, 56);
    EXPECT_EQ(data[56], 0);  // nothing written past the identity

    // A short allocation gets no more than it asked for.
    std::vector<std::uint8_t> shortData(20, kFill);
    std::vector<std::uint8_t> cdb = test::InquiryCdb();
    // Allocation length 10 although the buffer holds 20: byte 9 is the second vendor character
    // 'C', and byte 10 keeps its fill.
    cdb[4] = 10;
    ExpectGood(fixture.Send('E', cdb, shortData.data(), 20));
    EXPECT_EQ(shortData[9], 'C');
    EXPECT_EQ(shortData[10], kFill);
}

TEST_F(DriveTest, ReadTocListsTracksFromTwoWithDataAndLeadOut) {
    // 200 audio frames followed by 100 data sectors, 300 in all, which becomes the lead-out
    // address.
    fixture.Write("mixed.bin", AudioFrames(0, 200) + test::DataSectors(0, 100));
    const auto cue = fixture.Write("mixed.cue",
                                   "FILE mixed.bin BINARY\n"
                                   "  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"
                                   "  TRACK 03 AUDIO\n    INDEX 00 00:01:00\n    INDEX 01 00:01:50\n"
                                   "  TRACK 04 MODE1/2048\n    INDEX 01 00:02:50\n");
    // Type 0 answers READ CD, which the data-track reads below rely on.
    AddWithDisc('E', 0, cue);
    std::vector<std::uint8_t> toc(804, kFill);
    ExpectGood(fixture.Send('E', test::ReadTocCdb(), toc.data(), 804));
    // Track 3's INDEX 01 at 00:01:50 is 75 + 50 = 125, and track 4 at 00:02:50 is 150 + 50 = 200.
    // The length 0x22 = 34 counts the two header bytes after it plus four 8-byte descriptors.
    const std::vector<std::uint8_t> expected = {
        0x00, 0x22, 2, 4,                                    // length, first and last track
        0, 0x10, 2, 0, 0, 0, 0, 0,                          // track 2 at 0
        0, 0x10, 3, 0, 0, 0, 0, 125,                        // track 3 at 125 (its pre-gap belongs to track 2)
        0, 0x14, 4, 0, 0, 0, 0, 200,                        // data track 4 at 200
        0, 0x14, 0xAA, 0, 0, 0, 0x01, 0x2C,                 // lead-out at 300
    };
    EXPECT_EQ(std::vector<std::uint8_t>(toc.begin(), toc.begin() + 36), expected);
    // The four descriptors fill exactly 36 bytes; byte 36 must stay unwritten although 804 were
    // allowed.
    EXPECT_EQ(toc[36], kFill);

    // Audio reads meet the data track as the drive kinds do: READ CD for CD-DA refuses it,
    // a vendor read returns the raw sector.
    std::vector<std::uint8_t> buffer(2 * kFrame, kFill);
    // Frames 199 and 200 cross into the data track, so the CD-DA read fails with 0x64 and writes
    // nothing, not even frame 199.
    ExpectCheck(fixture.Send('E', test::ReadCdCdb(199, 2, 0xF0), buffer.data(), 2 * kFrame), 0x05, 0x64);
    EXPECT_TRUE(Untouched(buffer));
    std::vector<std::uint8_t> anyType = test::ReadCdCdb(200, 1, 0x10);
    // Byte 1 of READ CD holds the expected sector type. Clearing it accepts any type, and the data
    // sector returns its 2048 user bytes.
    anyType[1] = 0x00;
    ExpectGood(fixture.Send('E', anyType, buffer.data(), 2048));
    EXPECT_EQ(buffer[0], 0);
    // The 2048-byte transfer stops exactly there.
    EXPECT_EQ(buffer[2048], kFill);
    AddWithDisc('F', 3, cue);
    // Type 3 answers D8h and hands back the full raw data sector: byte 1 lies inside the sync
    // pattern, and byte 15 is the header's mode byte, 1.
    ExpectGood(fixture.Send('F', test::D8Cdb(200, 1), buffer.data(), kFrame));
    EXPECT_EQ(buffer[1], 0xFF);
    EXPECT_EQ(buffer[15], 1);
}

TEST_F(DriveTest, ErrorsOfTheMediumAndOfTheRequest) {
    DriveConfig config;
    // LBAs 100 to 109, both ends included, read as medium errors.
    config.bad = {{100, 109}};
    fixture.Add('E', config);
    std::vector<std::uint8_t> buffer(4 * kFrame, kFill);

    // No disc yet.
    ExpectCheck(fixture.Send('E', test::ReadCdCdb(0, 1, 0xF0), buffer.data(), kFrame), 0x02, 0x3A);
    std::vector<std::uint8_t> toc(804, kFill);
    ExpectCheck(fixture.Send('E', test::ReadTocCdb(), toc.data(), 804), 0x02, 0x3A);

    fixture.Insert('E', audioCue);
    // LBAs 98 to 100 touch the first bad LBA, and 109 is the last one; both reads fail with MEDIUM
    // ERROR, unrecovered read error.
    ExpectCheck(fixture.Send('E', test::ReadCdCdb(98, 3, 0xF0), buffer.data(), 3 * kFrame), 0x03, 0x11);
    ExpectCheck(fixture.Send('E', test::ReadCdCdb(109, 1, 0xF0), buffer.data(), kFrame), 0x03, 0x11);
    // LBAs 298 to 300 run one frame past the 300-frame disc, which gives ILLEGAL REQUEST, LBA out
    // of range.
    ExpectCheck(fixture.Send('E', test::ReadCdCdb(298, 3, 0xF0), buffer.data(), 3 * kFrame), 0x05, 0x21);
    // A buffer too small for the frames asked for is refused, not overrun.
    ExpectCheck(fixture.Send('E', test::ReadCdCdb(0, 4, 0xF0), buffer.data(), 3 * kFrame), 0x05, 0x24);
    // Opcode 0x4A is not among this drive's commands, so it fails as an invalid operation code.
    ExpectCheck(fixture.Send('E', {0x4A, 0, 0, 0, 0, 0, 0, 0, 0, 0}, buffer.data(), 8), 0x05, 0x20);
    // None of the refused requests above wrote into the buffer.
    EXPECT_TRUE(Untouched(buffer));
    // LBA 110 is the first good LBA after the bad range.
    ExpectGood(fixture.Send('E', test::ReadCdCdb(110, 4, 0xF0), buffer.data(), 4 * kFrame));
    EXPECT_EQ(FrameTag(buffer.data()), 110u);

    // Requests that cannot be delivered at all.
    EXPECT_EQ(fixture.Send('F', test::InquiryCdb(), buffer.data(), 100).delivered, 0);  // no such drive
    std::uint8_t record[64] = {};
    // An all-zero record is not delivered. The second-to-last argument is the drive index counted
    // from A, so 4 means E.
    EXPECT_EQ(CorvaneDeviceIoControl(fixture.handle(), CORVANE_IOCTL_EXECUTE, record, 64, nullptr, 4, nullptr), 0);
    // Fills in the 64-byte record: its own length in the first two bytes, command length 6 at byte
    // 10, INQUIRY at byte 48 and a 100-byte data length at byte 16, but with no buffer the call
    // still fails.
    velmora::platform::PutLE16(record, 64);
    record[10] = 6;
    record[48] = 0x12;
    velmora::platform::PutLE32(record + 16, 100);  // data but no buffer address
    EXPECT_EQ(CorvaneDeviceIoControl(fixture.handle(), CORVANE_IOCTL_EXECUTE, record, 64, nullptr, 4, nullptr), 0);
    // A control code other than CORVANE_IOCTL_EXECUTE is not delivered either.
    EXPECT_EQ(CorvaneDeviceIoControl(fixture.handle(), 2, record, 64, nullptr, 4, nullptr), 0);
}

TEST_F(DriveTest, FirstRequestsFailToDeliverAcrossCallsAndHandles) {
    DriveConfig config;
    // The first three requests to this drive go undelivered.
    config.failFirst = 3;
    fixture.Add('E', config);
    std::vector<std::uint8_t> data(100);
    EXPECT_EQ(fixture.Send('E', test::InquiryCdb(), data.data(), 100).delivered, 0);
    EXPECT_EQ(fixture.Send('E', test::InquiryCdb(), data.data(), 100).delivered, 0);
    // The counter lives with the drive, not with one handle.
    CorvaneHandle* other = CorvaneOpen();
    ASSERT_NE(other, nullptr);
    std::uint8_t record[64] = {};
    velmora::platform::PutLE16(record, 64);
    record[10] = 6;
    record[48] = 0x00;  // TEST UNIT READY
    // A second handle takes the third failure, addressing index 'E' - 'A' = 4 with TEST UNIT
    // READY.
    EXPECT_EQ(CorvaneDeviceIoControl(other, CORVANE_IOCTL_EXECUTE, record, 64, nullptr, 'E' - 'A', nullptr), 0);
    CorvaneClose(other);
    // The count is spent, so both later requests succeed.
    ExpectGood(fixture.Send('E', test::InquiryCdb(), data.data(), 100));
    ExpectGood(fixture.Send('E', test::InquiryCdb(), data.data(), 100));

    // A new disc starts the count again.
    fixture.Insert('E', audioCue);
    // Inserting resets the count to three, so this request fails again.
    EXPECT_EQ(fixture.Send('E', test::InquiryCdb(), data.data(), 100).delivered, 0);
}

TEST_F(DriveTest, SetSpeedPacesReads) {
    DriveConfig config;
    config.speed = 8;  // 600 frames a second
    fixture.Add('E', config);
    fixture.Insert('E', audioCue);
    std::vector<std::uint8_t> buffer(30 * kFrame);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 4; ++i) ExpectGood(fixture.Send('E', test::ReadCdCdb(i * 30, 30, 0xF0), buffer.data(), 30 * kFrame));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // 120 / 600 = 0.2 s, and the lower bound sits 10 ms under that; the upper bound catches reads
    // paced far too slowly.
    EXPECT_GE(elapsed, std::chrono::milliseconds(190));  // 120 frames at 600 a second
    EXPECT_LT(elapsed, std::chrono::milliseconds(2000));
}

}  // namespace
}  // namespace corvane
