// Decodes streams made by independent encoders and compares the output with
// the floating-point reference decoder, per stream class.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "decoder/stream_walker.h"
#include "tests/decoder/layer1_encoder.h"
#include "tests/decoder/stream_fixtures.h"
#include "tests/decoder/temp_dir.h"

namespace velmora::decoder {
namespace {

using test::Compare;
using test::DecodeWithReference;

enum class Tool { kLame, kTwolame, kFfmpeg, kLayer1 };

// One parameterised case. `name` also becomes the gtest test name, so each must be unique and use
// only letters, digits and underscores.
struct StreamCase {
    const char* name;
    Tool tool;
    int rate;
    int channels;
    const char* args;            // encoder options
    test::Layer1Options layer1;  // for Tool::kLayer1
    // The tone sits at this fraction of the sample rate. For example, 0.49 at 8000 Hz gives 3,920
    // Hz, inside the top subband named by the case below.
    double closing_tone = 0;     // > 0: the signal ends on a tone at this fraction of the rate
};

// Formats the rate in kHz for lame's --resample, so the output rate is pinned to the input rate.
// %g drops useless digits: 44100 becomes "44.1", 22050 becomes "22.05" and 8000 becomes "8".
std::string Resample(int rate) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", rate / 1000.0);
    return text;
}

struct Decoded {
    StreamFormat format;
    std::vector<int16_t> pcm;
    WalkResult walk;
};

// Walks the whole buffer and appends each block of interleaved samples handed to the callback. The
// format is taken from the walk result, so it is what the walker detected, not what the case asked
// for.
Decoded DecodeBytes(const std::vector<uint8_t>& bytes) {
    Decoded d;
    MpegDecoder decoder;
    d.walk = DecodeStream(decoder, bytes.data(), bytes.size(),
                          [&](const int16_t* pcm, size_t values) { d.pcm.insert(d.pcm.end(), pcm, pcm + values); });
    d.format = d.walk.format;
    return d;
}

class DecoderAccuracy : public ::testing::TestWithParam<StreamCase> {};

// Encodes two seconds of the music-like signal and decodes the stream twice, once with the
// reference decoder and once with this decoder. It then requires the same rate, channel count and
// sample count, zero lag, RMS error within 1 LSB and peak error within 8.
TEST_P(DecoderAccuracy, MatchesReferenceWithinOneLsbRms) {
    const StreamCase& c = GetParam();
    test::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const auto wav = dir / "in.wav";
    const auto stream = dir / "out.mpa";
    auto signal = test::MusicLikeSignal(c.rate, c.channels, 2.0);
    if (c.closing_tone > 0) test::AddClosingTone(signal, c.rate, c.channels, c.closing_tone, 0.15, 0.3);
    ASSERT_TRUE(test::WriteWav(wav, signal, c.rate, c.channels));
    std::string command;
    // A missing external tool skips the case instead of failing it. kLayer1 builds no command,
    // because its stream is written directly below.
    switch (c.tool) {
    case Tool::kLame:
        if (!test::HaveProgram("lame")) GTEST_SKIP() << "lame is not installed";
        command =
            "lame --quiet --resample " + Resample(c.rate) + " " + c.args + " " + wav.string() + " " + stream.string();
        break;
    case Tool::kTwolame:
        if (!test::HaveProgram("twolame")) GTEST_SKIP() << "twolame is not installed";
        command = std::string("twolame --quiet ") + c.args + " " + wav.string() + " " + stream.string();
        break;
    case Tool::kFfmpeg:
        if (!test::HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
        command =
            "ffmpeg -nostdin -v error -y -i " + wav.string() + " -c:a mp2 -f mp2 " + c.args + " " + stream.string();
        break;
    case Tool::kLayer1:
        break;
    }
    if (c.tool == Tool::kLayer1) {
        ASSERT_TRUE(test::WriteBytes(stream, test::EncodeLayer1(signal, c.layer1)));
    } else {
        ASSERT_TRUE(test::RunCommand(command)) << command;
    }
    const auto bytes = test::ReadBytes(stream);
    const test::ReferencePcm reference = DecodeWithReference(stream);
    ASSERT_TRUE(reference.ok);
    const Decoded decoded = DecodeBytes(bytes);
    // The walk must reach the end of the data. Stopping on a bad frame would mean part of a stream
    // from a standard encoder was rejected.
    ASSERT_EQ(decoded.walk.end, WalkEnd::kEndOfData);
    EXPECT_EQ(decoded.format.sample_rate, reference.rate);
    ASSERT_EQ(decoded.format.channels, reference.channels);
    const test::Difference diff = Compare(reference.pcm, decoded.pcm, reference.channels, 2304);
    std::printf("[accuracy] %-28s frames %4ld lag %ld rms %.3f peak %d (values %zu/%zu)\n", c.name, decoded.walk.frames,
                diff.lag, diff.rms, diff.peak, decoded.pcm.size(), reference.pcm.size());
    // Stores rms and peak in gtest's report as properties, so accuracy per stream can be followed
    // beyond a pass or fail.
    RecordProperty("rms", std::to_string(diff.rms));
    RecordProperty("peak", diff.peak);
    EXPECT_EQ(diff.lag, 0);
    EXPECT_LE(diff.rms, 1.0);
    EXPECT_LE(diff.peak, 8);
    // Nothing of the reference output may be missing at either end.
    EXPECT_EQ(decoded.pcm.size(), reference.pcm.size());
}

test::Layer1Options L1(int rate, int channels, int index, bool crc = false, bool pad = false, bool joint = false) {
    test::Layer1Options o;
    o.rate = rate;
    o.channels = channels;
    o.bitrate_index = index;
    o.crc = crc;
    o.pad_alternate = pad;
    o.joint_stereo = joint;
    return o;
}

const StreamCase kCases[] = {
    // Layer III from lame, all nine sample rates.
    {"l3_44k_joint_cbr128", Tool::kLame, 44100, 2, "-m j -b 128", {}},
    {"l3_48k_stereo_cbr192", Tool::kLame, 48000, 2, "-m s -b 192", {}},
    {"l3_32k_mono_cbr64", Tool::kLame, 32000, 1, "-b 64", {}},
    {"l3_44k_vbr_xing", Tool::kLame, 44100, 2, "-V 2", {}},
    {"l3_44k_crc", Tool::kLame, 44100, 2, "-p -b 160", {}},
    {"l3_44k_free_format", Tool::kLame, 44100, 2, "--freeformat -b 200", {}},
    {"l3_44k_id3v2", Tool::kLame, 44100, 2, "-b 128 --id3v2-only --tt Title --ta Artist", {}},
    {"l3_22k_joint_cbr64", Tool::kLame, 22050, 2, "-b 64", {}},
    {"l3_24k_vbr", Tool::kLame, 24000, 2, "-V 5", {}},
    {"l3_16k_mono_cbr32", Tool::kLame, 16000, 1, "-b 32", {}},
    {"l3_11k_stereo_cbr32", Tool::kLame, 11025, 2, "-b 32", {}},
    {"l3_12k_mono_cbr24", Tool::kLame, 12000, 1, "-b 24", {}},
    {"l3_8k_mono_cbr16", Tool::kLame, 8000, 1, "-b 16", {}},
    // Its last two frames carry a tone in the top subband (3,875 to 4,000 Hz),
    // which the low rates synthesise.
    {"l3_8k_mono_cbr16_top_subband_ending", Tool::kLame, 8000, 1, "-m m -b 16", {}, 0.49},
    // Layer II from twolame and ffmpeg: the four MPEG-1 allocation tables and MPEG-2.
    {"l2_44k_stereo_192", Tool::kTwolame, 44100, 2, "-m s -b 192", {}},
    {"l2_48k_joint_128", Tool::kTwolame, 48000, 2, "-m j -b 128", {}},
    {"l2_32k_stereo_64", Tool::kTwolame, 32000, 2, "-m s -b 64", {}},
    {"l2_48k_mono_48", Tool::kTwolame, 48000, 1, "-m m -b 48", {}},
    {"l2_44k_joint_crc", Tool::kTwolame, 44100, 2, "-m j -p -d -b 160", {}},
    {"l2_24k_stereo_96", Tool::kTwolame, 24000, 2, "-m s -b 96", {}},
    {"l2_16k_mono_32", Tool::kTwolame, 16000, 1, "-m m -b 32", {}},
    {"l2_ffmpeg_44k_160", Tool::kFfmpeg, 44100, 2, "-b:a 160k", {}},
    {"l2_ffmpeg_22k_mono_64", Tool::kFfmpeg, 22050, 1, "-b:a 64k", {}},
    // Layer I from the test encoder.
    {"l1_44k_stereo_384_pad", Tool::kLayer1, 44100, 2, "", L1(44100, 2, 12, false, true)},
    {"l1_48k_mono_192_crc", Tool::kLayer1, 48000, 1, "", L1(48000, 1, 6, true)},
    {"l1_32k_joint_320", Tool::kLayer1, 32000, 2, "", L1(32000, 2, 10, false, false, true)},
    {"l1_22k_stereo_192", Tool::kLayer1, 22050, 2, "", L1(22050, 2, 12)},
    {"l1_24k_mono_128", Tool::kLayer1, 24000, 1, "", L1(24000, 1, 8)},
    {"l1_16k_stereo_160", Tool::kLayer1, 16000, 2, "", L1(16000, 2, 10, true, true)},
};

// Uses each case's name as the test suffix, giving names such as
// Streams/DecoderAccuracy.MatchesReferenceWithinOneLsbRms/l3_44k_crc that can be picked with
// --gtest_filter.
INSTANTIATE_TEST_SUITE_P(Streams, DecoderAccuracy, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::decoder
