// Where the decoder writes its PCM: any address the caller gives, exactly the
// bytes it reports, nothing around them. Runs under every vector path.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "decoder/stream_walker.h"
#include "tests/decoder/layer1_encoder.h"
#include "tests/decoder/stream_fixtures.h"
#include "tests/decoder/temp_dir.h"

namespace velmora::decoder {
namespace {

constexpr int16_t kGuard = 0x5A5A;

// Decodes every frame of `bytes` into a buffer of guard values, each frame
// `shift` values past a 64-byte boundary, and checks the guards around what
// each frame reports as produced. Returns the PCM of all frames.
std::vector<int16_t> DecodeShifted(const std::vector<uint8_t>& bytes, size_t shift) {
    std::vector<int16_t> all;
    size_t at = FindFirstFrame(bytes.data(), bytes.size(), 0);
    MpegHeader header;
    int bit_rate = 0;
    const int first = ReadFrameHeader(bytes.data() + at, bytes.size() - at, header, bit_rate);
    MpegDecoder decoder;
    if (first <= 0 || !InitDecoder(decoder, header, first)) {
        ADD_FAILURE() << "no stream";
        return all;
    }
    const size_t values = static_cast<size_t>(GetStreamFormat(decoder).values_per_frame);
    std::vector<int16_t> buffer(values + 128);
    // The buffer itself starts on a 64-byte boundary after this offset.
    const size_t base = (64 - reinterpret_cast<uintptr_t>(buffer.data()) % 64) % 64 / sizeof(int16_t);
    int16_t* pcm = buffer.data() + base + shift;
    while (at < bytes.size()) {
        std::fill(buffer.begin(), buffer.end(), kGuard);
        const DecodeResult r = DecodeFrame(decoder, bytes.data() + at, bytes.size() - at, pcm, values);
        if (r.consumed == 0) break;
        EXPECT_EQ(r.produced, values * sizeof(int16_t));
        auto intact = [](const int16_t* from, const int16_t* to) {
            return std::all_of(from, to, [](int16_t v) { return v == kGuard; });
        };
        if (!intact(buffer.data(), pcm) || !intact(pcm + values, buffer.data() + buffer.size())) {
            ADD_FAILURE() << "frame at byte " << at << " wrote outside its output (shift " << shift << ")";
            break;
        }
        all.insert(all.end(), pcm, pcm + values);
        at += r.consumed;
    }
    return all;
}

struct OutputCase {
    const char* name;
    int channels;
    bool layer3;  // from lame; layer I from the test encoder otherwise
};

class DecoderOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(DecoderOutput, SameSamplesAtAnyAddressAndNothingAroundThem) {
    const OutputCase& c = GetParam();
    const auto signal = test::MusicLikeSignal(44100, c.channels, 1.0);
    std::vector<uint8_t> bytes;
    test::TempDir dir;
    if (c.layer3) {
        if (!test::HaveProgram("lame")) GTEST_SKIP() << "lame is not installed";
        ASSERT_TRUE(test::WriteWav(dir / "in.wav", signal, 44100, c.channels));
        ASSERT_TRUE(
            test::RunCommand("lame --quiet -t -b 128 " + (dir / "in.wav").string() + " " + (dir / "out.mp3").string()));
        bytes = test::ReadBytes(dir / "out.mp3");
    } else {
        test::Layer1Options options;
        options.channels = c.channels;
        bytes = test::EncodeLayer1(signal, options);
    }
    const std::vector<int16_t> aligned = DecodeShifted(bytes, 0);
    ASSERT_GT(aligned.size(), 10000u);
    for (size_t shift : {1, 3, 7}) EXPECT_EQ(DecodeShifted(bytes, shift), aligned) << "shifted by " << shift;
}

const OutputCase kOutputCases[] = {
    {"layer3_stereo", 2, true},
    {"layer3_mono", 1, true},
    {"layer1_stereo", 2, false},
    {"layer1_mono", 1, false},
};

INSTANTIATE_TEST_SUITE_P(Streams, DecoderOutput, ::testing::ValuesIn(kOutputCases),
                         [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::decoder
