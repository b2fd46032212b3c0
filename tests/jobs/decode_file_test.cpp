// The MP3 to WAV step on streams made by an independent encoder, whole and damaged.
#include "decoder/decode_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <csignal>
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
    // The samples of a WAV file's "data" chunk, wherever the writer put it.
    static std::vector<std::int16_t> Pcm(const std::string& wav) {
        const std::string bytes = test::ReadFile(wav);
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
        std::vector<std::int16_t> out;
        for (std::size_t at = 12; at + 8 <= bytes.size(); at += 8 + platform::GetLE32(p + at + 4)) {
            if (bytes.compare(at, 4, "data") != 0) continue;
            const std::size_t end = std::min<std::size_t>(bytes.size(), at + 8 + platform::GetLE32(p + at + 4));
            for (std::size_t i = at + 8; i + 1 < end; i += 2) out.push_back(static_cast<std::int16_t>(platform::GetLE16(p + i)));
            break;
        }
        return out;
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

// lame writes an "Info" frame at the start of a constant-rate stream. It holds no audio:
// the decoded samples line up with a reference decoder's (gapless trimming off), sample for
// sample from the first one.
TEST_F(DecodeFileTest, ConstantRateStreamLinesUpWithAReferenceDecoder) {
    if (std::system("command -v mpg123 >/dev/null 2>&1") != 0) GTEST_SKIP() << "mpg123 is not installed";
    const std::string mp3 = Mp3("cbr_info.mp3", "-b 128");
    ASSERT_NE(test::ReadFile(mp3).find("Info"), std::string::npos);
    ASSERT_TRUE(Decode(mp3, Path("ours.wav")));
    const std::string command = "mpg123 -q --no-gapless -w '" + Path("ref.wav") + "' '" + mp3 + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<std::int16_t> ours = Pcm(Path("ours.wav")), ref = Pcm(Path("ref.wav"));
    ASSERT_GT(ref.size(), 44100u * 2);
    EXPECT_EQ(ours.size(), ref.size());
    int worst = 0;
    for (std::size_t i = 0; i < std::min(ours.size(), ref.size()); ++i)
        worst = std::max(worst, std::abs(ours[i] - ref[i]));
    EXPECT_LE(worst, 8);
}

// A write error inside the frame loop (here: the file size limit, as on a full disk) fails
// the step; the file's header counts the audio that was written whole.
TEST_F(DecodeFileTest, WriteErrorFailsTheStep) {
    const std::string mp3 = Mp3("w.mp3", "-b 128");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 100000;  // room for the header and the first buffer of PCM, not all
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool ok = Decode(mp3, Path("w.wav"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_TRUE(bed.Logged("] File write error."));
    EXPECT_FALSE(bed.Logged("] Decode MPEG file OK!"));
    const std::uint32_t size = DataSize(Path("w.wav"));
    EXPECT_GT(size, 0u);
    EXPECT_EQ(size % 4, 0u);
    EXPECT_LE(44u + size, test::ReadFile(Path("w.wav")).size());
}

// Normalizing the decoded file is part of the step: a cancel or a file it cannot read ends
// the step without its "OK" line.
TEST_F(DecodeFileTest, NormalizingThatIsCancelledOrFailsFailsTheStep) {
    const std::string mp3 = Mp3("n.mp3", "-b 128");
    Settings().Normalize = 1;
    for (const bool cancel : {true, false}) {
        Log().Clear();
        bed.job.cancelled = false;
        bed.dialog.onMessage = [&](const test::RecordedMessage& m) {
            if (m.message != msg::kItemStarted || m.wParam != 1) return;
            if (cancel) bed.host.CancelEvent().Set();
            else std::filesystem::resize_file(m.text, 20);
        };
        EXPECT_FALSE(Decode(mp3, Path("n.wav"))) << cancel;
        EXPECT_EQ(bed.job.cancelled, cancel);
        EXPECT_TRUE(bed.Logged(cancel ? ") User canceled the operation." : "] Error: Can't read file")) << cancel;
        EXPECT_FALSE(bed.Logged("] Decode MPEG file OK!")) << cancel;
    }
    bed.dialog.onMessage = nullptr;
}

// A decode job run by the job host alone (no front end wires anything up) writes into the
// output folder with blanks at both ends and trailing separators taken off.
TEST_F(DecodeFileTest, DecodeJobWritesIntoTheTrimmedOutputFolder) {
    const std::string mp3 = Mp3("song.mp3", "-b 128");
    std::filesystem::create_directories(Path("out"));
    CurrentOutputFolder() = "  " + Path("out") + "/ \t/";
    // A name without extension as long as a file name may be: its ".WAV" name is cut
    // before the extension, on a character boundary, and can still be created.
    std::string longName;
    for (int i = 0; i < 126; ++i) longName += "\u00e9";
    longName += "x";
    std::filesystem::copy_file(mp3, Path(longName));
    RipJob& job = bed.host.FileJob();
    job.tracks.assign(2, RipTrack{});
    job.tracks[0].Title = mp3;
    job.tracks[1].Title = Path(longName);
    platform::PostMessage(bed.host.handle(), msg::kStartJob, 2, msg::kFileJobDecode);
    QElapsedTimer timer;
    timer.start();
    while ((bed.dialog.Count(msg::kJobFinished) + bed.dialog.Count(msg::kJobFailed) == 0 || bed.host.Busy()) &&
           timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(bed.dialog.Count(msg::kJobFinished), 1);
    EXPECT_EQ(job.tracks[0].OutputPath, Path("out") + "/song.WAV");
    EXPECT_GT(DataSize(Path("out") + "/song.WAV"), 44100u * 4);
    const std::string cut = Path("out") + "/" + longName.substr(0, 250) + ".WAV";
    EXPECT_EQ(job.tracks[1].OutputPath, cut);
    EXPECT_GT(DataSize(cut), 44100u * 4);
}

TEST_F(DecodeFileTest, RefusalsAndCancel) {
    test::WriteFile(Path("tiny.mp3"), std::string("\xFF\xFB\x90\x00", 4) + std::string(1000, '\0'));
    EXPECT_FALSE(Decode(Path("tiny.mp3"), Path("tiny.wav")));
    EXPECT_TRUE(bed.Logged("] Bad or unsupported MPEG file."));

    // A missing input, and a FIFO (which would block an ordinary open for ever), are
    // refused before any output is created.
    ASSERT_EQ(::mkfifo(Path("pipe.mp3").c_str(), 0600), 0);
    for (const char* name : {"none", "pipe"}) {
        EXPECT_FALSE(Decode(Path(std::string(name) + ".mp3"), Path(std::string(name) + ".wav")));
        EXPECT_TRUE(bed.Logged("] Can't open input files " + Path(std::string(name) + ".mp3")));
        EXPECT_FALSE(std::filesystem::exists(Path(std::string(name) + ".wav")));
    }

    const std::string mp3 = Mp3("c.mp3", "-b 128");
    bed.host.CancelEvent().Set();
    EXPECT_FALSE(Decode(mp3, Path("c.wav")));
    EXPECT_TRUE(bed.job.cancelled);
    EXPECT_TRUE(bed.Logged("] User canceled."));
    EXPECT_EQ(DataSize(Path("c.wav")), 0u);  // the header was never completed
}

}  // namespace
}  // namespace velmora
