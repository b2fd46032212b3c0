/*
 * Tests the cda record format and the reader that gathers track numbers from a list of cda file
 * paths. Serialize and Parse are checked against a fixed 44-byte layout and against random,
 * truncated input. ReadCdaTrackNumbers is checked through real files written under a temporary
 * home, with message boxes caught by a recorder. The reader takes paths from the front of the
 * vector, stores numbers in list order in a fixed array, and stops at the first bad file after
 * showing one message.
 */
#include "shellext/cda_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>

#include "tests/support/message_recorder.h"
#include "tests/support/temp_home.h"

namespace velmora {
namespace {

// The bytes go into a string so tests can change single bytes and write them out as file contents.
std::string Bytes(const cda::Record& r) {
    const auto b = cda::Serialize(r);
    return std::string(b.begin(), b.end());
}

TEST(CdaFile, LayoutAsWrittenForATrack) {
    // Track 3 at LBA 16000, 21000 frames long, on a disc with serial 0x12345678.
    const cda::Record r = cda::MakeRecord(3, 0x12345678, 16000, 21000);
    const auto b = cda::Serialize(r);
    // The RIFF size 36 is 44 minus 8, and the chunk size is 24. Each MSF field is stored as frame,
    // second, minute, pad. The start is 16000 plus 150 frames: 16150 / 75 = 215 s remainder 25,
    // which gives 3:35.25. The length has no offset: 21000 / 75 = 280 s, which gives 4:40.00.
    const std::uint8_t expected[cda::kFileSize] = {
        'R', 'I', 'F', 'F', 36, 0, 0, 0, 'C', 'D', 'D', 'A', 'f', 'm', 't', ' ', 24, 0, 0, 0,
        1, 0,                    // version
        3, 0,                    // track
        0x78, 0x56, 0x34, 0x12,  // serial
        0x80, 0x3E, 0, 0,        // start 16000
        0x08, 0x52, 0, 0,        // length 21000
        25, 35, 3, 0,            // start 16150 frames = 03:35.25
        0, 40, 4, 0,             // length 21000 frames = 04:40.00
    };
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.end()),
              std::vector<std::uint8_t>(std::begin(expected), std::end(expected)));

    // On the way back, start holds the MSF of 16150 and not of the raw 16000.
    cda::Record back;
    ASSERT_EQ(cda::Parse(b.data(), b.size(), back), cda::ParseResult::Ok);
    EXPECT_EQ(back.trackNumber, 3);
    EXPECT_EQ(back.discSerial, 0x12345678u);
    EXPECT_EQ(back.startSector, 16000u);
    EXPECT_EQ(back.lengthSectors, 21000u);
    EXPECT_EQ(back.start, (cda::Msf{3, 35, 25}));
}

