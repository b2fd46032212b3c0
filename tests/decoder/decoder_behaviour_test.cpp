// Frame headers, stream format, the fixed rules of the core (top subband,
// clipping, bit-reservoir start, CRC) and damaged input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "decoder/stream_walker.h"
#include "tests/decoder/layer1_encoder.h"
#include "tests/decoder/stream_fixtures.h"
#include "tests/decoder/temp_dir.h"

namespace velmora::decoder {
namespace {

std::vector<uint8_t> Header(uint8_t b1, uint8_t b2, uint8_t b3) { return {0xFF, b1, b2, b3}; }

TEST(ReadFrameHeader, FrameBytesAndBitRatePerVersionAndLayer) {
    struct Case {
        uint8_t b1, b2, b3;
        int frame_bytes;
        int bit_rate;
        int layer;  // raw header value: 1 = layer III, 3 = layer I
        int rate;
    };
    const Case cases[] = {
        {0xFB, 0x90, 0x44, 417, 128000, 1, 44100},   // MPEG-1 layer III 128k 44.1 kHz
        {0xFB, 0x92, 0x44, 417, 128000, 1, 44100},   // padding is not part of the length
        {0xFB, 0xE4, 0xC0, 960, 320000, 1, 48000},   // 320k at 48 kHz, mono
        {0xF3, 0x80, 0x44, 208, 64000, 1, 22050},    // MPEG-2 layer III
        {0xE3, 0x40, 0x44, 208, 32000, 1, 11025},    // MPEG-2.5 layer III: 72 x rate / fs
        {0xE3, 0x18, 0xC0, 72, 8000, 1, 8000},       // MPEG-2.5 8 kHz
        {0xFD, 0xA4, 0x04, 576, 192000, 2, 48000},   // layer II
        {0xF5, 0xC8, 0x04, 1152, 128000, 2, 16000},  // MPEG-2 layer II
        {0xFF, 0xC0, 0x04, 416, 384000, 3, 44100},   // layer I: 4-byte slots
        {0xF7, 0xC0, 0x04, 416, 192000, 3, 22050},   // MPEG-2 layer I
    };
    for (const Case& c : cases) {
        const auto h = Header(c.b1, c.b2, c.b3);
        MpegHeader header;
        int bit_rate = -1;
        EXPECT_EQ(ReadFrameHeader(h.data(), h.size(), header, bit_rate), c.frame_bytes)
            << std::hex << int{c.b1} << int{c.b2};
        EXPECT_EQ(bit_rate, c.bit_rate);
        EXPECT_EQ(header.layer, c.layer);
        EXPECT_EQ(SampleRate(header), c.rate);
    }
}

TEST(ReadFrameHeader, RejectsWhatHasNoFrameLength) {
    const std::vector<std::vector<uint8_t>> bad = {
        Header(0xFB, 0x9C, 0x44),  // reserved sample-rate index 3
        Header(0xFB, 0xF0, 0x44),  // bit-rate index 15
        Header(0xF9, 0x90, 0x44),  // layer 0
        Header(0xEB, 0x90, 0x44),  // 0xFFE sync with the MPEG-1 ID bit
        Header(0xDB, 0x90, 0x44),  // no sync
        {0xFE, 0xFB, 0x90, 0x44},  // first byte not 0xFF
        {0xFF, 0xFB, 0x90},        // too short
    };
    for (const auto& h : bad) {
        MpegHeader header;
        int bit_rate = 0;
        EXPECT_EQ(ReadFrameHeader(h.data(), h.size(), header, bit_rate), 0)
            << std::hex << int{h[1]} << " " << int{h[2]};
    }
}

// Free-format frames: the header repeats every `length` bytes, one more after
// a padded frame; from the third frame on, optionally with other header bytes.
std::vector<uint8_t> FreeFormatFrames(int length, int frames, bool change_from_third) {
    std::vector<uint8_t> data;
    for (int f = 0; f < frames; ++f) {
        const bool pad = f % 3 == 1;
        std::vector<uint8_t> frame(static_cast<size_t>(length + (pad ? 1 : 0)), 0x11);
        frame[0] = 0xFF;
        frame[1] = (change_from_third && f >= 2) ? 0xFA : 0xFB;
        frame[2] = static_cast<uint8_t>(0x00 | (pad ? 0x02 : 0));
        frame[3] = 0x44;
        data.insert(data.end(), frame.begin(), frame.end());
    }
    return data;
}

TEST(ReadFrameHeader, FindsFreeFormatLengthOnlyWhenEveryFrameAgrees) {
    MpegHeader header;
    int bit_rate = 0;
    const auto good = FreeFormatFrames(600, 12, false);
    EXPECT_EQ(ReadFrameHeader(good.data(), good.size(), header, bit_rate), 600);
    EXPECT_EQ(bit_rate, 600 * 8 * 44100 / 1152);
    const auto bad = FreeFormatFrames(600, 12, true);
    EXPECT_EQ(ReadFrameHeader(bad.data(), bad.size(), header, bit_rate), 0);
    const auto lonely = FreeFormatFrames(600, 1, false);
    EXPECT_EQ(ReadFrameHeader(lonely.data(), lonely.size(), header, bit_rate), 0);
}

// ---- hand-made layer I frames ----------------------------------------------

class Bits {
public:
    void Put(uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            if (bit_ % 8 == 0) bytes_.push_back(0);
            if ((v >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bit_ % 8));
            ++bit_;
        }
    }
    std::vector<uint8_t> Frame(size_t size) {
        auto out = bytes_;
        out.resize(size, 0);
        return out;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t bit_ = 0;
};

// Mono 44.1 kHz layer I frames (384 kbit/s, 416 bytes; with `mpeg2` 22.05 kHz
// at 192 kbit/s) carrying one subband at the largest scale factor with every
// sample at code `code` of 15 bits.
std::vector<uint8_t> SingleSubbandLayer1(int subband, uint32_t code, int frames, bool mpeg2 = false) {
    std::vector<uint8_t> stream;
    for (int f = 0; f < frames; ++f) {
        Bits b;
        b.Put(mpeg2 ? 0xFFF7 : 0xFFFF, 16);  // sync, MPEG-1 or MPEG-2, layer I, no CRC
        b.Put(0xC0 >> 4, 4);
        b.Put(0, 2);
        b.Put(0, 2);
        b.Put(0xC4, 8);  // mono, original
        for (int sb = 0; sb < 32; ++sb) b.Put(sb == subband ? 14 : 0, 4);
        b.Put(0, 6);  // scale factor index 0: 2.0
        for (int s = 0; s < 12; ++s) b.Put(code, 15);
        const auto frame = b.Frame(416);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

std::vector<int16_t> DecodeAll(const std::vector<uint8_t>& bytes, WalkResult* walk = nullptr) {
    MpegDecoder decoder;
    std::vector<int16_t> pcm;
    const WalkResult r = DecodeStream(decoder, bytes.data(), bytes.size(),
                                      [&](const int16_t* p, size_t n) { pcm.insert(pcm.end(), p, p + n); });
    if (walk) *walk = r;
    return pcm;
}

TEST(DecoderRules, TopSubbandIsSynthesisedOnlyAtTheLowRates) {
    // Alternating-sign samples keep the subband busy; subband 30 shows the
    // same frames do produce sound one subband lower. At 22.05 kHz the top
    // subband (10.7 to 11 kHz) sounds too.
    for (const auto& [subband, mpeg2] : {std::pair{31, false}, std::pair{30, false}, std::pair{31, true}}) {
        std::vector<uint8_t> stream;
        for (int f = 0; f < 6; ++f) {
            const auto frame = SingleSubbandLayer1(subband, f % 2 ? 0x0100 : 0x7E00, 1, mpeg2);
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        const auto pcm = DecodeAll(stream);
        ASSERT_EQ(pcm.size(), 6u * 384u);
        const bool silent = std::all_of(pcm.begin(), pcm.end(), [](int16_t v) { return v == 0; });
        EXPECT_EQ(silent, subband == 31 && !mpeg2) << "subband " << subband << (mpeg2 ? " at 22.05 kHz" : "");
    }
}

TEST(DecoderRules, OverRangeOutputClipsInsteadOfWrapping) {
    // A constant at twice full scale in subband 0: after the filter has filled,
    // every sample is pinned at the limit of its sign.
    for (const auto& [code, limit] :
         {std::pair<uint32_t, int>{0x7FFE, 32767}, std::pair<uint32_t, int>{0x0000, -32768}}) {
        const auto pcm = DecodeAll(SingleSubbandLayer1(0, code, 8));
        ASSERT_EQ(pcm.size(), 8u * 384u);
        for (size_t i = 1024; i < pcm.size(); ++i) ASSERT_EQ(pcm[i], limit) << "sample " << i;
    }
}

TEST(DecoderRules, CrcWordIsSkippedWithoutChangingTheOutput) {
    const auto signal = test::MusicLikeSignal(48000, 2, 0.5);
    test::Layer1Options plain;
    plain.rate = 48000;
    plain.bitrate_index = 10;
    test::Layer1Options protected_stream = plain;
    protected_stream.crc = true;
    const auto a = DecodeAll(test::EncodeLayer1(signal, plain));
    const auto b = DecodeAll(test::EncodeLayer1(signal, protected_stream));
    ASSERT_FALSE(a.empty());
    // The CRC takes 16 bits from the sample budget, so the streams differ a
    // little; both must decode to the same length and nearly the same sound.
    ASSERT_EQ(a.size(), b.size());
    double diff = 0, energy = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        diff += double(a[i] - b[i]) * (a[i] - b[i]);
        energy += double(a[i]) * a[i];
    }
    EXPECT_LT(diff, 0.01 * energy);
}

// ---- hand-made layer III frames of the low sample rates -------------------

// Mono layer III frames of 144 bytes (header bytes 1 and 2 given), silent but
// for one quantised value of 1 at the even line `line`, counted in the order
// the stream carries the lines (for short blocks band by band, window by
// window). The scale factors take no bits; Huffman table 1 codes every pair.
std::vector<uint8_t> SingleLineLayer3(uint8_t b1, uint8_t b2, bool short_blocks, int line, int frames) {
    std::vector<uint8_t> stream;
    for (int f = 0; f < frames; ++f) {
        Bits b;
        for (uint32_t byte : {0xFFu, uint32_t{b1}, uint32_t{b2}, 0xC4u}) b.Put(byte, 8);  // mono, original
        b.Put(0, 8 + 1);       // main_data_begin, private bit
        b.Put(287 + 3, 12);    // part2_3_length: 287 codes "1" for (0, 0), "01" and a sign for (1, 0)
        b.Put(288, 9);         // big_values: all 576 lines
        b.Put(190, 8);         // global_gain
        b.Put(0, 9);           // scalefac_compress: no scale-factor bits
        if (short_blocks) {
            b.Put(0b1100, 4);  // window switching, block type 2, not mixed
            b.Put(1, 5);
            b.Put(1, 5);
            b.Put(0, 9);  // subblock gains
        } else {
            b.Put(0, 1);
            for (int r = 0; r < 3; ++r) b.Put(1, 5);
            b.Put(7, 4);  // region0_count
            b.Put(7, 3);  // region1_count
        }
        b.Put(0, 2);  // scalefac_scale, count1table_select
        for (int pair = 0; pair < 288; ++pair) {
            if (pair == line / 2)
                b.Put(0b010, 3);
            else
                b.Put(1, 1);
        }
        const auto frame = b.Frame(144);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

TEST(DecoderRules, LowRatesDecodeTheirWholeSpectrum) {
    // The top subband and the last scale-factor band (which has no scale
    // factors of its own) hold audible frequencies at these rates.
    struct Case {
        const char* what;
        uint8_t b1, b2;
        bool short_blocks;
        int line;
    };
    const Case cases[] = {
        {"8 kHz, top subband, 3,930 Hz", 0xE3, 0x28, false, 566},
        {"8 kHz, last short band, 3,667 Hz", 0xE3, 0x28, true, 3 * 166 + 26 + 10},
        {"16 kHz, last long band, 7,500 Hz", 0xF3, 0x48, false, 540},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto stream = SingleLineLayer3(c.b1, c.b2, c.short_blocks, c.line, 8);
        test::TempDir dir;
        ASSERT_TRUE(test::WriteBytes(dir / "line.mpa", stream));
        const test::ReferencePcm reference = test::DecodeWithReference(dir / "line.mpa");
        ASSERT_TRUE(reference.ok);
        ASSERT_TRUE(std::any_of(reference.pcm.begin(), reference.pcm.end(), [](int16_t v) { return std::abs(v) > 100; }));
        const auto pcm = DecodeAll(stream);
        ASSERT_EQ(pcm.size(), reference.pcm.size());
        const test::Difference diff = test::Compare(reference.pcm, pcm, 1, 0);
        EXPECT_LE(diff.rms, 1.0);
        EXPECT_LE(diff.peak, 8);
    }
}

// ---- layer III streams from lame -------------------------------------------

std::vector<uint8_t> LameStream(const test::TempDir& dir, int rate, int channels, const std::string& args,
                                double seconds = 1.0) {
    const auto wav = dir / "in.wav";
    const auto mp3 = dir / "out.mp3";
    test::WriteWav(wav, test::MusicLikeSignal(rate, channels, seconds), rate, channels);
    char resample[32];
    std::snprintf(resample, sizeof resample, "%g", rate / 1000.0);
    if (!test::RunCommand("lame --quiet --resample " + std::string(resample) + " " + args + " " + wav.string() + " " +
                          mp3.string()))
        return {};
    return test::ReadBytes(mp3);
}

class LameStreams : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveProgram("lame")) GTEST_SKIP() << "lame is not installed";
    }
    test::TempDir dir_;
};

TEST_F(LameStreams, Mpeg25At11025HzGives576SamplesPerFrame) {
    const auto bytes = LameStream(dir_, 11025, 2, "-b 32");
    ASSERT_FALSE(bytes.empty());
    MpegDecoder decoder;
    size_t calls = 0, values = 0;
    const WalkResult r = DecodeStream(decoder, bytes.data(), bytes.size(), [&](const int16_t*, size_t n) {
        ++calls;
        values += n;
    });
    EXPECT_EQ(r.format.sample_rate, 11025);
    EXPECT_EQ(r.format.values_per_frame, 576 * 2);
    EXPECT_EQ(values, calls * 576 * 2);
}

// Frame offsets of a stream, after its information frame.
std::vector<size_t> FrameOffsets(const std::vector<uint8_t>& bytes) {
    std::vector<size_t> offsets;
    size_t pos = FindFirstFrame(bytes.data(), bytes.size(), Id3v2TagBytes(bytes.data(), bytes.size()));
    while (pos + 4 <= bytes.size()) {
        MpegHeader h;
        int rate = 0;
        const int n = ReadFrameHeader(bytes.data() + pos, bytes.size() - pos, h, rate);
        if (n == 0) break;
        offsets.push_back(pos);
        pos += static_cast<size_t>(n) + (h.padding_bit ? 1 : 0);
    }
    return offsets;
}

TEST_F(LameStreams, FramesReachingBeforeTheHeldDataDecodeAsFullLengthSilence) {
    const auto bytes = LameStream(dir_, 44100, 2, "-b 96");
    const auto offsets = FrameOffsets(bytes);
    ASSERT_GT(offsets.size(), 20u);
    // Start in the middle of the stream, where frames use the bit reservoir.
    MpegDecoder decoder;
    size_t start = 0;
    for (size_t i = 10; i < offsets.size(); ++i) {
        if ((bytes[offsets[i] + 4] << 1 | bytes[offsets[i] + 5] >> 7) > 0) {  // main_data_begin != 0
            start = offsets[i];
            break;
        }
    }
    ASSERT_NE(start, 0u);
    MpegHeader h;
    int rate = 0;
    const int frame_bytes = ReadFrameHeader(bytes.data() + start, bytes.size() - start, h, rate);
    ASSERT_TRUE(InitDecoder(decoder, h, frame_bytes));
    std::vector<int16_t> pcm(kMaxFrameValues, 123);
    const DecodeResult r = DecodeFrame(decoder, bytes.data() + start, bytes.size() - start, pcm.data(), pcm.size());
    ASSERT_GT(r.consumed, 0u);
    ASSERT_EQ(r.produced, 1152u * 2 * sizeof(int16_t));
    EXPECT_TRUE(std::all_of(pcm.begin(), pcm.begin() + 2304, [](int16_t v) { return v == 0; }));
    // Later frames find their data and sound again.
    bool sound = false;
    size_t pos = start + r.consumed;
    for (int f = 0; f < 10 && !sound; ++f) {
        const DecodeResult next = DecodeFrame(decoder, bytes.data() + pos, bytes.size() - pos, pcm.data(), pcm.size());
        ASSERT_GT(next.consumed, 0u);
        pos += next.consumed;
        sound = std::any_of(pcm.begin(), pcm.begin() + 2304, [](int16_t v) { return v != 0; });
    }
    EXPECT_TRUE(sound);
}

TEST_F(LameStreams, DamagedStreamsStopCleanlyAndKeepWhatDecoded) {
    const auto clean = LameStream(dir_, 44100, 2, "-b 128");
    ASSERT_FALSE(clean.empty());
    WalkResult whole;
    const auto reference = DecodeAll(clean, &whole);
    ASSERT_EQ(whole.end, WalkEnd::kEndOfData);

    // Cut in the middle of a frame: the frames before the cut stay.
    const auto offsets = FrameOffsets(clean);
    std::vector<uint8_t> cut(clean.begin(), clean.begin() + static_cast<long>(offsets[30] + 100));
    WalkResult walk;
    auto pcm = DecodeAll(cut, &walk);
    EXPECT_EQ(walk.end, WalkEnd::kEndOfData);
    EXPECT_EQ(walk.frames, 29);  // 30 frames before the cut, one of them the information frame
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), reference.begin()));

