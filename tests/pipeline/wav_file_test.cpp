/*
 * Tests the WAV header code against bytes written into a temporary folder and read back, checking
 * little-endian fields at fixed offsets of the 44-byte header. A CD track header is written first
 * as a placeholder and rewritten once the frames are in. A header record is sent through Serialize
 * and Parse, and decoded-audio headers are picked by a selector and later finished in place. The
 * readers accept only CD audio, the data size is bounded by the file, and File reports failures
 * instead of throwing.
 */
#include "pipeline/wav_file.h"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "platform/little_endian.h"
#include "tests/support/temp_home.h"

namespace velmora {
namespace {

using platform::GetLE16;
using platform::GetLE32;

// Views the string's bytes as unsigned so GetLE16 and GetLE32 can read fields at header offsets.
const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

class WavFileTest : public ::testing::Test {
protected:
    // Gives each test a path inside the temporary home, which the fixture keeps for the length of
    // the test.
    std::string PathOf(const std::string& name) { return home_.path(name).string(); }
    test::TempHome home_;
};

TEST_F(WavFileTest, CdTrackHeaderIsFixedUpAfterTheFrames) {
    const std::string path = PathOf("track.wav");
    File file;
    ASSERT_TRUE(file.Open(path, File::Mode::CreateWrite));
    // The first header carries a zero data size so the frames start at offset 44; the second call
    // after the loop fills in the real sizes over it.
    ASSERT_TRUE(WriteCdWavHeader(file, 0));
    std::vector<std::uint8_t> chunk(26 * 2352, 0x5A);
    std::uint32_t written = 0;
    // Writes 1000 frames of 2352 bytes in blocks of 26; the last block is 1000 - 988 = 12 frames,
    // so written ends at 2352000.
    for (std::uint32_t frames = 0; frames < 1000; frames += 26) {
        const std::size_t n = std::min<std::uint32_t>(26, 1000 - frames) * 2352u;
        ASSERT_TRUE(file.Write(chunk.data(), n));
        written += static_cast<std::uint32_t>(n);
    }
    ASSERT_TRUE(WriteCdWavHeader(file, written));
    ASSERT_TRUE(file.Close());

    const std::string bytes = test::ReadFile(path);
    // 44 header bytes plus 2352000 sample bytes.
    ASSERT_EQ(bytes.size(), 2352044u);
    const auto* b = Bytes(bytes);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // The RIFF size counts everything after its first 8 bytes: 2352044 - 8 = 2352036.
    EXPECT_EQ(GetLE32(b + 4), 2352036u);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(GetLE32(b + 16), 16u);
    EXPECT_EQ(GetLE16(b + 20), 1);
    EXPECT_EQ(GetLE16(b + 22), 2);
    EXPECT_EQ(GetLE32(b + 24), 44100u);
    // 44100 samples times 2 channels times 2 bytes gives 176400 bytes per second; the block align
    // of 4 is 2 channels times 2 bytes.
    EXPECT_EQ(GetLE32(b + 28), 176400u);
    EXPECT_EQ(GetLE16(b + 32), 4);
    EXPECT_EQ(GetLE16(b + 34), 16);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(GetLE32(b + 40), 2352000u);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[44]), 0x5A);  // the samples follow directly
    // The data size equals the bytes after the header, so the second header write replaced the
    // first rather than appending.
    EXPECT_EQ(GetLE32(b + 40), bytes.size() - 44);
}

TEST_F(WavFileTest, HeaderRecordRoundTrips) {
    // A non-CD tag and fmt size show that Parse reads every field instead of assuming CD values.
    WavHeader h = WavHeader::CdAudio(1234);
    h.formatTag = 7;
    h.fmtSize = 18;
    const WavHeader back = WavHeader::Parse(h.Serialize());
    EXPECT_EQ(back.Serialize(), h.Serialize());
    // 1234 data bytes plus the 36 header bytes after the first 8 give 1270.
    EXPECT_EQ(back.riffSize, 1270u);
    EXPECT_EQ(back.formatTag, 7);
}

