#include "pipeline/normalize.h"

#include <gtest/gtest.h>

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

    const std::string missing = Path("none.wav");
    EXPECT_FALSE(bed.RunOnWorker([&] { return NormalizeFile(missing, bed.job); }));
    EXPECT_TRUE(bed.Logged("] Error: Can't open file " + missing + "!"));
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

}  // namespace
}  // namespace velmora
