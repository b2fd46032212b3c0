// The table of contents: rows, track table, DiscId, VolumeId, the refresh and the
// clipboard text.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "app/settings.h"
#include "cdrom/cd_device.h"
#include "cdrom/disc_toc.h"
#include "platform/corvane_client.h"
#include "platform/little_endian.h"
#include "tests/cdrom/fake_corvane.h"
#include "tests/support/temp_home.h"

namespace velmora {
namespace {

// One track descriptor of the fake answer: start is the track's first frame as an LBA, and control
// goes unchanged into the descriptor's second byte.
struct TocTrack {
    int number;
    std::uint32_t start;
    std::uint8_t control = 0x10;  // audio; 0x14 is a data track
};

// A READ TOC answer with the given tracks and lead-out.
std::array<std::uint8_t, 804> MakeToc(int first, int last, const std::vector<TocTrack>& tracks, std::uint32_t leadOut) {
    // The 804 bytes hold a 4-byte header and 100 descriptors of 8 bytes, so at most 99 tracks plus
    // the lead-out fit. Each descriptor puts control at byte 1, the track number at byte 2 and the
    // start as big-endian at bytes 4 to 7.
    std::array<std::uint8_t, 804> raw{};
    // The length field counts the bytes after itself: first and last, then one descriptor per
    // track and one for the lead-out. Two tracks give 2 + 8 * 3 = 26.
    const std::size_t length = 2 + 8 * (tracks.size() + 1);
    raw[0] = static_cast<std::uint8_t>(length >> 8);
    raw[1] = static_cast<std::uint8_t>(length);
    raw[2] = static_cast<std::uint8_t>(first);
    raw[3] = static_cast<std::uint8_t>(last);
    std::size_t at = 4;
    for (const TocTrack& t : tracks) {
        raw[at + 1] = t.control;
        raw[at + 2] = static_cast<std::uint8_t>(t.number);
        platform::PutBE32(&raw[at + 4], t.start);
        at += 8;
    }
    // The lead-out descriptor always follows the last track, with track number 0xAA and audio
    // control.
    raw[at + 1] = 0x10;
    raw[at + 2] = 0xAA;
    platform::PutBE32(&raw[at + 4], leadOut);
    return raw;
}

// discId is the expected ComputeDiscId result. name becomes the suffix of the test name.
struct TocCase {
    const char* name;
    int first, last;
    std::vector<TocTrack> tracks;
    std::uint32_t leadOut;
    std::uint32_t discId;
    // Expected rows as "number|title|length|size".
    std::vector<std::string> rows;
};

// Joins the four texts with '|' so that a row compares as one string against the case's
// expectations.
std::string RowText(const TrackRow& r) { return r.number + "|" + r.title + "|" + r.length + "|" + r.size; }

class TocCases : public ::testing::TestWithParam<TocCase> {};

TEST_P(TocCases, RowsTrackTableAndDiscId) {
    const TocCase& c = GetParam();
    cdrom::DiscToc toc;
    toc.raw = MakeToc(c.first, c.last, c.tracks, c.leadOut);
    const std::vector<TrackRow> rows = cdrom::BuildTocRows(toc);
    std::vector<std::string> texts;
    for (const TrackRow& r : rows) texts.push_back(RowText(r));
    // An empty rows list skips the text check, so a case can test only the track table and the
    // DiscId.
    if (!c.rows.empty()) {
        EXPECT_EQ(texts, c.rows);
    }
    ASSERT_EQ(toc.trackCount, static_cast<int>(c.tracks.size()));
    for (int i = 0; i < toc.trackCount; ++i) {
        EXPECT_EQ(rows[i].itemData, i);
        EXPECT_EQ(toc.tracks[i].start, c.tracks[i].start);
        // Each track ends where the next one starts, and the last track ends at the lead-out.
        EXPECT_EQ(toc.tracks[i].end, i + 1 < toc.trackCount ? c.tracks[i + 1].start : c.leadOut);
    }
    EXPECT_EQ(cdrom::ComputeDiscId(toc.raw.data()), c.discId) << std::hex << cdrom::ComputeDiscId(toc.raw.data());
}

// Starts fall every 15000 frames, which is 200 seconds at 75 frames a second.
std::vector<TocTrack> TwelveTracks() {
    std::vector<TocTrack> t;
    for (int i = 0; i < 12; ++i) t.push_back({i + 1, static_cast<std::uint32_t>(i) * 15000u});
    return t;
}

// The expected DiscIds read as digit sum << 24 | seconds << 8 | track count. The digit sum adds
// the digits of each track's whole seconds, and the seconds run from the first start to the
// lead-out, so FirstTrackTwo has (9150 - 150) / 75 = 120. Sizes are frames * 2352 bytes in units
// of 1048576 with two decimals, so 11250 frames give 25.23.
INSTANTIATE_TEST_SUITE_P(
    CdromDiscs, TocCases,
    ::testing::Values(
        // Two 150-second tracks: digit sums 6 + 6, 300 seconds, two tracks.
        TocCase{"WorkedExample", 1, 2, {{1, 0}, {2, 11250}}, 22500, 0x0C012C02,
                {"01|Track 1|02:30|25.23", "02|Track 2|02:30|25.23"}},
        // Twelve 200-second tracks, the last ending at the lead-out.
        TocCase{"TwelveTracks", 1, 12, TwelveTracks(), 180000, ((12u * 2u) << 24) | (2400u << 8) | 12u, {}},
        // 74 frames are 0 whole seconds: "00:00" and nothing added to the digit sum.
        TocCase{"ShortTrack", 1, 2, {{1, 0}, {2, 74}}, 7574, (1u << 24) | (100u << 8) | 2u,
                {"01|Track 1|00:00|0.17", "02|Track 2|01:40|16.82"}},
        // A data track is listed like an audio track.
        TocCase{"MixedMode", 1, 2, {{1, 0, 0x14}, {2, 30000}}, 33000, ((4u + 4u) << 24) | (440u << 8) | 2u,
                {"01|Track 1|06:40|67.29", "02|Track 2|00:40|6.73"}},
        // Numbers count list positions, titles show the disc's track numbers.
        TocCase{"FirstTrackTwo", 2, 3, {{2, 150}, {3, 4650}}, 9150, ((6u + 6u) << 24) | (120u << 8) | 2u,
                {"01|Track 2|01:00|10.09", "02|Track 3|01:00|10.09"}}),
    [](const ::testing::TestParamInfo<TocCase>& info) { return std::string(info.param.name); });

// The answer holds one descriptor but claims 255 tracks. The rows stop at 99, and the two identity
// calls have no expected value: they only have to return.
TEST(CdromToc, TrackNumbersOutsideTheAnswerStayInBounds) {
    cdrom::DiscToc toc;
    toc.raw = MakeToc(1, 255, {{1, 0}}, 100);  // claims 255 tracks
    EXPECT_EQ(cdrom::BuildTocRows(toc).size(), 99u);
    cdrom::ComputeDiscId(toc.raw.data());
    cdrom::MediaIdentity(toc.raw.data());

    // When the last track comes before the first, there are no rows and the track count is zero.
    toc.raw = MakeToc(5, 2, {}, 100);  // last before first
    EXPECT_TRUE(cdrom::BuildTocRows(toc).empty());
    EXPECT_EQ(toc.trackCount, 0);
}

// A plain length splits frames at 75 a second and 60 seconds a minute, so 16000 gives 213 s and 25
// frames, which is 3:33:25. The absolute address adds the lead-in, which is 2 s here (3:35:25).
TEST(CdromMsf, FramesAndAbsoluteAddresses) {
    using cdrom::Msf;
    struct Case {
        std::uint32_t frames;
        Msf plain;     // as a length
        Msf absolute;  // as the address of that LBA
    };
    const Case cases[] = {
        {0, {0, 0, 0}, {0, 2, 0}},
        {74, {0, 0, 74}, {0, 2, 74}},
        {4499, {0, 59, 74}, {1, 1, 74}},
        {16000, {3, 33, 25}, {3, 35, 25}},
        {449849, {99, 57, 74}, {99, 59, 74}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Msf::FromFrames(c.frames), c.plain) << c.frames;
        EXPECT_EQ(Msf::FromLba(c.frames), c.absolute) << c.frames;
        EXPECT_EQ(c.plain.Frames(), c.frames);
        EXPECT_EQ(c.absolute.Frames(), c.frames + cdrom::kLeadInFrames);
    }
    // Packing puts minute, second and frame into one byte each: 3, 35, 25 become 0x03, 0x23, 0x19.
    EXPECT_EQ((Msf{3, 35, 25}.Packed()), 0x032319u);
}

TEST(CdromVolumeId, FromTheMediaIdentity) {
    // The leading decimal digits are printed in upper-case hex: 1234 gives 4D2, "255abc" gives FF,
    // and text with no digits gives 0.
    EXPECT_EQ(cdrom::VolumeIdFromAnswer("1234"), "4D2");
    EXPECT_EQ(cdrom::VolumeIdFromAnswer("255abc"), "FF");
    EXPECT_EQ(cdrom::VolumeIdFromAnswer("none"), "0");

    // Two tracks: starts 00:02:00 and 02:32:00 as MSF, plus frame field 0 and 22500 frames.
    cdrom::DiscToc toc;
    toc.raw = MakeToc(1, 2, {{1, 0}, {2, 11250}}, 22500);
    // Track 2 starts at 11250 frames, which is 150 s plus the 2 s lead-in, packed as 0x022000. The
    // sum 512 + 139264 + 22500 = 162276 is the 279E4 expected below.
    EXPECT_EQ(cdrom::MediaIdentity(toc.raw.data()), 0x000200u + 0x022000u + 22500u);
    // Until readOk is set, the VolumeId stays empty whatever the raw table holds.
    EXPECT_EQ(cdrom::QueryVolumeId(toc), "");  // nothing read yet
    toc.readOk = true;
    EXPECT_EQ(cdrom::QueryVolumeId(toc), "279E4");

    // Three tracks: the sum of the start addresses alone; 33 frames show in the frame field.
    toc.raw = MakeToc(1, 3, {{1, 33}, {2, 4500}, {3, 9000}}, 20000);
    // Track 1 at frame 33 packs as 0x000221. Tracks at 4500 and 9000 frames are 62 s and 122 s, so
    // they pack as 0x010200 and 0x020200.
    EXPECT_EQ(cdrom::MediaIdentity(toc.raw.data()), 0x000221u + 0x010200u + 0x020200u);
}

TEST(CdromClipboard, TitleTwoTabsLengthPerRow) {
    std::vector<TrackRow> rows(2);
    rows[0].number = "01", rows[0].title = "Intro", rows[0].length = "01:02", rows[0].size = "10.00";
    rows[1].title = "Song", rows[1].length = "03:04";
    // Only title and length go to the clipboard, joined by two tabs, with each row ending in CRLF.
    // An empty list gives an empty text.
    EXPECT_EQ(cdrom::TocClipboardText(rows), "Intro\t\t01:02\r\nSong\t\t03:04\r\n");
    EXPECT_EQ(cdrom::TocClipboardText({}), "");
}

// The refresh over a device whose one drive answers READ TOC.
class CdromRefreshTest : public ::testing::Test {
protected:
    // RetryTimes 2 makes a rejected READ TOC go out twice. CORVANE_DRIVES points at a private
    // folder that holds a single drive folder, E.
    void SetUp() override {
        Settings().RetryTimes = 2;
        setenv("CORVANE_DRIVES", home_.path("drives").c_str(), 1);
        std::filesystem::create_directories(home_.path("drives/E"));
        // Every request is delivered with status GOOD. Only a command whose first CDB byte is 0x43
        // gets the table copied into its buffer, or status 0x02 while discPresent is false.
        fake.respond = [this](const test::FakeCorvaneCall& call, std::uint8_t* record, std::uint8_t* buffer) {
            record[3] = 0;
            if (call.record[48] == 0x43) {
                if (!discPresent) record[3] = 0x02;  // NOT READY: buffer untouched
                else std::memcpy(buffer, answer.data(), answer.size());
            }
            return true;
        };
        // The lambda reads answer and discPresent when each request comes in, so a test can change
        // them after SetUp.
        answer = MakeToc(1, 2, {{1, 0}, {2, 11250}}, 22500);
        device.SetCorvaneClient(&client);
        device.EnumerateDrives();
        // Respond is installed before enumeration and opening, so the requests these steps send
        // also get status GOOD.
        ASSERT_TRUE(device.OpenCdDevice());
    }

