/*
 * Runs the MP3 encode step on generated WAV files through a job test bed and checks its outputs,
 * log lines and dialog messages. SetUp loads encoder 0, points the current output folder at a
 * fresh "out/" folder and puts the job in encode-only, keep-WAV mode. AddSource appends a track
 * and makes it current, then Encode runs EncodeTrack on the bed's worker. The last test checks the
 * encoder configuration record and output naming without encoding anything.
 */
#include "pipeline/encoder_binding.h"

#include <gtest/gtest.h>
#include <cmath>
#include <sys/stat.h>

#include "pipeline/job_messages.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "tests/jobs/job_test_bed.h"

namespace velmora {
namespace {

// Interleaved stereo at 44100 Hz: a 220 Hz tone plus a 331 Hz tone whose phase drifts with sin(t),
// at most 9000 in size. The right channel is the left inverted at half level. `frames` counts
// sample pairs, so Music(44100) is one second, or 176400 bytes.
std::vector<std::int16_t> Music(std::size_t frames) {
    std::vector<std::int16_t> s(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 44100.0;
        const double v = 6000 * std::sin(2 * M_PI * 220 * t) + 3000 * std::sin(2 * M_PI * 331 * t + std::sin(t));
        s[2 * i] = static_cast<std::int16_t>(v);
        s[2 * i + 1] = static_cast<std::int16_t>(-v / 2);
    }
    return s;
}

class EncodeTrackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadEncoder(0)) << "liblame_enc.so beside the test";
        // The path ends in a slash, so expected outputs are written as out_ + file name.
        out_ = bed.home.path("out/").string();
        platform::CreateDirectoryPath(out_);
        CurrentOutputFolder() = out_;
        bed.job.encodeOnly = true;
        bed.job.keepWav = true;
    }
    RipTrack& AddSource(const std::string& name, const std::vector<std::int16_t>& samples, std::uint32_t rate = 44100,
                        std::uint16_t channels = 2) {
        const std::string path = bed.home.path(name).string();
        test::WriteCdWav(path, samples, rate, channels);
        bed.job.tracks.push_back({});
        bed.job.tracks.back().Title = path;
        // current is the index of the track just added, which is the one Encode works on.
        bed.job.current = bed.job.tracks.size() - 1;
        return bed.job.tracks.back();
    }
    bool Encode() { return bed.RunOnWorker([&] { return EncodeTrack(bed.job); }); }

    test::JobTestBed bed;
    std::string out_;
};

// The options and the About box name the library and the encoder inside it.
TEST_F(EncodeTrackTest, TheEngineIsNamedAsTheLibraryWithItsEncodersVersion) {
    EncoderVersionInfo version;
    ASSERT_TRUE(QueryEncoderVersion(version));
    EXPECT_EQ(EncoderDisplayName(),
              "lame_enc (LAME " + std::to_string(version.major) + "." + std::to_string(version.minor) + ")");
    EXPECT_EQ(version.major, 3);  // the system's libmp3lame, 3.100 on Debian 12
}

TEST_F(EncodeTrackTest, EncodeOnlyMakesATaggedMp3NamedAfterTheSource) {
    // Only the last extension is replaced: "b.c.wav" becomes "b.c.MP3".
    RipTrack& t = AddSource("b.c.wav", Music(44100));
    ASSERT_TRUE(Encode());
    EXPECT_EQ(t.OutputPath, out_ + "b.c.MP3");
    const std::string mp3 = test::ReadFile(t.OutputPath);
    ASSERT_GT(mp3.size(), 10000u);
    EXPECT_EQ(mp3.substr(0, 3), "ID3");  // version 2 tag by default, TCON "(12)"
    EXPECT_NE(mp3.find("(12)"), std::string::npos);
    EXPECT_TRUE(platform::FileExists(t.Title));  // the source stays
    EXPECT_TRUE(bed.Logged(") Encoding " + t.Title + " ..."));
    EXPECT_TRUE(bed.Logged(") Encoding " + t.Title + " OK!"));
    EXPECT_EQ(bed.dialog.messages.front().message, msg::kEncodingStarted);
    // The last dialog message is a progress report of 1000, the full value.
    EXPECT_EQ(bed.dialog.messages.back().message, msg::kEncodeProgress);
    EXPECT_EQ(bed.dialog.messages.back().wParam, 1000u);
}

