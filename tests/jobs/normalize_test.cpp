#include "pipeline/normalize.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "pipeline/job_messages.h"
#include "tests/jobs/job_test_bed.h"

namespace velmora {
namespace {

TEST(NormalizeArithmetic, WorkedExamples) {
    const double half = NormalizationGain(95, 16384);
    EXPECT_NEAR(half, 1.8999420, 1e-7);
    const double full = NormalizationGain(100, 32768);
    struct Case { std::int16_t in; double gain; std::int16_t out; };
    const Case cases[] = {
        {16384, half, 31129}, {-16384, half, -31128}, {1, half, 2}, {-1, half, -1},
        {-32768, full, -32766}, {30000, full, 29999}, {0, NormalizationGain(95, 0), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ScaleSample(c.in, c.gain), c.out) << c.in;
}

class NormalizeFileTest : public ::testing::Test {
protected:
    std::string Path(const char* name) { return bed.home.path(name).string(); }
    test::JobTestBed bed;
};

TEST_F(NormalizeFileTest, ScalesToTheRatioInBlocksAndReportsPhases) {
    // 10,000 data bytes: two whole blocks and a final block of 592 bytes.
    std::vector<std::int16_t> samples(5000, 100);
    samples[10] = -16384;
    samples[4999] = 16384;
    const std::string path = Path("a.wav");
    test::WriteCdWav(path, samples);
    EXPECT_TRUE(bed.RunOnWorker([&] { return NormalizeFile(path, bed.job); }));

    const auto out = test::ReadWavSamples(path);
    ASSERT_EQ(out.size(), 5000u);
    EXPECT_EQ(out[10], -31128);
    EXPECT_EQ(out[4999], 31129);  // the last block, shorter than 4,704 bytes, is scaled too
    EXPECT_EQ(out[0], ScaleSample(100, NormalizationGain(95, 16384)));

    const auto& m = bed.dialog.messages;
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].message, msg::kItemStarted);
    EXPECT_EQ(m[0].wParam, 2u);  // seeking the peak
    EXPECT_EQ(m[0].text, path);
    EXPECT_EQ(m[1].wParam, 1u);  // normalizing: no progress before the final one
    EXPECT_EQ(m[2].message, msg::kExtractProgress);
    EXPECT_EQ(m[2].wParam, 1000u);
}

TEST_F(NormalizeFileTest, OddLengthsSilenceAndRefusedFormats) {
    // An odd data length: the last byte stays as it was.
    const std::string odd = Path("odd.wav");
    test::WriteCdWav(odd, {1000, -2000});
    std::string bytes = test::ReadFile(odd) + "\x7f";
    bytes[40] = 9;  // data size 9
    test::WriteFile(odd, bytes);
    EXPECT_TRUE(bed.RunOnWorker([&] { return NormalizeFile(odd, bed.job); }));
    EXPECT_EQ(test::ReadFile(odd).back(), '\x7f');

    const std::string silent = Path("silent.wav");
    test::WriteCdWav(silent, std::vector<std::int16_t>(3000, 0));
    EXPECT_TRUE(bed.RunOnWorker([&] { return NormalizeFile(silent, bed.job); }));
    for (std::int16_t s : test::ReadWavSamples(silent)) ASSERT_EQ(s, 0);

    const std::string narrow = Path("22k.wav");
    test::WriteCdWav(narrow, {1, 2, 3, 4}, 22050);
    EXPECT_FALSE(bed.RunOnWorker([&] { return NormalizeFile(narrow, bed.job); }));
    EXPECT_TRUE(bed.Logged("] Error: Can't support this wave format of file " + narrow + "!"));
    // ScaleWav does not check the format: a job's own file is scaled whatever it says.
    EXPECT_TRUE(bed.RunOnWorker([&] { return ScaleWav(bed.dialog.handle(), narrow, 2.0, bed.job); }));
    EXPECT_EQ(test::ReadWavSamples(narrow), (std::vector<std::int16_t>{2, 4, 6, 8}));

    // A missing file, and a FIFO, which would block the worker in its open for ever.
    const std::string fifo = Path("pipe.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& refused : {Path("none.wav"), fifo}) {
        EXPECT_FALSE(bed.RunOnWorker([&] { return NormalizeFile(refused, bed.job); }));
        EXPECT_TRUE(bed.Logged("] Error: Can't open file " + refused + "!"));
        EXPECT_FALSE(bed.RunOnWorker([&] { return ScaleWav(bed.dialog.handle(), refused, 2.0, bed.job); }));
    }
}

TEST_F(NormalizeFileTest, CancelStopsBetweenBlocksAndSetsTheFlag) {
    const std::string path = Path("long.wav");
    test::WriteCdWav(path, std::vector<std::int16_t>(200000, 1000));
    bed.host.CancelEvent().Set();
    EXPECT_FALSE(bed.RunOnWorker([&] { return NormalizeFile(path, bed.job); }));
    EXPECT_TRUE(bed.job.cancelled);
    EXPECT_TRUE(bed.Logged(") User canceled the operation."));
    EXPECT_EQ(test::ReadWavSamples(path)[0], 1000);  // nothing scaled yet
}

std::vector<platform::WParam> ProgressOf(const std::vector<test::RecordedMessage>& messages) {
    std::vector<platform::WParam> values;
    for (const auto& m : messages) {
        if (m.message == msg::kExtractProgress) values.push_back(m.wParam);
        if (m.message == msg::kItemStarted) values.push_back(900000 + m.wParam);  // phase marks
    }
    return values;
}

TEST_F(NormalizeFileTest, ReportsEveryFiftiethAndThirtiethBlockAndCancelKeepsTheScaledPrefix) {
    // 100 whole blocks and 100 bytes more: the passes read ahead of the blocks they report.
    constexpr std::size_t kBlockSamples = 2352;
    std::vector<std::int16_t> samples(100 * kBlockSamples + 50, 1000);
    samples[7] = 16384;
    const std::string path = Path("long.wav");
    test::WriteCdWav(path, samples);
    bool scaling = false;
    bed.dialog.onMessage = [&](const test::RecordedMessage& m) {
        if (m.message == msg::kItemStarted) scaling = m.wParam == 1;
        if (scaling && m.message == msg::kExtractProgress) bed.host.CancelEvent().Set();
    };
    EXPECT_FALSE(bed.RunOnWorker([&] { return NormalizeFile(path, bed.job); }));
    EXPECT_TRUE(bed.job.cancelled);
    EXPECT_EQ(ProgressOf(bed.dialog.messages), (std::vector<platform::WParam>{900002, 500, 1000, 900001, 300}));

    // Cancelled at the first test after block 30: exactly the first 30 blocks are scaled.
    const auto out = test::ReadWavSamples(path);
    const std::int16_t scaled = ScaleSample(1000, NormalizationGain(95, 16384));
    ASSERT_EQ(out.size(), samples.size());
    EXPECT_EQ(out[7], 31129);
    EXPECT_EQ(out[30 * kBlockSamples - 1], scaled);
    EXPECT_EQ(out[30 * kBlockSamples], 1000);
    EXPECT_EQ(std::count(out.begin(), out.end(), scaled), static_cast<long>(30 * kBlockSamples - 1));

    // Run again to the end: ScaleWav posts every 26th block and a final 1000.
    bed.dialog.messages.clear();
    bed.dialog.onMessage = nullptr;
    const std::string whole = Path("whole.wav");
    test::WriteCdWav(whole, samples);
    EXPECT_TRUE(bed.RunOnWorker([&] { return ScaleWav(bed.dialog.handle(), whole, 2.0, bed.job); }));
    EXPECT_EQ(ProgressOf(bed.dialog.messages), (std::vector<platform::WParam>{260, 520, 780, 1000}));
    const auto doubled = test::ReadWavSamples(whole);
    EXPECT_TRUE(std::all_of(doubled.begin() + 8, doubled.end(), [](std::int16_t s) { return s == 2000; }));
}

TEST_F(NormalizeFileTest, AFileShrunkDuringThePeakPassEndsThereWithoutACrash) {
    // The host's handling of SIGBUS is its own: normalizing takes no signal over.
    struct sigaction before {}, after {};
    ASSERT_EQ(sigaction(SIGBUS, nullptr, &before), 0);
    // 2,000 blocks; at the first progress report another process cuts the file to 1,000.
    // Past the new end the peak pass reads short and stops as at the end of the file; the
    // loud sample in the lost part counts for nothing.
    constexpr std::size_t kBlockSamples = 2352;
    std::vector<std::int16_t> samples(2000 * kBlockSamples, 100);
    samples[5 * kBlockSamples] = 16384;
    samples[1500 * kBlockSamples] = 32000;
    const std::string path = Path("shrinking.wav");
    test::WriteCdWav(path, samples);
    const std::uintmax_t kept = 44 + 1000 * 2 * kBlockSamples;
    bed.dialog.onMessage = [&](const test::RecordedMessage& m) {
        if (m.message == msg::kExtractProgress && m.wParam == 25) std::filesystem::resize_file(path, kept);
    };
    EXPECT_TRUE(bed.RunOnWorker([&] { return NormalizeFile(path, bed.job); }));
    EXPECT_EQ(std::filesystem::file_size(path), kept);
    const auto out = test::ReadWavSamples(path);
    EXPECT_EQ(out[5 * kBlockSamples], 31129);
    EXPECT_EQ(out[999 * kBlockSamples], ScaleSample(100, NormalizationGain(95, 16384)));
    ASSERT_EQ(sigaction(SIGBUS, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace velmora