TEST_F(WavFileTest, DecodedAudioHeaders) {
    struct Case {
        int selector;
        std::uint32_t rate;
        std::uint16_t channels, bits;
        bool written;
        std::uint16_t tag;
        std::uint32_t bytesPerSecond;
        std::uint16_t blockAlign;
    };
    // Selector 10 gives tag 7 with 8000 * 1 * 1 bytes per second, and selector 0 gives tag 1.
    // Twelve bits take 2 bytes, so 44100 * 1 * 2 = 66150. Selector 3 writes nothing and the call
    // returns false.
    const Case cases[] = {
        {10, 8000, 1, 8, true, 7, 8000, 1},
        {0, 22050, 2, 16, true, 1, 88200, 4},
        {0, 44100, 1, 12, true, 1, 66150, 2},  // rounded up to whole bytes
        {3, 44100, 2, 16, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        // Every case reuses one path, so CreateWrite must start the file empty for the refused
        // case to find no bytes.
        const std::string path = PathOf("decoded.wav");
        File file;
        ASSERT_TRUE(file.Open(path, File::Mode::CreateWrite));
        EXPECT_EQ(WriteWavHeader(file, c.rate, c.channels, c.bits, c.selector), c.written);
        file.Close();
        const std::string bytes = test::ReadFile(path);
        if (!c.written) {
            EXPECT_TRUE(bytes.empty());
            continue;
        }
        ASSERT_EQ(bytes.size(), 44u);
        const auto* b = Bytes(bytes);
        // No data has been written yet, so the RIFF size is 36 and the data size 0.
        EXPECT_EQ(GetLE32(b + 4), 36u);
        EXPECT_EQ(GetLE16(b + 20), c.tag);
        EXPECT_EQ(GetLE16(b + 22), c.channels);
        EXPECT_EQ(GetLE32(b + 24), c.rate);
        EXPECT_EQ(GetLE32(b + 28), c.bytesPerSecond);
        EXPECT_EQ(GetLE16(b + 32), c.blockAlign);
        EXPECT_EQ(GetLE16(b + 34), c.bits);
        EXPECT_EQ(GetLE32(b + 40), 0u);
    }
}

TEST_F(WavFileTest, FinishWavHeaderKeepsThePositionAndTheFormat) {
    const std::string path = PathOf("decoded.wav");
    File file;
    ASSERT_TRUE(file.Open(path, File::Mode::CreateWrite));
    // 8000 Hz, mono, 8 bits, selector 10: tag 7.
    ASSERT_TRUE(WriteWavHeader(file, 8000, 1, 8, 10));
    const std::string first(1000, 'a');
    ASSERT_TRUE(file.Write(first.data(), first.size()));
    // A data size of 1000 makes the RIFF size 1036, and the position check shows the rewrite
    // returns to where the file stood.
    ASSERT_TRUE(FinishWavHeader(file, 1000));
    EXPECT_EQ(file.Position(), 1044u);
    ASSERT_TRUE(file.Write("bb", 2));  // appends, does not land in the header
    file.Close();

    const std::string bytes = test::ReadFile(path);
    ASSERT_EQ(bytes.size(), 1046u);
    EXPECT_EQ(GetLE32(Bytes(bytes) + 4), 1036u);
    EXPECT_EQ(GetLE32(Bytes(bytes) + 40), 1000u);
    EXPECT_EQ(GetLE16(Bytes(bytes) + 20), 7);
    EXPECT_EQ(bytes.substr(1044), "bb");
}

// Serializes a CD header with a data size of 8, overriding only the fields the readers check.
std::string HeaderBytes(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits, std::uint32_t fmtSize) {
    WavHeader h = WavHeader::CdAudio(8);
    h.samplesPerSecond = rate;
    h.channels = channels;
    h.bitsPerSample = bits;
    h.fmtSize = fmtSize;
    const auto b = h.Serialize();
    return std::string(b.begin(), b.end());
}

TEST_F(WavFileTest, ReadersAcceptOnlyCdAudioAndNameTheFile) {
    // Each log line starts with a bracketed local timestamp; the patterns match any time and end
    // with the path and "!".
    const std::string cantRead = R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] Error: Can't read file )";
    const std::string unsupported =
        R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] Error: Can't support this wave format of file )";
    struct Case {
        const char* name;
        std::string bytes;
        const std::string* refusal;  // nullptr: accepted
    };
    // An 18-byte fmt chunk shifts the data chunk; the header is still taken as 44 bytes.
    const std::string eighteen = HeaderBytes(44100, 2, 16, 18) + std::string(8, '\0');
    // Only 44100 Hz, stereo, 16-bit headers are accepted; a 43-byte or empty file yields no header
    // and gets the read error instead.
    const Case cases[] = {
        {"cd.wav", HeaderBytes(44100, 2, 16, 16) + std::string(8, '\0'), nullptr},
        {"fmt18.wav", eighteen, nullptr},
        {"48k.wav", HeaderBytes(48000, 2, 16, 16), &unsupported},
        {"mono.wav", HeaderBytes(44100, 1, 16, 16), &unsupported},
        {"8bit.wav", HeaderBytes(44100, 2, 8, 16), &unsupported},
        {"short.wav", HeaderBytes(44100, 2, 16, 16).substr(0, 43), &cantRead},
        {"empty.wav", "", &cantRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf(c.name);
        // Each case has its own file name so the log line can be checked for that path.
        test::WriteFile(path, c.bytes);
        File file;
        ASSERT_TRUE(file.Open(path, File::Mode::Read));
        const WavAcceptance result = ReadAcceptedWavHeader(file, path);
        if (!c.refusal) {
            ASSERT_TRUE(result.ok());
            EXPECT_TRUE(result.logLine.empty());
            EXPECT_EQ(file.Position(), 44u);  // samples are read on from the header's end
            continue;
        }
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(std::regex_match(result.logLine, std::regex(*c.refusal + path + "!")))
            << result.logLine;
    }
}

