// Requests on the pass-through path, watched through the SG_IO seam: the sg_io_hdr the
// program builds and how the drive's status decides delivery.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <scsi/sg.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "app/settings.h"
#include "cdrom/command_sets.h"
#include "cdrom/transports.h"
#include "platform/scsi_transport.h"
#include "tests/cdrom/test_util.h"

namespace velmora {
namespace {

struct SeenRequest {
    std::vector<std::uint8_t> cdb;
    int direction = 0;
    unsigned length = 0;
    unsigned timeout = 0;
    void* data = nullptr;
    unsigned long request = 0;
};

// Requests in the order they were sent. The answer for each one is picked by how many came before
// it.
std::vector<SeenRequest> g_seen;
// Answers, one per request in order: {ioctl result, SCSI status, host status}.
struct Answer {
    int rc;
    unsigned char status;
    unsigned short host;
};
std::vector<Answer> g_answers;

int FakeIoctl(int, unsigned long request, void* arg) {
    auto* hdr = static_cast<sg_io_hdr_t*>(arg);
    SeenRequest seen;
    seen.cdb.assign(hdr->cmdp, hdr->cmdp + hdr->cmd_len);
    seen.direction = hdr->dxfer_direction;
    seen.length = hdr->dxfer_len;
    seen.timeout = hdr->timeout;
    seen.data = hdr->dxferp;
    seen.request = request;
    // Requests past the end of g_answers get rc 0, status GOOD and host 0, so a test lists only
    // the answers that matter.
    const Answer a = g_seen.size() < g_answers.size() ? g_answers[g_seen.size()] : Answer{0, 0, 0};
    g_seen.push_back(seen);
    hdr->status = a.status;
    hdr->host_status = a.host;
    // A CHECK CONDITION comes with fixed-format sense and key 05, but only when the sense buffer
    // has at least 3 bytes.
    if (a.status == 0x02 && hdr->sbp && hdr->mx_sb_len >= 3) hdr->sbp[0] = 0x70, hdr->sbp[2] = 0x05;
    return a.rc;
}

// A real descriptor on /dev/null lets Open succeed, while every request goes to the seam.
int OpenDevNull(const char*, int) { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

class CdromPassThroughTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        g_answers.clear();
        platform::SetScsiIoctlFunction(FakeIoctl);
        platform::SetDeviceOpenFunction(OpenDevNull);
        Settings().RetryTimes = 5;
    }
    void TearDown() override {
        // Passing nullptr hands the seams back, so later tests reach the real device calls.
        platform::SetScsiIoctlFunction(nullptr);
        platform::SetDeviceOpenFunction(nullptr);
    }
    cdrom::PassThroughTransport Transport() {
        return cdrom::PassThroughTransport(platform::ScsiDevice::Open("/dev/sr0", true));
    }
};

TEST_F(CdromPassThroughTest, SgIoCarriesCdbDirectionLengthAndFiveSecondTimeout) {
    auto transport = Transport();
    std::vector<std::uint8_t> frames(26 * 2352);
    std::atomic<bool> prepared{false};
    ASSERT_TRUE(cdrom::ReadAudio(transport, cdrom::DriveType::ScsiToshiba, {150, 26, 26 * 2352, frames.data()},
                                 prepared));
    ASSERT_EQ(g_seen.size(), 2u);
    // MODE SELECT goes to the drive, the read comes from it.
    EXPECT_EQ(g_seen[0].request, static_cast<unsigned long>(SG_IO));
    // MODE SELECT(6) with a parameter list of 0x0C = 12 bytes, matching the length of the data
    // sent to the device.
    EXPECT_EQ(g_seen[0].cdb, test::Hex("15 10 00 00 0C 00"));
    EXPECT_EQ(g_seen[0].direction, SG_DXFER_TO_DEV);
    EXPECT_EQ(g_seen[0].length, 12u);
    // READ(10) with LBA 150 = 0x96 in bytes 2 to 5 and 26 = 0x1A blocks in bytes 7 and 8.
    EXPECT_EQ(g_seen[1].cdb, test::Hex("28 00 00 00 00 96 00 00 1A 00"));
    EXPECT_EQ(g_seen[1].direction, SG_DXFER_FROM_DEV);
    EXPECT_EQ(g_seen[1].length, 26u * 2352u);
    EXPECT_EQ(g_seen[1].data, frames.data());
    for (const auto& s : g_seen) EXPECT_EQ(s.timeout, 5000u);
}

TEST_F(CdromPassThroughTest, StatusOtherThanGoodCountsAsNotDelivered) {
    struct Case {
        Answer answer;
        bool delivered;
    };
    // A request counts as delivered only when rc, SCSI status and host status are all zero.
    for (const Case& c : {Case{{0, 0x00, 0}, true}, Case{{0, 0x02, 0}, false}, Case{{0, 0x08, 0}, false},
                          Case{{0, 0x00, 0x03}, false}, Case{{-1, 0x00, 0}, false}}) {
        g_seen.clear();
        g_answers = {c.answer};
        auto transport = Transport();
        std::uint8_t data[100];
        EXPECT_EQ(transport.Deliver(cdrom::InquiryCommand(data)), c.delivered)
            << "rc " << c.answer.rc << " status " << int(c.answer.status) << " host " << c.answer.host;
    }
}

TEST_F(CdromPassThroughTest, RejectedReadIsRetriedAndFailsWhenTheDriveKeepsRejecting) {
    Settings().RetryTimes = 4;
    auto transport = Transport();
    std::vector<std::uint8_t> frames(2352, 0xAB);
    std::atomic<bool> prepared{false};
    // Two rejections and then GOOD take three requests. With ten rejections lined up, RetryTimes 4
    // stops the attempts at four.
    g_answers = {{0, 0x02, 0}, {0, 0x02, 0}, {0, 0x00, 0}};
    EXPECT_TRUE(cdrom::ReadAudio(transport, cdrom::DriveType::Atapi, {0, 1, 2352, frames.data()}, prepared));
    EXPECT_EQ(g_seen.size(), 3u);

    g_seen.clear();
    g_answers.assign(10, {0, 0x02, 0});
    EXPECT_FALSE(cdrom::ReadAudio(transport, cdrom::DriveType::Atapi, {0, 1, 2352, frames.data()}, prepared));
    EXPECT_EQ(g_seen.size(), 4u);
}

TEST_F(CdromPassThroughTest, StatusAndSenseComeBackInTheBlock) {
    g_answers = {{0, 0x02, 0}};
    const platform::ScsiDevice device = platform::ScsiDevice::Open("/dev/sr0", true);
    std::uint8_t data[100];
    const std::uint8_t cdb[6] = {0x12, 0, 0, 0, 0x64, 0};
    platform::PassThroughBlock block = platform::BuildPassThroughBlock(cdb, 6, true, 100, data);
    EXPECT_FALSE(platform::ExecutePassThrough(device, block, data));
    // The block keeps the SCSI status at byte 2 and the sense from byte 48 on, with the key at
    // byte 50.
    EXPECT_EQ(block[2], 0x02);
    EXPECT_EQ(block[48], 0x70);
    EXPECT_EQ(block[50], 0x05);
}

TEST_F(CdromPassThroughTest, ClosedDeviceSendsNothing) {
    platform::SetDeviceOpenFunction([](const char*, int) { return -1; });
    auto transport = Transport();
    std::uint8_t data[100];
    // When open fails, Deliver returns false without calling the ioctl.
    EXPECT_FALSE(transport.Deliver(cdrom::InquiryCommand(data)));
    EXPECT_TRUE(g_seen.empty());
}

// What SG_IO reports for one failed request, and the reason the log then gives.
struct FailedAnswer {
    int rc;
    int error;  // errno when rc is -1
    unsigned char status;
    unsigned short host;
    unsigned short driver;
    std::vector<std::uint8_t> sense;
    const char* reason;
};
const FailedAnswer* g_failed = nullptr;

int FailingIoctl(int, unsigned long, void* arg) {
    auto* hdr = static_cast<sg_io_hdr_t*>(arg);
    hdr->status = g_failed->status;
    hdr->host_status = g_failed->host;
    hdr->driver_status = g_failed->driver;
    // Sense is cut to the room the request offers, and sb_len_wr reports how much was written.
    const std::size_t n = std::min<std::size_t>(g_failed->sense.size(), hdr->mx_sb_len);
    if (n) std::memcpy(hdr->sbp, g_failed->sense.data(), n);
    hdr->sb_len_wr = static_cast<unsigned char>(n);
    errno = g_failed->error;
    return g_failed->rc;
}

TEST_F(CdromPassThroughTest, AFailedRequestKeepsItsReason) {
    // Builds fixed-format sense: 0x70, the key in byte 2, the additional length 10 in byte 7, and
    // ASC and ASCQ in bytes 12 and 13.
    const auto fixed = [](int key, int asc, int ascq) {
        std::vector<std::uint8_t> s(18, 0);
        s[0] = 0x70;
        s[2] = static_cast<std::uint8_t>(key);
        s[7] = 10;
        s[12] = static_cast<std::uint8_t>(asc);
        s[13] = static_cast<std::uint8_t>(ascq);
        return s;
    };
    // The expected reasons follow errno's text when rc is -1, then host or driver timeouts, then
    // the sense when there is one, and otherwise the SCSI status. The entry starting with 0x72 is
    // descriptor-format sense, with key, ASC and ASCQ in bytes 1 to 3.
    const FailedAnswer answers[] = {
        {-1, ENOMEDIUM, 0, 0, 0, {}, "No medium found"},
        {-1, EBUSY, 0, 0, 0, {}, "Device or resource busy"},
        {0, 0, 0, 0x03, 0, {}, "Time-out"},  // host: DID_TIME_OUT
        {0, 0, 0, 0, 0x06, {}, "Time-out"},  // driver: DRIVER_TIMEOUT
        {0, 0, 0, 0x01, 0, {}, "Host adapter error 0x01"},
        {0, 0, 0x02, 0, 0x08, fixed(0x02, 0x3A, 0x01), "No medium"},
        {0, 0, 0x02, 0, 0x08, fixed(0x02, 0x04, 0x01), "Not ready (sense 02/04/01)"},
        {0, 0, 0x02, 0, 0x08, fixed(0x03, 0x11, 0x05), "Medium error (sense 03/11/05)"},
        {0, 0, 0x02, 0, 0x08, {0x72, 0x05, 0x21, 0x00, 0, 0, 0, 0}, "Illegal request (sense 05/21/00)"},
        {0, 0, 0x02, 0, 0, {}, "Check condition"},
        {0, 0, 0x08, 0, 0, {}, "Drive busy"},
    };
    // With RetryTimes 2, each case fails twice, and the reason checked is the one kept from the
    // last attempt.
    Settings().RetryTimes = 2;
    platform::SetScsiIoctlFunction(FailingIoctl);
    for (const FailedAnswer& a : answers) {
        g_failed = &a;
        auto transport = Transport();
        std::vector<std::uint8_t> frames(2352);
        std::atomic<bool> prepared{false};
        EXPECT_FALSE(cdrom::ReadAudio(transport, cdrom::DriveType::Atapi, {0, 1, 2352, frames.data()}, prepared));
        EXPECT_EQ(cdrom::DescribeFailure(transport.LastFailure()), a.reason);
    }
    g_failed = nullptr;
}

}  // namespace
}  // namespace velmora