TEST_F(EncodeTrackTest, HeaderOnlyAndWholeChunkFilesStillGiveAnMp3) {
    // Zero samples gives a WAV with a header and no audio, and 27648 samples are 13824 stereo
    // frames.
    for (std::size_t samples : {std::size_t{0}, std::size_t{9216 * 3}}) {
        RipTrack& t = AddSource("edge" + std::to_string(samples) + ".wav", std::vector<std::int16_t>(samples, 7));
        ASSERT_TRUE(Encode()) << samples;
        EXPECT_TRUE(platform::FileExists(t.OutputPath));
    }
}

TEST_F(EncodeTrackTest, RefusedInputsLogTheirLineAndLeaveNoMp3) {
    // A FIFO without a writer would block an ordinary open of the input for ever.
    const std::string fifo = bed.home.path("pipe.wav").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    test::WriteFile(bed.home.path("short.wav").string(), std::string(20, 'x'));
    test::WriteCdWav(bed.home.path("22k.wav").string(), Music(1000), 22050);
    struct Case {
        const char* name;
        std::string line;
    };
    const Case cases[] = {
        {"22k.wav", "] Error: Can't support this wave format of file "},
        {"short.wav", "] Error: Can't read file "},
        {"pipe.wav", ") Error: can't open file "},
        {"missing.wav", ") Error: can't open file "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bed.job.tracks.push_back({});
        bed.job.tracks.back().Title = bed.home.path(c.name).string();
        bed.job.current = bed.job.tracks.size() - 1;
        EXPECT_FALSE(Encode());
        EXPECT_TRUE(bed.Logged(c.line + bed.job.tracks.back().Title + "!"));
        // The stem is cut at the last dot, so "22k.wav" gives "22k", the name an output would have
        // taken.
        const std::string stem = std::string(c.name).substr(0, std::string(c.name).rfind('.'));
        EXPECT_FALSE(platform::FileExists(out_ + stem + ".MP3"));
    }
}

// These probes report exactly a quarter of one second's 176400 bytes (44100), and one byte more.
std::optional<std::uint64_t> QuarterMinusNothing(const std::string&) { return 176400 / 4; }
std::optional<std::uint64_t> QuarterPlusOne(const std::string&) { return 176400 / 4 + 1; }

// The check is strict: 44100 free bytes fail and 44101 pass. The probe is cleared at the end so it
// does not carry into later tests.
TEST_F(EncodeTrackTest, FreeSpaceMustExceedAQuarterOfTheAudio) {
    AddSource("second.wav", Music(44100));  // 176,400 bytes of audio
    platform::SetFreeSpaceProbe(&QuarterMinusNothing);
    EXPECT_FALSE(Encode());
    EXPECT_TRUE(bed.Logged(") Error: Not enough free disk space at disk: " + out_ + "!"));
    platform::SetFreeSpaceProbe(&QuarterPlusOne);
    EXPECT_TRUE(Encode());
    platform::SetFreeSpaceProbe(nullptr);
}

TEST_F(EncodeTrackTest, CancelDeletesTheOutputAndLogsNoOk) {
    RipTrack& t = AddSource("long.wav", Music(44100 * 4));
    bed.host.CancelEvent().Set();
    // With cancel set before the step starts, the step still returns true. The cancel shows
    // instead in job.cancelled, in the missing output file and in the log.
    EXPECT_TRUE(Encode());
    EXPECT_TRUE(bed.job.cancelled);
    EXPECT_FALSE(platform::FileExists(t.OutputPath));
    EXPECT_TRUE(bed.Logged(") User canceled the operation."));
    EXPECT_FALSE(bed.Logged(" OK!"));
}

TEST_F(EncodeTrackTest, CancelInTemporaryModeRemovesTheTemporaryWavAndTheMp3) {
    // A rip's encode step: the WAV is the job's temporary file, the MP3 is named by the rule.
    bed.job.encodeOnly = false;
    bed.job.keepWav = false;
    // Extraction leaves the nameless temporary file open in the job.
    const std::string source = bed.home.path("source.wav").string();
    test::WriteCdWav(source, Music(44100 * 2));
    const std::string wav = test::ReadFile(source);
    // The temporary file is made nameless in the temporary folder and filled with a whole WAV
    // file, including its header.
    ASSERT_TRUE(bed.job.tempWav.CreateNameless(platform::TemporaryFolder(), "PW"));
    ASSERT_TRUE(bed.job.tempWav.Write(wav.data(), wav.size()));
    bed.job.tracks.push_back({});
    RipTrack& t = bed.job.tracks.back();
    t.Title = "Song";
    bed.job.current = 0;
    bed.host.CancelEvent().Set();
    EXPECT_TRUE(Encode());
    EXPECT_TRUE(bed.job.cancelled);
    // In rip mode the name is the one-based track number, "01" for index 0, then the title.
    EXPECT_EQ(t.OutputPath, out_ + "01-Song.MP3");
    EXPECT_FALSE(platform::FileExists(t.OutputPath));
    EXPECT_FALSE(bed.job.tempWav.IsOpen());  // closed, and with it gone
}

TEST_F(EncodeTrackTest, WithoutAnEncoderTheStepFailsWithALine) {
    AddSource("a.wav", Music(100));
    // Loading fails, and the step that follows finds no library loaded and logs its line.
    ASSERT_FALSE(LoadEncoder(1));  // engine 1 does not exist: nothing is loaded
    EXPECT_FALSE(Encode());
    EXPECT_TRUE(bed.Logged(") Error: No MP3 encoder library is loaded!"));
}

TEST(EncoderConfig, RecordFromTheSettings) {
    test::TempHome home;
    // Settings are reset to defaults first, so values from earlier tests do not reach the record.
    Settings() = AppSettings{};
    Settings().StereoMode = 1;
    Settings().BitRate = 0;
    Settings().MaxBitRate = 13;
    Settings().WriteVBRHeader = 1;
    Settings().EnableVBR = 0;
    Settings().Private = 0;
    const auto r = BuildEncoderConfig();
    // Fields are read as little-endian 32-bit values at fixed byte offsets.
    auto at = [&](int offset) { return platform::GetLE32(r.data() + offset); };
    EXPECT_EQ(at(0), 256u);
    EXPECT_EQ(at(8), 331u);
    EXPECT_EQ(at(12), 44100u);
    EXPECT_EQ(at(20), 2u);   // joint stereo is code 2
    // BitRate and MaxBitRate are indexes: 0 gives 32 and 13 gives 320 kbit/s, the first and last
    // entries of the MPEG-1 Layer III rate list.
    EXPECT_EQ(at(24), 32u);
    EXPECT_EQ(at(28), 320u);
    EXPECT_EQ(at(32), 2u);   // High Quality
    EXPECT_EQ(at(36), 1u);
    EXPECT_EQ(at(48), 0u);   // private
    EXPECT_EQ(at(56), 1u);   // copyright
    EXPECT_EQ(at(64), 0u);   // no VBR header without VBR
    // Every byte from offset 76 to the end of the record is zero.
    for (std::size_t i = 76; i < r.size(); ++i) ASSERT_EQ(r[i], 0) << i;
    // The folder loses its trailing blanks and extra separators before the name is joined, and a
    // name without an extension just gets ".MP3".
    EXPECT_EQ(EncodeOnlyOutputPath("/a/b.c.wav", "/out/ "), "/out/b.c.MP3");
    EXPECT_EQ(EncodeOnlyOutputPath("plain", "/out//"), "/out/plain.MP3");
}

}  // namespace
}  // namespace velmora