TEST_F(WavFileTest, DataSizeIsBoundedByTheFile) {
    // A data size near the 32-bit limit is cut to the file size minus the 44 header bytes (144 -
    // 44 = 100); a file shorter than the header gives 0, and a data size that fits is kept.
    WavHeader h = WavHeader::CdAudio(0xFFFFFFF0u);
    EXPECT_EQ(BoundedDataSize(h, 144), 100u);
    EXPECT_EQ(BoundedDataSize(h, 10), 0u);
    h.dataSize = 40;
    EXPECT_EQ(BoundedDataSize(h, 144), 40u);
}

TEST_F(WavFileTest, FileReportsFailuresInsteadOfThrowing) {
    File file;
    // The parent folder does not exist, so the open fails with ENOENT and ErrorText still gives
    // some text.
    EXPECT_FALSE(file.Open(PathOf("missing/none.wav"), File::Mode::Read));
    EXPECT_EQ(file.LastError(), ENOENT);
    EXPECT_FALSE(file.ErrorText().empty());
    EXPECT_FALSE(file.Open(home_.root().string(), File::Mode::Read));  // a folder is no file
    char byte;
    // After the failed opens no file is open, so Read returns 0, Write returns false and
    // ReadWavHeader has no value.
    EXPECT_EQ(file.Read(&byte, 1), 0u);
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(ReadWavHeader(file).has_value());

    const std::string path = PathOf("gone.wav");
    test::WriteFile(path, "x");
    // Remove succeeds once and returns false when the file is already gone.
    EXPECT_TRUE(File::Remove(path));
    EXPECT_FALSE(File::Remove(path));
}

}  // namespace
}  // namespace velmora
