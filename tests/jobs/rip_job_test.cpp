// Whole rips through a virtual drive: extraction, encoding, naming and tags, and the
// ways a rip goes wrong.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <filesystem>

#include "cdrom/cd_device.h"
#include "cdrom/disc_toc.h"
#include "pipeline/encoder_binding.h"
#include "pipeline/extract_track.h"
#include "pipeline/job_messages.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "tests/jobs/job_test_bed.h"
#include "tests/support/virtual_drive.h"

namespace velmora {
namespace {

constexpr std::uint32_t kTrackFrames = 150;  // two seconds each
constexpr int kTracks = 3;

// Audio whose every frame differs, so missing or misplaced frames show.
std::string DiscAudio() {
    std::string bytes(kTracks * kTrackFrames * 2352, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size() / 2; ++i)
        platform::PutLE16(p + 2 * i, static_cast<std::uint16_t>(static_cast<std::int16_t>(
                                         8000 * std::sin(static_cast<double>(i) * 0.01) + (i / 1176) % 97)));
    return bytes;
}

class RipJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadEncoder(0));
        setenv("CORVANE_DRIVES", bed.home.path("drives").c_str(), 1);
        std::filesystem::create_directories(bed.home.path("drives"));
        audio_ = DiscAudio();
        test::WriteFile(bed.home.path("disc/disc.bin"), audio_);
        test::WriteFile(bed.home.path("disc/disc.cue"),
                        "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                        "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n  TRACK 03 AUDIO\n    INDEX 01 00:04:00\n");
        out_ = bed.home.path("out").string() + "/";
        Settings().RetryTimes = 1;
    }
    void TearDown() override { unsetenv("CORVANE_DRIVES"); }

    // A drive of `type` with the disc, opened and refreshed; all rows ticked.
    void InsertDisc(const std::string& driveOptions = "--type 0") {
        ASSERT_EQ(test::CorvaneDrive("add E " + driveOptions), 0);
        ASSERT_EQ(test::CorvaneDrive("insert E " + bed.home.path("disc/disc.cue").string()), 0);
        device_.EnumerateDrives();
        ASSERT_TRUE(device_.OpenCdDevice());
        ASSERT_TRUE(cdrom::RefreshDisc(device_, toc_, info_, list_));
        for (int r = 0; r < list_.RowCount(); ++r) list_.SetChecked(r, true);
        info_.Records[2].Artist = "AC/DC";
        list_.SetTitleText(1, "Live: Part 2?");
        CurrentOutputFolder() = out_;
    }

