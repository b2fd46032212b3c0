// The MP3 to WAV step on streams made by an independent encoder, whole and damaged.
#include "decoder/decode_file.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "pipeline/job_messages.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "tests/jobs/job_test_bed.h"

namespace velmora {
namespace {

class DecodeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v lame >/dev/null 2>&1") != 0) GTEST_SKIP() << "lame is not installed";
        std::vector<std::int16_t> samples(44100 * 2 * 2);
        for (std::size_t i = 0; i < samples.size() / 2; ++i) {
            const double v = 9000 * std::sin(i * 0.031) + 4000 * std::sin(i * 0.0071 + std::sin(i * 0.0003));
            samples[2 * i] = static_cast<std::int16_t>(v);
            samples[2 * i + 1] = static_cast<std::int16_t>(-v * 0.6);
        }
        wav_ = Path("source.wav");
        test::WriteCdWav(wav_, samples);
    }
    std::string Path(const std::string& name) { return bed.home.path(name).string(); }
    // Encodes the source with lame and the given options.
    std::string Mp3(const std::string& name, const std::string& options) {
        const std::string out = Path(name);
        const std::string command = "lame --quiet " + options + " '" + wav_ + "' '" + out + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return out;
    }
    bool Decode(const std::string& in, const std::string& out) {
        return bed.RunOnWorker([&] { return DecodeFile(in, out, bed.job); });
    }
    static std::uint32_t DataSize(const std::string& wav) {
        const std::string bytes = test::ReadFile(wav);
        return bytes.size() < 44 ? 0 : platform::GetLE32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 40);
    }

    test::JobTestBed bed;
    std::string wav_;
};

TEST_F(DecodeFileTest, TaggedVbrStreamStartsAfterItsXingFrame) {
    const std::string plain = Mp3("cbr.mp3", "-b 128 --nohist -t");  // no Xing frame
    const std::string tagged = Mp3("vbr.mp3", "-V 4 --id3v2-only --tt Title --ta Artist");
    ASSERT_TRUE(Decode(plain, Path("cbr.wav")));
    ASSERT_TRUE(Decode(tagged, Path("vbr.wav")));
    EXPECT_TRUE(bed.Logged("] Decode MPEG file OK!"));
    // Both hold the same number of frames' worth of audio: the Xing frame gave no samples,
    // and the variable-rate stream's last frames, smaller than its first, are not lost.
    EXPECT_EQ(DataSize(Path("vbr.wav")), DataSize(Path("cbr.wav")));
    EXPECT_EQ(DataSize(Path("cbr.wav")) % (1152 * 4), 0u);
    const std::string header = test::ReadFile(Path("vbr.wav")).substr(0, 44);
    EXPECT_EQ(header.substr(0, 4), "RIFF");
    EXPECT_EQ(platform::GetLE32(reinterpret_cast<const std::uint8_t*>(header.data()) + 24), 44100u);
}

TEST_F(DecodeFileTest, LowRateMonoStreamKeepsItsFormat) {
    const std::string mp3 = Mp3("low.mp3", "-m m --resample 22.05 -b 32");
    ASSERT_TRUE(Decode(mp3, Path("low.wav")));
    const std::string bytes = test::ReadFile(Path("low.wav"));
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    EXPECT_EQ(platform::GetLE16(p + 22), 1u);
    EXPECT_EQ(platform::GetLE32(p + 24), 22050u);
    EXPECT_EQ(platform::GetLE16(p + 32), 2u);
}