// Random and truncated input never reads outside the buffer; only the two tags decide.
TEST(CdaFile, ArbitraryBytesNeverCrashTheParser) {
    // A fixed seed keeps all 5000 rounds the same on every run.
    std::mt19937 rng(1234);
    const auto good = cda::Serialize(cda::MakeRecord(1, 0, 0, 1));
    std::vector<std::uint8_t> data;
    for (int round = 0; round < 5000; ++round) {
        data.assign(good.begin(), good.end());
        // Lengths 0 to 63 cover both truncated records and records longer than 44 bytes; resize
        // zero-fills the tail, and the next line randomizes it.
        data.resize(rng() % 64);
        for (std::size_t i = 44; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(rng());
        const int flips = static_cast<int>(rng() % 4);
        // Zero to three random overwrites, which may land on a tag or leave both tags intact.
        for (int f = 0; f < flips && !data.empty(); ++f) data[rng() % data.size()] = static_cast<std::uint8_t>(rng());
        cda::Record r;
        const cda::ParseResult result = cda::Parse(data.data(), data.size(), r);
        // Ok is expected exactly when at least 44 bytes remain and both RIFF at offset 0 and CDDA
        // at offset 8 survived; std::equal compares only the four characters of each literal.
        const bool tagsIntact = data.size() >= 44 && std::equal(data.begin(), data.begin() + 4, "RIFF") &&
                                std::equal(data.begin() + 8, data.begin() + 12, "CDDA");
        EXPECT_EQ(result == cda::ParseResult::Ok, tagsIntact) << "size " << data.size();
    }
    cda::Record r;
    // A null buffer with length zero must give TooShort and must not be read.
    EXPECT_EQ(cda::Parse(nullptr, 0, r), cda::ParseResult::TooShort);
}

class CdaReaderTest : public ::testing::Test {
protected:
    test::TempHome home;
    test::MessageRecorder messages;
    CdaTrackNumbers numbers{};
    // Starting at -1 lets a test see whether the reader wrote a count at all.
    int count = -1;

    std::string File(const std::string& name, const std::string& bytes) {
        const auto path = home.root() / "cd" / name;
        test::WriteFile(path, bytes);
        return path.string();
    }
    std::string Track(int number) {
        // Each track file has serial 7, start 0 and a length of 75 frames; only the track number
        // differs.
        return File("Track" + std::to_string(number) + ".cda", Bytes(cda::MakeRecord(number, 7, 0, 75)));
    }
};

TEST_F(CdaReaderTest, ReadsNumbersInListOrder) {
    std::vector<std::string> paths = {Track(2), Track(9), Track(4)};
    ASSERT_TRUE(ReadCdaTrackNumbers(paths, numbers, count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ((std::vector<int>(numbers.begin(), numbers.begin() + 3)), (std::vector<int>{2, 9, 4}));
    EXPECT_TRUE(paths.empty());
    EXPECT_TRUE(messages.requests.empty());
}

TEST_F(CdaReaderTest, TrackFieldIsSigned) {
    std::string bytes = Bytes(cda::MakeRecord(1, 0, 0, 75));
    // Bytes 22 and 23 hold the little-endian track field; 0xFFFF reads back as -1.
    bytes[22] = '\xFF';
    bytes[23] = '\xFF';
    std::vector<std::string> paths = {File("odd.cda", bytes)};
    ASSERT_TRUE(ReadCdaTrackNumbers(paths, numbers, count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(numbers[0], -1);
}

TEST_F(CdaReaderTest, FirstBadFileEndsTheReading) {
    std::string wave = Bytes(cda::MakeRecord(1, 0, 0, 75));
    wave.replace(8, 4, "WAVE");
    std::string notRiff = Bytes(cda::MakeRecord(1, 0, 0, 75));
    notRiff.replace(0, 4, "RIFX");
    struct Case {
        const char* name;
        std::string path;
        const char* message;
    };
    // The missing file fails on open. The 43-byte file, the folder and the FIFO fail on read. The
    // two tag mismatches each have their own message.
    const Case cases[] = {
        {"missing", (home.root() / "cd" / "nothing.cda").string(), "Error when opening cda file."},
        {"43 bytes", File("short.cda", Bytes(cda::MakeRecord(1, 0, 0, 75)).substr(0, 43)),
         "Error when reading cda file."},
        {"folder", (home.root() / "cd" / "folder.cda").string(), "Error when reading cda file."},
        {"FIFO without writer", (home.root() / "cd" / "pipe.cda").string(), "Error when reading cda file."},
        {"not RIFF", File("rifx.cda", notRiff), "Not a valid cda file. RIFF format error."},
        {"WAVE", File("song.cda", wave), "Not a valid cda file. CDDA format error."},
    };
    std::filesystem::create_directories(home.root() / "cd" / "folder.cda");
    // The FIFO has no writer, so reading it yields no record; the case needs mkfifo to succeed.
    ASSERT_EQ(::mkfifo((home.root() / "cd" / "pipe.cda").c_str(), 0600), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.requests.clear();
        // Each round rewrites the two good files and places the bad path between them.
        const std::string good1 = Track(5), good2 = Track(7);
        std::vector<std::string> paths = {good1, c.path, good2};
        EXPECT_FALSE(ReadCdaTrackNumbers(paths, numbers, count));
        // Only the first good file counts, and paths keeps the failing path and all after it.
        EXPECT_EQ(count, 1);
        EXPECT_EQ(numbers[0], 5);
        EXPECT_EQ(paths, (std::vector<std::string>{c.path, good2}));
        ASSERT_EQ(messages.requests.size(), 1u);
        EXPECT_EQ(messages.requests[0].text, c.message);
        EXPECT_EQ(messages.requests[0].title, "Velmora");
        EXPECT_EQ(messages.requests[0].buttons, platform::MessageButtons::Ok);
    }
}

TEST_F(CdaReaderTest, EmptyListFailsAndTouchesNothing) {
    std::vector<std::string> paths;
    // The sentinels in numbers[0] and count show that an empty list writes nothing.
    numbers[0] = 42;
    EXPECT_FALSE(ReadCdaTrackNumbers(paths, numbers, count));
    EXPECT_EQ(count, -1);
    EXPECT_EQ(numbers[0], 42);
    EXPECT_TRUE(messages.requests.empty());
}

TEST_F(CdaReaderTest, MoreThanAHundredFilesFillTheArrayAndLeaveTheRest) {
    const std::string path = Track(1);
    // 105 copies of one good path; index 100 is not a file, so success shows the reader stopped
    // before opening it.
    std::vector<std::string> paths(105, path);
    paths[100] = "the first one left";
    ASSERT_TRUE(ReadCdaTrackNumbers(paths, numbers, count));
    EXPECT_EQ(count, kMaxCdaTracks);
    // Five paths left out of 105 means the cap took exactly 100.
    ASSERT_EQ(paths.size(), 5u);
    EXPECT_EQ(paths[0], "the first one left");
    EXPECT_TRUE(messages.requests.empty());
}

}  // namespace
}  // namespace velmora