    // Runs the rip the way the dialog starts it and waits until the worker has ended.
    bool Rip() {
        bed.host.SetDisc(&device_, &toc_, &info_, &list_);
        platform::PostMessage(bed.host.handle(), msg::kStartJob, 0, 0);
        QElapsedTimer timer;
        timer.start();
        auto ended = [&] { return bed.dialog.Count(msg::kJobFinished) + bed.dialog.Count(msg::kJobFailed) > 0; };
        while ((!ended() || bed.host.Busy()) && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return bed.dialog.Count(msg::kJobFinished) == 1;
    }

    std::string TrackBytes(int track) const {
        return audio_.substr(static_cast<std::size_t>(track) * kTrackFrames * 2352, kTrackFrames * 2352);
    }
    std::string WavData(const std::string& path) const { return test::ReadFile(path).substr(44); }

    test::JobTestBed bed;
    cdrom::CdDevice device_;
    cdrom::DiscToc toc_;
    DiscInfo info_;
    MemoryTrackList list_;
    std::string audio_;
    std::string out_;
};

TEST_F(RipJobTest, EachOutputFormatGivesNamedFilesWithTheExactAudio) {
    InsertDisc();
    Settings().NamingRule = "<artist>\\<number>-<title>";
    for (int format : {1, 2, 0}) {
        Settings().OutputFormat = format;
        bed.dialog.messages.clear();
        ASSERT_TRUE(Rip()) << format;
        const std::string wav2 = out_ + "AC#DC/02-Live& Part 2#.WAV";
        const std::string mp3 = out_ + "Artist/01-Track 1.MP3";
        EXPECT_EQ(platform::FileExists(wav2), format != 0) << format;
        EXPECT_EQ(platform::FileExists(mp3), format != 1) << format;
        if (format != 0) {
            EXPECT_EQ(WavData(wav2), TrackBytes(1));  // byte for byte from the disc
        }
        std::filesystem::remove_all(out_);
    }
    // MP3 only: the temporary "PW" files are gone.
    for (const auto& entry : std::filesystem::directory_iterator(bed.home.root()))
        EXPECT_NE(entry.path().filename().string().rfind("PW", 0), 0u) << entry.path();
    EXPECT_EQ(bed.dialog.Count(msg::kItemStarted), 3);
}

TEST_F(RipJobTest, NormalizeScalesEachTrackToTheRatioWhileRipping) {
    InsertDisc();
    Settings().OutputFormat = 1;
    Settings().Normalize = 1;
    Settings().NormalizeRatio = 50;
    ASSERT_TRUE(Rip());
    const auto samples = test::ReadWavSamples(out_ + "03-Track 3.WAV");
    int peak = 0;
    for (std::int16_t v : samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_NEAR(peak, 16383, 1);
    // The phases show on the dialog: normalizing after each extraction.
    int phases = 0;
    for (const auto& m : bed.dialog.messages) phases += (m.message == msg::kItemStarted && m.wParam == 1) ? 1 : 0;
    EXPECT_EQ(phases, 3);
}

TEST_F(RipJobTest, TickedRowsRunInListOrder) {
    InsertDisc();
    Settings().OutputFormat = 1;
    list_.SetChecked(0, false);
    ASSERT_TRUE(Rip());
    std::vector<std::string> items;
    for (const auto& m : bed.dialog.messages)
        if (m.message == msg::kItemStarted && m.wParam == 0) items.push_back(m.text);
    EXPECT_EQ(items, (std::vector<std::string>{"Live: Part 2?", "Track 3"}));
}

TEST_F(RipJobTest, UnreadableSectorsFailOrAreSkipped) {
    InsertDisc("--type 0 --bad 180-185");  // inside one chunk of track 2
    Settings().OutputFormat = 1;
    Settings().BufferSize = 26;
    // Without skipping, the job stops at track 2 and the kept file's header matches what
    // was written.
    EXPECT_FALSE(Rip());
    const std::string wav2 = out_ + "02-Live& Part 2#.WAV";
    const std::string partial = test::ReadFile(wav2);
    ASSERT_GE(partial.size(), 44u);
    EXPECT_EQ(platform::GetLE32(reinterpret_cast<const std::uint8_t*>(partial.data()) + 40), partial.size() - 44);
    EXPECT_FALSE(platform::FileExists(out_ + "03-Track 3.WAV"));  // the third track is not tried
    // The line names the drive's reason, the medium error of the unreadable range.
    EXPECT_TRUE(bed.Logged(") Error: Medium error (sense 03/11/00)\n!\n"));

    std::filesystem::remove_all(out_);
    bed.dialog.messages.clear();
    Settings().BoolSkipError = 1;
    ASSERT_TRUE(Rip());
    // One chunk of 26 frames is missing from track 2; its header agrees.
    const std::string skipped = test::ReadFile(wav2);
    EXPECT_EQ(skipped.size(), 44 + (kTrackFrames - 26) * 2352);
    EXPECT_EQ(platform::GetLE32(reinterpret_cast<const std::uint8_t*>(skipped.data()) + 40), skipped.size() - 44);
    EXPECT_EQ(WavData(out_ + "03-Track 3.WAV"), TrackBytes(2));
}

TEST_F(RipJobTest, ADriveThatRejectsTheCommandSetFailsInsteadOfWritingStaleBytes) {
    InsertDisc("--type 3");  // a vendor drive; the settings ask for ATAPI READ CD
    Settings().OutputFormat = 1;
    Settings().DeviceType = 0;
    device_.SetDriveType(cdrom::DriveType::Atapi);
    EXPECT_FALSE(Rip());
    EXPECT_TRUE(bed.Logged(") Error: Illegal request (sense 05/20/00)"));
    EXPECT_FALSE(platform::FileExists(out_ + "01-Track 1.WAV"));  // the warm-up read already failed
}

TEST_F(RipJobTest, CancelLeavesAConsistentWavOrNoTemporaryFile) {
    InsertDisc("--type 0 --speed 1x");
    for (int format : {1, 0}) {
        Settings().OutputFormat = format;
        bed.dialog.messages.clear();
        bed.host.SetDisc(&device_, &toc_, &info_, &list_);
        platform::PostMessage(bed.host.handle(), msg::kStartJob, 0, 0);
        QElapsedTimer timer;
        timer.start();
        while (bed.dialog.Count(msg::kExtractProgress) < 2 && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        platform::PostMessage(bed.host.handle(), msg::kCancelJob, 0, 0);
        while ((bed.dialog.Count(msg::kJobFinished) == 0 || bed.host.Busy()) && timer.elapsed() < 40000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_EQ(bed.dialog.Count(msg::kJobFinished), 1) << format;  // a cancel ends like a finish
        EXPECT_TRUE(bed.Logged(") User canceled the operation."));
        EXPECT_EQ(bed.dialog.Count(msg::kEncodingStarted), 0);
        if (format == 1) {
            const std::string part = test::ReadFile(out_ + "01-Track 1.WAV");
            ASSERT_GT(part.size(), 44u);
            EXPECT_LT(part.size(), 44 + kTrackFrames * 2352);
            EXPECT_EQ(platform::GetLE32(reinterpret_cast<const std::uint8_t*>(part.data()) + 40), part.size() - 44);
        } else {
            for (const auto& entry : std::filesystem::directory_iterator(bed.home.root()))
                EXPECT_NE(entry.path().filename().string().rfind("PW", 0), 0u);
        }
        std::filesystem::remove_all(out_);
    }
}

// A file this process holds open under `folder` that has no name any more: the path of its
// descriptor, or empty.
std::string DeletedFileHeldUnder(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.rfind(folder.string(), 0) == 0 && target.find(" (deleted)") != std::string::npos)
            return entry.path().string();
    }
    return {};
}

// The normalizing phase of the first track either is cancelled or finds its file cut
// short (ScaleWav cannot read it): neither may end with the track's "OK" line or leave a
// temporary file behind. A cancel ends the job as a cancel, a failure as a failure.
TEST_F(RipJobTest, NormalizingThatIsCancelledOrFailsEndsTheTrack) {
    InsertDisc();
    Settings().Normalize = 1;
    auto temporaryFiles = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(bed.home.root()))
            if (entry.path().filename().string().rfind("PW", 0) == 0) found.push_back(entry.path().string());
        return found;
    };
    struct Case { int format; bool cancel; };
    for (const Case c : {Case{0, true}, Case{0, false}, Case{1, false}}) {
        Settings().OutputFormat = c.format;
        bed.dialog.messages.clear();
        Log().Clear();
        bed.dialog.onMessage = [&](const test::RecordedMessage& m) {
            if (m.message != msg::kItemStarted || m.wParam != 1) return;
            if (c.cancel) {
                bed.host.CancelEvent().Set();
            } else if (c.format == 1) {
                std::filesystem::resize_file(m.text, 20);
            } else {
                // The temporary file has no name while the job runs; it is reached through
                // the descriptor the job holds.
                EXPECT_TRUE(temporaryFiles().empty());
                const std::string held = DeletedFileHeldUnder(bed.home.root());
                ASSERT_FALSE(held.empty());
                std::filesystem::resize_file(held, 20);
            }
        };
        const bool finished = Rip();
        const std::string what = "format " + std::to_string(c.format) + (c.cancel ? " cancel" : " failure");
        EXPECT_EQ(finished, c.cancel) << what;  // a cancel ends like a finish, a failure fails
        EXPECT_FALSE(bed.Logged("Extracting Track 1 OK!")) << what;
        EXPECT_TRUE(bed.Logged(c.cancel ? ") User canceled the operation." : "] Error: Can't read file")) << what;
        EXPECT_EQ(bed.dialog.Count(msg::kEncodingStarted), 0) << what;
        EXPECT_FALSE(bed.Logged("Extracting Live& Part 2")) << what;  // the next track is not tried
        EXPECT_TRUE(temporaryFiles().empty()) << what;
        std::filesystem::remove_all(out_);
    }
    bed.dialog.onMessage = nullptr;
}