TEST_F(DecodeFileTest, DamagedStreamsKeepWhatWasDecoded) {
    const std::string good = test::ReadFile(Mp3("good.mp3", "-b 128 -t"));
    ASSERT_TRUE(Decode(Path("good.mp3"), Path("good.wav")));
    const std::uint32_t whole = DataSize(Path("good.wav"));

    // Junk before the first frame is skipped, also when the stream's first sync falls where
    // the search does not look.
    test::WriteFile(Path("junk.mp3"), std::string(2000, '\x11') + good);
    ASSERT_TRUE(Decode(Path("junk.mp3"), Path("junk.wav")));
    EXPECT_GT(DataSize(Path("junk.wav")), whole * 9 / 10);

    // Cut in the middle of a frame: the frames before it stay, the job goes on.
    test::WriteFile(Path("cut.mp3"), good.substr(0, good.size() / 2 + 101));
    ASSERT_TRUE(Decode(Path("cut.mp3"), Path("cut.wav")));
    const std::uint32_t cut = DataSize(Path("cut.wav"));
    EXPECT_GT(cut, whole / 3);
    EXPECT_LT(cut, whole);
    EXPECT_EQ(test::ReadFile(Path("cut.wav")).size(), 44u + cut);

    // Two streams one after the other decode as one.
    test::WriteFile(Path("twice.mp3"), good + good);
    ASSERT_TRUE(Decode(Path("twice.mp3"), Path("twice.wav")));
    EXPECT_EQ(DataSize(Path("twice.wav")), 2 * whole);

    // Flipped bits anywhere: never a crash, always a finished WAV or a refusal line.
    std::string flipped = good;
    for (std::size_t i = 500; i < flipped.size(); i += 997) flipped[i] = static_cast<char>(flipped[i] ^ (1 << (i % 8)));
    test::WriteFile(Path("flipped.mp3"), flipped);
    if (Decode(Path("flipped.mp3"), Path("flipped.wav"))) {
        EXPECT_EQ(test::ReadFile(Path("flipped.wav")).size(), 44u + DataSize(Path("flipped.wav")));
    }
}

// Mutated streams, fuzz-style, through the whole step (tag reading, first-frame search,
// buffers, decoder, WAV writing): every run ends with a refusal line or a WAV file whose
// header matches its length, and never with a crash (the sanitizer build runs this too).
TEST_F(DecodeFileTest, MutatedStreamsAlwaysEndCleanly) {
    const std::string seeds[] = {test::ReadFile(Mp3("m1.mp3", "-b 64 -t")),
                                 test::ReadFile(Mp3("m2.mp3", "-V 6 --id3v2-only --tt Seed")),
                                 test::ReadFile(Mp3("m3.mp3", "-m m --resample 16 -b 24 -p"))};
    std::uint32_t rng = 20261212;
    auto next = [&rng] { return rng = rng * 1664525u + 1013904223u; };
    for (int round = 0; round < 150; ++round) {
        std::string bytes = seeds[round % 3];
        switch (next() % 4) {
        case 0:  // flipped bits
            for (int k = 0; k < 1 + static_cast<int>(next() % 40); ++k) bytes[next() % bytes.size()] ^= static_cast<char>(1u << (next() % 8));
            break;
        case 1:  // truncated
            bytes.resize(next() % bytes.size());
            break;
        case 2:  // junk in front or in the middle
            bytes.insert(next() % (bytes.size() + 1), std::string(next() % 3000, static_cast<char>(next())));
            break;
        default:  // overwritten run of random bytes
            for (std::size_t at = next() % bytes.size(), n = next() % 500; n-- && at < bytes.size(); ++at)
                bytes[at] = static_cast<char>(next());
        }
        const std::string in = Path("mut.mp3"), out = Path("mut.wav");
        test::WriteFile(in, bytes);
        std::filesystem::remove(out);
        if (Decode(in, out)) {
            ASSERT_EQ(test::ReadFile(out).size(), 44u + DataSize(out)) << "round " << round;
        }
    }
}

TEST_F(DecodeFileTest, RefusalsAndCancel) {
    test::WriteFile(Path("tiny.mp3"), std::string("\xFF\xFB\x90\x00", 4) + std::string(1000, '\0'));
    EXPECT_FALSE(Decode(Path("tiny.mp3"), Path("tiny.wav")));
    EXPECT_TRUE(bed.Logged("] Bad or unsupported MPEG file."));

    EXPECT_FALSE(Decode(Path("none.mp3"), Path("none.wav")));
    EXPECT_TRUE(bed.Logged("] Can't open input files " + Path("none.mp3")));

    const std::string mp3 = Mp3("c.mp3", "-b 128");
    bed.host.CancelEvent().Set();
    EXPECT_FALSE(Decode(mp3, Path("c.wav")));
    EXPECT_TRUE(bed.job.cancelled);
    EXPECT_TRUE(bed.Logged("] User canceled."));
    EXPECT_EQ(DataSize(Path("c.wav")), 0u);  // the header was never completed
}

}  // namespace
}  // namespace velmora
