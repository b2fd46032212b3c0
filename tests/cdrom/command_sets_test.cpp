// The bytes the program sends: CDBs of every command, both request encodings, the retry
// rule and the one-time mode change.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "app/settings.h"
#include "cdrom/command_sets.h"
#include "cdrom/transports.h"
#include "platform/corvane_client.h"
#include "platform/scsi_transport.h"
#include "tests/cdrom/test_util.h"

namespace velmora {
namespace {

using cdrom::DriveType;
using test::Hex;
using test::ToHex;

// Never dereferenced: the builders only record the address.
std::uint8_t* const kFakeBuffer = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(0x1122334455667788ull));

// The transfer length is 26 × 2352 = 61152 = 0xEEE0, which appears little-endian as kReadLen.
cdrom::ReadRequest SampleRead() {
    // LBA 0x0A1B2C, 26 frames = 61152 bytes (EE E0).
    return {0x0A1B2C, 26, 26 * 2352, kFakeBuffer};
}

struct CommandCase {
    const char* name;
    // Builds the command when the test runs, so each case reads the settings and data current at
    // that time.
    std::function<cdrom::ScsiCommand()> make;
    const char* cdb;
    bool dataIn;
    const char* transferLE;  // transfer length, 4 bytes little-endian
};

class CommandBytes : public ::testing::TestWithParam<CommandCase> {};

// Every command in both encodings, compared byte for byte.
TEST_P(CommandBytes, CdbPassThroughBlockAndDriverRecord) {
    const CommandCase& c = GetParam();
    const cdrom::ScsiCommand command = c.make();
    const std::vector<std::uint8_t> cdb = Hex(c.cdb);
    ASSERT_EQ(command.cdbLength, cdb.size());
    EXPECT_EQ(ToHex(command.cdb, command.cdbLength), ToHex(cdb, cdb.size()));
    EXPECT_EQ(command.direction == cdrom::DataDirection::FromDrive, c.dataIn);

    // Both encodings hold a 16-byte CDB field, so shorter CDBs are zero-padded to 16.
    std::vector<std::uint8_t> cdb16 = cdb;
    cdb16.resize(16, 0);
    char len[4];
    // The CDB length as two hex digits, for example 12 gives "0C".
    std::snprintf(len, sizeof len, "%02X", static_cast<unsigned>(cdb.size()));

    // Pass-through block: record of 44 bytes, 4 zero bytes, 32-byte sense area.
    std::vector<std::uint8_t> block = Hex(std::string("2C 00 00 00 00 00 ") + len + " 00 " + (c.dataIn ? "01" : "00") +
                                          " 00 00 00 " + c.transferLE + " 05 00 00 00 88 77 66 55 30 00 00 00");
    block.insert(block.end(), cdb16.begin(), cdb16.end());
    // Zero-fills the 4 pad bytes and the 32-byte sense area, bringing the block to 80 bytes.
    block.resize(80, 0);
    const platform::PassThroughBlock built = platform::BuildPassThroughBlock(
        command.cdb.data(), command.cdbLength, c.dataIn, command.transferLength, command.buffer);
    EXPECT_EQ(ToHex(built, 80), ToHex(block, 80));

    // Driver record: 64 bytes, no direction field, 64-bit buffer address at 24.
    std::vector<std::uint8_t> record = Hex(std::string("40 00 00 00 00 00 00 00 00 00 ") + len + " 0E 40 00 00 00 " +
                                           c.transferLE + " 00 00 00 00 88 77 66 55 44 33 22 11");
    // Zero-fills up to offset 48, where the 16-byte CDB goes.
    record.resize(48, 0);
    record.insert(record.end(), cdb16.begin(), cdb16.end());
    const platform::CorvaneRequestRecord rec =
        platform::BuildCorvaneRequest(command.cdb.data(), command.cdbLength, command.transferLength, command.buffer);
    EXPECT_EQ(ToHex(rec, 64), ToHex(record, 64));
}

cdrom::ScsiCommand Read(DriveType t) { return cdrom::ReadAudioCommand(t, SampleRead()); }

// A 12-byte read with the LBA in bytes 2–5 and the count 0x1A = 26 in bytes 6–9.
const char* kD8 = "D8 00 00 0A 1B 2C 00 00 00 1A 00 00";
// kD4 and kRead10 are 10-byte forms with the count in bytes 7–8; they differ only in the opcode.
const char* kD4 = "D4 00 00 0A 1B 2C 00 00 1A 00";
const char* kRead10 = "28 00 00 0A 1B 2C 00 00 1A 00";
const char* kReadLen = "E0 EE 00 00";

INSTANTIATE_TEST_SUITE_P(
    CdromAllCommands, CommandBytes,
    ::testing::Values(
        CommandCase{"Atapi", [] { return Read(DriveType::Atapi); }, "BE 04 00 0A 1B 2C 00 00 1A F0 00 00", true, kReadLen},
        CommandCase{"Atapi2", [] { return Read(DriveType::Atapi2); }, "BE 04 00 0A 1B 2C 00 00 1A 10 00 00", true, kReadLen},
        CommandCase{"ScsiNec", [] { return Read(DriveType::ScsiNec); }, kD4, true, kReadLen},
        CommandCase{"ScsiSony", [] { return Read(DriveType::ScsiSony); }, kD8, true, kReadLen},
        CommandCase{"ScsiPhilips", [] { return Read(DriveType::ScsiPhilips); }, kRead10, true, kReadLen},
        CommandCase{"ScsiPioneer", [] { return Read(DriveType::ScsiPioneer); }, kD8, true, kReadLen},
        CommandCase{"ScsiPanasonic", [] { return Read(DriveType::ScsiPanasonic); }, kD4, true, kReadLen},
        CommandCase{"ScsiPlextor", [] { return Read(DriveType::ScsiPlextor); }, kD8, true, kReadLen},
        CommandCase{"ScsiRicoh", [] { return Read(DriveType::ScsiRicoh); }, kD8, true, kReadLen},
        CommandCase{"ScsiToshiba", [] { return Read(DriveType::ScsiToshiba); }, kRead10, true, kReadLen},
        CommandCase{"ScsiToshiba2", [] { return Read(DriveType::ScsiToshiba2); }, kRead10, true, kReadLen},
        CommandCase{"ScsiYamaha", [] { return Read(DriveType::ScsiYamaha); }, kD8, true, kReadLen},
        CommandCase{"ScsiNakamichi", [] { return Read(DriveType::ScsiNakamichi); }, kD8, true, kReadLen},
        CommandCase{"Inquiry", [] { return cdrom::InquiryCommand(kFakeBuffer); }, "12 00 00 00 64 00", true, "64 00 00 00"},
        CommandCase{"ReadToc", [] { return cdrom::ReadTocCommand(kFakeBuffer); }, "43 00 00 00 00 00 00 03 24 00", true,
                    "24 03 00 00"},
        CommandCase{"ModeSelect", [] { return cdrom::ModeSelectCommand(DriveType::ScsiPhilips, kFakeBuffer); },
                    "15 10 00 00 0C 00", false, "0C 00 00 00"},
        CommandCase{"ModeSelectToshiba2", [] { return cdrom::ModeSelectCommand(DriveType::ScsiToshiba2, kFakeBuffer); },
                    "15 00 00 00 0C 00", false, "0C 00 00 00"},
        CommandCase{"ModeSense", [] { return cdrom::ModeSenseCommand(kFakeBuffer); }, "1A 00 00 00 0C 00", true,
                    "0C 00 00 00"}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// 0x01000005 loses its top byte and the count 256 = 0x100 becomes 0, so the LBA carries 24 bits
// and the count 8.
TEST(CdromReadCommand, OnlyLowBitsOfAddressAndCountReachTheCdb) {
    const cdrom::ReadRequest far{0x01000005, 256, 0, kFakeBuffer};
    EXPECT_EQ(ToHex(cdrom::ReadAudioCommand(DriveType::Atapi, far).cdb, 12), "BE 04 00 00 00 05 00 00 00 F0 00 00");
    EXPECT_EQ(ToHex(cdrom::ReadAudioCommand(DriveType::ScsiSony, far).cdb, 12), "D8 00 00 00 00 05 00 00 00 00 00 00");
}

class CdromRetryAndModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings().RetryTimes = 5;
    }
    test::ScriptedTransport transport;
    // Records whether the mode change has been delivered; ReadAudio reads and sets it.
    std::atomic<bool> prepared{false};
    std::vector<std::uint8_t> frames = std::vector<std::uint8_t>(2352);
    cdrom::ReadRequest request{0, 1, 2352, frames.data()};
};

TEST_F(CdromRetryAndModeTest, RetryTimesDecidesTheNumberOfSends) {
    struct Case {
        int retryTimes;
        int failuresBeforeSuccess;
        std::size_t expectedSends;
        bool expectedResult;
    };
    for (const Case& c : {Case{1, 100, 1, false}, Case{3, 100, 3, false}, Case{0, 100, 5, false},
                          Case{-4, 100, 5, false}, Case{5, 2, 3, true}, Case{1, 0, 1, true}}) {
        Settings().RetryTimes = c.retryTimes;
        test::ScriptedTransport t;
        int failures = c.failuresBeforeSuccess;
        // Fails the first failuresBeforeSuccess sends, then succeeds; for 2 that is false, false,
        // true.
        t.respond = [&](const cdrom::ScsiCommand&) { return failures-- <= 0; };
        EXPECT_EQ(cdrom::ReadAudio(t, DriveType::Atapi, request, prepared), c.expectedResult) << c.retryTimes;
        EXPECT_EQ(t.sent.size(), c.expectedSends) << "RetryTimes " << c.retryTimes;
    }
}

TEST_F(CdromRetryAndModeTest, InquiryAndTocFollowTheRetryRule) {
    Settings().RetryTimes = 2;
    transport.respond = [](const cdrom::ScsiCommand&) { return false; };
    cdrom::DriveIdentity identity;
    std::strcpy(identity.vendor, "OLD");
    EXPECT_FALSE(cdrom::Inquiry(transport, identity, false));
    EXPECT_STREQ(identity.vendor, "OLD");  // a failed inquiry leaves the identity
    std::vector<std::uint8_t> toc(804, 0xEE);
    EXPECT_FALSE(cdrom::ReadToc(transport, toc.data(), true));
    EXPECT_EQ(toc[0], 0);  // the pass-through routine clears the buffer first
    // RetryTimes 2 sends each failing command twice.
    EXPECT_EQ(transport.Opcodes(), Hex("12 12 43 43"));
}

TEST_F(CdromRetryAndModeTest, InquiryCopiesTheFourFieldsVerbatim) {
    transport.respond = [](const cdrom::ScsiCommand& c) {
        // Fills byte i with 'A' + i mod 26, so each field shows its offset.
        for (std::uint32_t i = 0; i < c.transferLength; ++i) c.buffer[i] = static_cast<std::uint8_t>('A' + i % 26);
        return true;
    };
    cdrom::DriveIdentity identity;
    ASSERT_TRUE(cdrom::Inquiry(transport, identity, true));
    // The vendor starts at byte 8 ('I'), the product at 16 ('Q'), the revision at 32 (32 mod 26 =
    // 6, 'G') and the vendor-specific field at 36 ('K').
    EXPECT_STREQ(identity.vendor, "IJKLMNOP");
    EXPECT_STREQ(identity.product, "QRSTUVWXYZABCDEF");
    EXPECT_STREQ(identity.revision, "GHIJ");
    EXPECT_STREQ(identity.vendorSpecific, "KLMNOPQRSTUVWXYZABCD");
}

TEST_F(CdromRetryAndModeTest, ModeChangeIsSentOnceWithoutRetryUntilDelivered) {
    // MODE SELECT rejected: the read still goes, and the next read tries the mode again.
    transport.respond = [](const cdrom::ScsiCommand& c) { return c.cdb[0] != 0x15; };
    EXPECT_TRUE(cdrom::ReadAudio(transport, DriveType::ScsiPhilips, request, prepared));
    EXPECT_FALSE(prepared.load());
    EXPECT_EQ(transport.Opcodes(), Hex("15 28"));
    // The MODE SELECT payload for this type is the constant kModeParameterList.
    EXPECT_EQ(transport.payloads[0], std::vector<std::uint8_t>(cdrom::kModeParameterList.begin(),
                                                               cdrom::kModeParameterList.end()));

    transport.sent.clear();
    // With no responder set, the scripted transport accepts each command, as the results below
    // show.
    transport.respond = nullptr;
    EXPECT_TRUE(cdrom::ReadAudio(transport, DriveType::ScsiPanasonic, request, prepared));
    EXPECT_TRUE(prepared.load());
    EXPECT_EQ(transport.Opcodes(), Hex("15 D4"));

    transport.sent.clear();
    EXPECT_TRUE(cdrom::ReadAudio(transport, DriveType::ScsiPanasonic, request, prepared));
    // The flag is still set from the previous read, so no mode change is sent.
    EXPECT_EQ(transport.Opcodes(), Hex("D4"));
}

TEST_F(CdromRetryAndModeTest, SecondToshibaTypeSendsSenseThenSelectEvenWhenSenseFails) {
    // MODE SENSE fails; MODE SELECT and the read still go out.
    transport.respond = [](const cdrom::ScsiCommand& c) { return c.cdb[0] != 0x1A; };
    EXPECT_TRUE(cdrom::ReadAudio(transport, DriveType::ScsiToshiba2, request, prepared));
    EXPECT_EQ(transport.Opcodes(), Hex("1A 15 28"));
    // MODE SELECT carries the preset list when MODE SENSE did not answer.
    EXPECT_EQ(transport.payloads[1], Hex("00 00 00 08 00 00 00 00 00 00 09 30"));
    EXPECT_TRUE(prepared.load());

    // When MODE SENSE answers, MODE SELECT sends back what the drive returned.
    test::ScriptedTransport answering;
    std::atomic<bool> fresh{false};
    answering.respond = [](const cdrom::ScsiCommand& c) {
        // Bytes 10–11 of the sense answer come back in the same positions of the MODE SELECT
        // payload.
        if (c.cdb[0] == 0x1A) c.buffer[10] = 0x08, c.buffer[11] = 0x00;
        return true;
    };
    EXPECT_TRUE(cdrom::ReadAudio(answering, DriveType::ScsiToshiba2, request, fresh));
    EXPECT_EQ(answering.payloads[1], Hex("00 00 00 08 00 00 00 00 00 00 08 00"));
}

TEST_F(CdromRetryAndModeTest, TypesWithoutModeChangeNeverSendOne) {
    for (int t = 0; t < cdrom::kDriveTypeCount; ++t) {
        const auto type = static_cast<DriveType>(t);
        test::ScriptedTransport tr;
        // A fresh flag for each type, so a mode change sent for one type does not suppress it for
        // the next.
        std::atomic<bool> flag{false};
        cdrom::ReadAudio(tr, type, request, flag);
        const bool changes = cdrom::ModeChangeOf(type) != cdrom::ModeChange::None;
        // Toshiba2 sends MODE SENSE, MODE SELECT and READ; the other mode-changing types send
        // SELECT and READ; the rest send the read alone.
        EXPECT_EQ(tr.sent.size(), changes ? (type == DriveType::ScsiToshiba2 ? 3u : 2u) : 1u)
            << cdrom::DriveTypeName(type);
    }
}

}  // namespace
}  // namespace velmora
