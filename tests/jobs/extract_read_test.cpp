// Extraction's reads against a virtual drive: the warm-up read of a very short disc and the
// reason each failed read gives in the log.
#include <gtest/gtest.h>

#include <filesystem>

#include "cdrom/cd_device.h"
#include "cdrom/disc_toc.h"
#include "pipeline/extract_track.h"
#include "pipeline/job_messages.h"
#include "platform/files.h"
#include "tests/jobs/job_test_bed.h"
#include "tests/support/virtual_drive.h"

namespace velmora {
namespace {

class ExtractReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("CORVANE_DRIVES", bed.home.path("drives").c_str(), 1);
        std::filesystem::create_directories(bed.home.path("drives"));
        Settings().RetryTimes = 1;
        Settings().OutputFormat = 1;
        CurrentOutputFolder() = bed.home.path("out").string() + "/";
        bed.job.dialog = bed.dialog.handle();
        bed.job.keepWav = true;
    }
    void TearDown() override { unsetenv("CORVANE_DRIVES"); }

    // Drive E with a one-track disc of `frames` frames whose every byte differs from its
    // neighbours; the job holds that track.
    void InsertDisc(std::uint32_t frames, const std::string& driveOptions = "") {
        audio_.resize(frames * 2352);
        for (std::size_t i = 0; i < audio_.size(); ++i) audio_[i] = static_cast<char>(i * 7 + i / 2352);
        test::WriteFile(bed.home.path("disc.bin"), audio_);
        ASSERT_EQ(test::CorvaneDrive("add E --type 0 " + driveOptions), 0);
        ASSERT_EQ(test::CorvaneDrive("insert E " + bed.home.path("disc.bin").string()), 0);
        device_.EnumerateDrives();
        ASSERT_TRUE(device_.OpenCdDevice());
        ASSERT_TRUE(cdrom::ReadDiscToc(device_, toc_));
        RipTrack track;
        track.StartLba = toc_.tracks[0].start;
        track.EndLba = toc_.tracks[0].end;
        track.Title = "Short";
        bed.job.device = &device_;
        bed.job.tracks = {track};
        bed.job.current = 0;
    }

    bool Extract() {
        return bed.RunOnWorker([&] { return ExtractTrack(bed.job); });
    }

    test::JobTestBed bed;
    cdrom::CdDevice device_;
    cdrom::DiscToc toc_;
    std::string audio_;
};

TEST_F(ExtractReadTest, DiscShorterThanTheBufferIsReadWhole) {
    // The warm-up read must stop at the lead-out, whatever the buffer holds.
    for (int bufferSize : {26, 255}) {
        InsertDisc(10);
        Settings().BufferSize = bufferSize;
        ASSERT_TRUE(Extract()) << bufferSize;
        const std::string wav = test::ReadFile(bed.job.tracks[0].OutputPath);
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(wav.substr(44), audio_) << bufferSize;
        EXPECT_FALSE(bed.Logged("Error")) << bufferSize;
        std::filesystem::remove_all(CurrentOutputFolder());
        ASSERT_EQ(test::CorvaneDrive("remove E"), 0);
    }
}

TEST_F(ExtractReadTest, AFailedReadLogsTheDrivesReason) {
    // `then` runs after the disc's table of contents was read: a disc taken out, or one
    // inserted again, whose first request then goes undelivered.
    struct Case {
        const char* driveOptions;
        std::string then;
        const char* logged;
    };
    const Case cases[] = {
        {"--bad 0-3", "", ") Error: Medium error (sense 03/11/00)\n!\n"},
        {"", "eject E", ") Error: No medium\n!\n"},
        {"--fail-first 1", "insert E " + bed.home.path("disc.bin").string(),
         ") Error: Request not delivered\n!\n"},
    };
    for (const Case& c : cases) {
        Settings().RetryTimes = 2;  // the open and the TOC read get past a first failure
        InsertDisc(100, c.driveOptions);
        Settings().RetryTimes = 1;
        if (!c.then.empty()) {
            ASSERT_EQ(test::CorvaneDrive(c.then), 0);
        }
        Settings().BufferSize = 26;
        bed.dialog.messages.clear();
        EXPECT_FALSE(Extract()) << c.logged;
        EXPECT_TRUE(bed.Logged(c.logged)) << c.logged;
        EXPECT_FALSE(bed.Logged("Input/output error")) << c.logged;
        ASSERT_EQ(test::CorvaneDrive("remove E"), 0);
    }
}

TEST_F(ExtractReadTest, ProgressIsPostedOnlyWhenItMoves) {
    // 2,000 one-frame reads make 1,000 distinct thousandths: one post for each, rising, and
    // the closing 1000.
    InsertDisc(2000);
    Settings().BufferSize = 1;
    ASSERT_TRUE(Extract());
    std::vector<platform::WParam> posted;
    for (const auto& m : bed.dialog.messages)
        if (m.message == msg::kExtractProgress) posted.push_back(m.wParam);
    ASSERT_EQ(posted.size(), 1001u);
    for (std::size_t i = 1; i + 1 < posted.size(); ++i) EXPECT_EQ(posted[i], posted[i - 1] + 1) << i;
    EXPECT_EQ(posted.front(), 0u);
    EXPECT_EQ(posted.back(), 1000u);
}

}  // namespace
}  // namespace velmora