std::optional<std::uint64_t> ExactlyOneTrack(const std::string&) { return kTrackFrames * 2352; }

TEST_F(RipJobTest, FullDisksAndUncreatableFoldersAreRefusedWithTheirLines) {
    InsertDisc();
    Settings().OutputFormat = 1;
    platform::SetFreeSpaceProbe(&ExactlyOneTrack);
    EXPECT_FALSE(Rip());
    platform::SetFreeSpaceProbe(nullptr);
    EXPECT_TRUE(bed.Logged(") Error: Not enough free disk space at disk: " + out_ + "!"));

    test::WriteFile(bed.home.path("blocker"), "a file");
    CurrentOutputFolder() = bed.home.path("blocker/out/").string();
    bed.dialog.messages.clear();
    EXPECT_FALSE(Rip());
    EXPECT_TRUE(bed.Logged(") Error: can't open file " + bed.home.path("blocker/out/01-Track 1.WAV").string() + "!"));
}

TEST(TrimSilence, KeepsAtLeastOneSecond) {
    struct Case { std::uint32_t start, end, leading, trailing, wantStart, wantEnd; };
    const Case cases[] = {
        {1000, 23500, 150, 150, 1150, 23350},
        {1000, 23500, 30000, 30000, 23425, 23500},
        {0, 100, 0, 0, 0, 100},
    };
    for (const Case& c : cases) {
        std::uint32_t s = c.start, e = c.end;
        TrimSilence(s, e, c.leading, c.trailing);
        EXPECT_EQ(s, c.wantStart);
        EXPECT_EQ(e, c.wantEnd);
        EXPECT_GE(e - s, 75u);
    }
}

}  // namespace
}  // namespace velmora