    test::TempHome home_;
    test::FakeCorvane fake;
    platform::CorvaneClient client{fake.Api()};
    cdrom::CdDevice device;
    std::array<std::uint8_t, 804> answer{};
    bool discPresent = true;
    cdrom::DiscToc toc;
    DiscInfo info;
    MemoryTrackList list;
};

TEST_F(CdromRefreshTest, RowsTakeStoredTitlesAndTheLoaderGetsIdAndTrackNumbers) {
    std::uint32_t seenId = 0;
    std::vector<int> seenNumbers;
    bool playerFirst = false;
    // The loader returns the titles in DiscInfo records numbered from 1, so record 1 titles the
    // first row.
    auto loader = [&](std::uint32_t id, const std::vector<int>& numbers, DiscInfo& di) {
        seenId = id;
        seenNumbers = numbers;
        di.Count = 3;
        di.Records[1].Title = "Intro";
        di.Records[2].Title = "Song";
        return true;
    };
    // The stale row must be gone before the player callback runs and must not come back after the
    // refresh.
    list.AppendRow({"99", "stale", "", "", 0, true});
    // The last argument receives the table just read. The test asserts it runs while the list is
    // still empty and after readOk is set.
    ASSERT_TRUE(cdrom::RefreshDisc(device, toc, info, list, loader, [&](const cdrom::DiscToc& read) { playerFirst = list.RowCount() == 0 && read.readOk; }));
    EXPECT_TRUE(playerFirst);
    // 0x0C012C02 is the WorkedExample DiscId of the same two-track answer.
    EXPECT_EQ(seenId, 0x0C012C02u);
    EXPECT_EQ(seenNumbers, (std::vector<int>{1, 2}));
    ASSERT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.Row(0).title, "Intro");
    EXPECT_EQ(list.Row(1).title, "Song");
    EXPECT_EQ(list.Row(1).length, "02:30");
    // New rows come up unchecked, unlike the stale row that was added checked.
    EXPECT_FALSE(list.Row(0).checked);
    EXPECT_EQ(cdrom::QueryVolumeId(toc), "279E4");
}

TEST_F(CdromRefreshTest, NoDiscOrNoDatabaseLeavesTheListEmpty) {
    auto loader = [](std::uint32_t, const std::vector<int>&, DiscInfo&) { return true; };
    ASSERT_TRUE(cdrom::RefreshDisc(device, toc, info, list, loader));
    const auto before = toc.raw;

    // A rejected READ TOC is not a disc: empty list, previous table kept, no VolumeId.
    discPresent = false;
    fake.calls.clear();
    EXPECT_FALSE(cdrom::RefreshDisc(device, toc, info, list, loader));
    // Both requests are READ TOC attempts; once they are refused, no further command is sent.
    EXPECT_EQ(fake.calls.size(), 2u);  // RetryTimes 2
    EXPECT_EQ(list.RowCount(), 0);
    // The failed read keeps the previous table and track count but clears what QueryVolumeId
    // needs.
    EXPECT_EQ(toc.raw, before);
    EXPECT_EQ(toc.trackCount, 2);
    EXPECT_EQ(cdrom::QueryVolumeId(toc), "");

    // Even with a disc present, a loader that returns false fails the refresh and leaves the list
    // empty.
    discPresent = true;
    EXPECT_FALSE(cdrom::RefreshDisc(device, toc, info, list,
                                    [](std::uint32_t, const std::vector<int>&, DiscInfo&) { return false; }));
    EXPECT_EQ(list.RowCount(), 0);
}

}  // namespace
}  // namespace velmora