    // Junk before the first frame: found after it, decoded the same.
    std::vector<uint8_t> junk(2000);
    std::mt19937 rng(5);
    for (auto& b : junk) b = static_cast<uint8_t>(rng() & 0x7F);  // no sync bytes
    junk.insert(junk.end(), clean.begin(), clean.end());
    EXPECT_EQ(DecodeAll(junk), reference);

    // Another stream appended (different rate and channels): decoding stops at
    // the join with everything before it.
    const auto other = LameStream(dir_, 22050, 1, "-b 32");
    std::vector<uint8_t> joined = clean;
    joined.insert(joined.end(), other.begin(), other.end());
    pcm = DecodeAll(joined, &walk);
    EXPECT_EQ(walk.end, WalkEnd::kBadFrame);
    EXPECT_EQ(pcm, reference);

    // Flipped bits anywhere: no fault, every frame whole.
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<uint8_t> flipped = clean;
        for (int i = 0; i < 50; ++i) flipped[rng() % flipped.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        pcm = DecodeAll(flipped, &walk);
        EXPECT_EQ(pcm.size() % 2304, 0u);
        EXPECT_LE(pcm.size(), reference.size() + 2304);
    }
}

TEST(DecodeFrame, RefusesWhatItCannotDecodeWhole) {
    MpegDecoder decoder;
    int16_t pcm[kMaxFrameValues];
    const auto frames = SingleSubbandLayer1(3, 0x4000, 2);
    // Not initialised yet.
    EXPECT_EQ(DecodeFrame(decoder, frames.data(), frames.size(), pcm, kMaxFrameValues).consumed, 0u);
    MpegHeader h;
    int rate = 0;
    ASSERT_EQ(ReadFrameHeader(frames.data(), frames.size(), h, rate), 416);
    ASSERT_TRUE(InitDecoder(decoder, h, 416));
    EXPECT_EQ(DecodeFrame(decoder, frames.data(), 415, pcm, kMaxFrameValues).consumed, 0u);  // frame cut short
    EXPECT_EQ(DecodeFrame(decoder, frames.data(), frames.size(), pcm, 383).consumed, 0u);    // output too small
    EXPECT_EQ(DecodeFrame(decoder, frames.data() + 1, frames.size() - 1, pcm, kMaxFrameValues).consumed, 0u);
    const DecodeResult ok = DecodeFrame(decoder, frames.data(), frames.size(), pcm, kMaxFrameValues);
    EXPECT_EQ(ok.consumed, 416u);
    EXPECT_EQ(ok.produced, 384u * 2);

    // Layer III whose side information leaves no room for main data.
    auto tiny = FreeFormatFrames(30, 12, false);
    ASSERT_EQ(ReadFrameHeader(tiny.data(), tiny.size(), h, rate), 30);
    ASSERT_TRUE(InitDecoder(decoder, h, 30));
    EXPECT_EQ(DecodeFrame(decoder, tiny.data(), tiny.size(), pcm, kMaxFrameValues).consumed, 0u);
}

}  // namespace
}  // namespace velmora::decoder
