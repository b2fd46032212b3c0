// liblame_enc.so loaded with dlopen from the bin folder and driven through its six entry
// points the way the program's encode step drives it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lame/lame.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "lame_enc/lame_enc.h"
#include "mp3_stream.h"
#include "tests/support/temp_home.h"

namespace velmora::test {
namespace {

// Holds the library handle and the six entry points found by SetUpTestSuite. One static instance
// is shared by every test in the suite.
struct Api {
    void* handle = nullptr;
    beInitStream_fn init = nullptr;
    beEncodeChunk_fn encode = nullptr;
    beDeinitStream_fn deinit = nullptr;
    beCloseStream_fn close = nullptr;
    beVersion_fn version = nullptr;
    beWriteVBRHeader_fn writeVbrHeader = nullptr;
};

class LameEncLibrary : public ::testing::Test {
protected:
    // The library is loaded once for the whole suite. RTLD_NOW makes an unresolved symbol fail at
    // dlopen rather than at its first call. If any of the six symbols is absent, the suite stops
    // here.
    static void SetUpTestSuite() {
        const std::string path = BinFolder() + "/liblame_enc.so";
        api_.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(api_.handle, nullptr) << dlerror();
        api_.init = reinterpret_cast<beInitStream_fn>(dlsym(api_.handle, "beInitStream"));
        api_.encode = reinterpret_cast<beEncodeChunk_fn>(dlsym(api_.handle, "beEncodeChunk"));
        api_.deinit = reinterpret_cast<beDeinitStream_fn>(dlsym(api_.handle, "beDeinitStream"));
        api_.close = reinterpret_cast<beCloseStream_fn>(dlsym(api_.handle, "beCloseStream"));
        api_.version = reinterpret_cast<beVersion_fn>(dlsym(api_.handle, "beVersion"));
        api_.writeVbrHeader = reinterpret_cast<beWriteVBRHeader_fn>(dlsym(api_.handle, "beWriteVBRHeader"));
        ASSERT_TRUE(api_.init && api_.encode && api_.deinit && api_.close && api_.version &&
                    api_.writeVbrHeader);
    }
    // Clearing api_ after dlclose drops the function pointers into the unloaded library.
    static void TearDownTestSuite() {
        if (api_.handle != nullptr) dlclose(api_.handle);
        api_ = {};
    }
    // An ASSERT failure in SetUpTestSuite does not skip the tests, so each test checks the handle
    // itself before running.
    void SetUp() override { ASSERT_NE(api_.handle, nullptr) << "liblame_enc.so not loaded"; }

    // The library sits beside the executables; the test's own folder is the fallback.
    static std::string BinFolder() {
        // A non-empty VELMORA_BIN_DIR wins. Otherwise the folder of the running executable is
        // taken from /proc/self/exe. If that link can't be read, the path is empty and the folder
        // is an empty string.
        if (const char* bin = std::getenv("VELMORA_BIN_DIR"); bin != nullptr && *bin != '\0') return bin;
        std::error_code ec;
        return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
    }

    // Holds the bytes read back from disk, the chunk size that init reported, and the size of the
    // last encode call, which tests compare with zero.
    struct Encoded {
        std::vector<std::uint8_t> mp3;
        std::uint32_t samplesPerChunk = 0;
        std::uint32_t lastChunkSamples = 0;
    };

    // The encode loop of the program: whole chunks while they last, then the remainder
    // (possibly none), the flush, the optional VBR header, the close.
    Encoded EncodeToFile(const ConfigFields& fields, const std::vector<std::int16_t>& pcm,
                         const std::string& path, bool writeVbrHeader = false) {
        Encoded result;
        const auto config = MakeConfig(fields);
        std::uint32_t bufferSize = 0, stream = 0;
        EXPECT_EQ(api_.init(config.data(), &result.samplesPerChunk, &bufferSize, &stream), BE_ERR_SUCCESSFUL);
        // A stream value of 0 means init refused the record. The test is already failing at that
        // point, and the result is returned empty.
        if (stream == 0) return result;
        std::vector<std::uint8_t> out(bufferSize), mp3;
        std::uint32_t produced = 0;
        std::size_t pos = 0;
        // Counts are int16 values across both channels, not sample pairs. The loop compares
        // pcm.size() with the chunk size directly, and pos moves by that many values.
        auto encode = [&](std::uint32_t samples) {
            EXPECT_EQ(api_.encode(stream, samples, pcm.data() + pos, out.data(), &produced), BE_ERR_SUCCESSFUL);
            // Each call's output must fit in the buffer size that init returned, because out is
            // never resized.
            EXPECT_LE(produced, bufferSize);
            mp3.insert(mp3.end(), out.begin(), out.begin() + produced);
            pos += samples;
        };
        while (pcm.size() - pos >= result.samplesPerChunk) encode(result.samplesPerChunk);
        result.lastChunkSamples = static_cast<std::uint32_t>(pcm.size() - pos);
        // The remainder call is always made, even with 0 samples. For input of 3 whole chunks the
        // loop takes all of it, and this call carries 0.
        encode(result.lastChunkSamples);
        // The flush reuses the same out buffer, so its bytes are appended before anything else is
        // written into it.
        EXPECT_EQ(api_.deinit(stream, out.data(), &produced), BE_ERR_SUCCESSFUL);
        mp3.insert(mp3.end(), out.begin(), out.begin() + produced);
        // The VBR header is written into the file on disk, so the file must be complete first. It
        // must also happen before close, because a closed stream gets BE_ERR_WRONG_STATE.
        WriteWholeFile(path, mp3);
        if (writeVbrHeader) {
            EXPECT_EQ(api_.writeVbrHeader(path.c_str()), BE_ERR_SUCCESSFUL);
        }
        EXPECT_EQ(api_.close(stream), BE_ERR_SUCCESSFUL);
        // The file is read back so the result includes any bytes the header write changed.
        result.mp3 = ReadWholeFile(path);
        return result;
    }

    static Api api_;
    // Gives each test its own temporary folder for output files.
    TempHome home_;
};

Api LameEncLibrary::api_;

constexpr std::size_t kPairs = 44100 + 777;  // one second and a bit: not a whole chunk

// Decoded length of a stream without gapless information: the input plus the encoder's delay
// and the padding of the last frames.
void ExpectDecodedLength(const Decoded& d, std::size_t inputPairs) {
    // The expected length is scaled by the decoded rate. For 44100 Hz it is 44877, and the upper
    // bound is 44877 + 3456 = 48333.
    const std::size_t expected = inputPairs * static_cast<std::size_t>(d.rate) / 44100;
    EXPECT_GE(d.samplesPerChannel, expected);
    EXPECT_LE(d.samplesPerChannel, expected + 3 * 1152);
}

// headerMode is the two-bit channel mode field of an MPEG audio frame header: 0 stereo, 1 joint
// stereo, 2 dual channel and 3 single channel.
TEST_F(LameEncLibrary, FramesCarryTheConfiguredModeRateAndBits) {
    struct Case {
        const char* name;
        ConfigFields fields;
        int headerMode, bitrate, channels;
    };
    auto with = [](auto change) {
        ConfigFields f;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"stereo 128 with all bits",
         with([](ConfigFields& f) { f.copyright = f.original = f.privateBit = true; }), 0, 128, 2},
        {"joint 192 no bits", with([](ConfigFields& f) { f.mode = 2; f.bitrate = 192; f.preset = 0; }), 1, 192, 2},
        {"dual channel 160 low", with([](ConfigFields& f) { f.mode = 1; f.bitrate = 160; f.preset = 1; f.original = true; }),
         2, 160, 2},
        {"voice is mono 56", with([](ConfigFields& f) { f.preset = 3; f.bitrate = 320; }), 3, 56, 1},
    };
    const auto pcm = StereoTone(kPairs);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = home_.path("out.mp3").string();
        const auto encoded = EncodeToFile(c.fields, pcm, path);
        const auto frames = ParseFrames(encoded.mp3);
        ASSERT_TRUE(frames.has_value());
        ASSERT_GT(frames->size(), 10u);
        EXPECT_EQ(VbrTagName(encoded.mp3, frames->front()), "");  // no header unless asked
        // Every frame is checked, so a constant bit rate, no CRC, and the three flag bits must
        // hold for the whole stream and not only the first frame.
        for (const auto& f : *frames) {
            ASSERT_EQ(f.mpegVersion, 1);
            ASSERT_EQ(f.layer, 3);
            ASSERT_FALSE(f.crc);
            ASSERT_EQ(f.bitrateKbps, c.bitrate);
            ASSERT_EQ(f.mode, c.headerMode);
            ASSERT_EQ(f.copyright, c.fields.copyright);
            ASSERT_EQ(f.original, c.fields.original);
            ASSERT_EQ(f.privateBit, c.fields.privateBit);
        }
        // The sample rate is fixed only for the stereo cases. For the mono voice case the
        // decoder's rate is compared with the frame header instead.
        if (c.channels == 2) {
            EXPECT_EQ(frames->front().sampleRate, 44100);
        }
        const Decoded d = DecodeFile(path);
        ASSERT_TRUE(d.ok) << d.error;
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_EQ(d.rate, frames->front().sampleRate);
        ExpectDecodedLength(d, kPairs);
    }
}

TEST_F(LameEncLibrary, VbrHeaderIsWrittenOnlyWhenAsked) {
    ConfigFields f;
    f.vbr = true;
    f.bitrate = 64;
    f.maxBitrate = 256;
    f.vbrQuality = 2;
    const auto pcm = StereoTone(kPairs);

    const std::string plainPath = home_.path("plain.mp3").string();
    const auto plain = EncodeToFile(f, pcm, plainPath);
    const auto plainFrames = ParseFrames(plain.mp3);
    ASSERT_TRUE(plainFrames.has_value() && !plainFrames->empty());
    EXPECT_EQ(VbrTagName(plain.mp3, plainFrames->front()), "");
    // More than one distinct frame rate in the set shows the stream really is variable, and each
    // rate must stay within 64..256.
    std::set<int> rates;
    for (const auto& fr : *plainFrames) {
        rates.insert(fr.bitrateKbps);
        EXPECT_GE(fr.bitrateKbps, 64);
        EXPECT_LE(fr.bitrateKbps, 256);
    }
    EXPECT_GT(rates.size(), 1u) << "the bit rate never varied";
    const Decoded plainDecoded = DecodeFile(plainPath);
    ASSERT_TRUE(plainDecoded.ok) << plainDecoded.error;
    ExpectDecodedLength(plainDecoded, kPairs);

    // The same audio is encoded again with the header flag set in the record and beWriteVBRHeader
    // called after the flush.
    f.writeVbrHeader = true;
    const std::string taggedPath = home_.path("tagged.mp3").string();
    const auto tagged = EncodeToFile(f, pcm, taggedPath, true);
    const auto taggedFrames = ParseFrames(tagged.mp3);
    ASSERT_TRUE(taggedFrames.has_value() && taggedFrames->size() > 1);
    EXPECT_EQ(VbrTagName(tagged.mp3, taggedFrames->front()), "Xing");
    // The header holds the final count, so it was written after the stream ended.
    EXPECT_EQ(VbrTagFrames(tagged.mp3, taggedFrames->front()),
              static_cast<long>(taggedFrames->size() - 1));
    // With the header's delay and padding the decoder gives back exactly the input.
    const Decoded d = DecodeFile(taggedPath);
    ASSERT_TRUE(d.ok) << d.error;
    // Exact equality holds only with the header. The plain stream above is allowed extra delay and
    // padding.
    EXPECT_EQ(d.samplesPerChannel, kPairs);
}

TEST_F(LameEncLibrary, EmptyAndWholeChunkInputsEndWithAZeroSampleCall) {
    const std::string path = home_.path("edge.mp3").string();
    // A header-only WAV: no samples at all.
    const auto empty = EncodeToFile(ConfigFields{}, {}, path);
    // With no input the loop never runs, so the only encode call carries 0 samples before the
    // flush.
    EXPECT_EQ(empty.lastChunkSamples, 0u);
    const auto emptyFrames = ParseFrames(empty.mp3);
    ASSERT_TRUE(emptyFrames.has_value());
    // A flush of empty input may produce no frames. The file is decoded only if it has some, and
    // then the decoded length can't exceed 3 frames.
    if (!emptyFrames->empty()) {
        const Decoded d = DecodeFile(path);
        EXPECT_TRUE(d.ok) << d.error;
        EXPECT_LE(d.samplesPerChannel, 3u * 1152);
    }

    // Audio of exactly three chunks: the final call carries 0 samples.
    const std::uint32_t chunk = empty.samplesPerChunk;
    ASSERT_GT(chunk, 0u);
    // The chunk must be even, because it counts interleaved values of two channels. 3 * chunk / 2
    // pairs then fill exactly 3 chunks.
    ASSERT_EQ(chunk % 2, 0u);
    const auto pcm = StereoTone(3 * chunk / 2);
    const auto whole = EncodeToFile(ConfigFields{}, pcm, path);
    EXPECT_EQ(whole.lastChunkSamples, 0u);
    ASSERT_TRUE(ParseFrames(whole.mp3).has_value());
    const Decoded d = DecodeFile(path);
    ASSERT_TRUE(d.ok) << d.error;
    ExpectDecodedLength(d, pcm.size() / 2);
}

// Each case changes one field of an otherwise valid default record. Init must return that case's
// error code.
TEST_F(LameEncLibrary, MalformedRecordsAreRefused) {
    struct Case {
        const char* name;
        void (*change)(ConfigFields&);
        std::uint32_t error;
    };
    const Case cases[] = {
        {"basic record kind", [](ConfigFields& f) { f.kind = 0; }, BE_ERR_INVALID_FORMAT},
        {"structure version", [](ConfigFields& f) { f.version = 2; }, BE_ERR_INVALID_FORMAT},
        {"structure size", [](ConfigFields& f) { f.size = 330; }, BE_ERR_INVALID_FORMAT},
        {"zero sample rate", [](ConfigFields& f) { f.sampleRate = 0; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"odd sample rate", [](ConfigFields& f) { f.sampleRate = 44101; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"odd resample rate", [](ConfigFields& f) { f.resampleRate = 1; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"channel mode 4", [](ConfigFields& f) { f.mode = 4; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"negative mode", [](ConfigFields& f) { f.mode = -1; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"zero bit rate", [](ConfigFields& f) { f.bitrate = 0; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"no such bit rate", [](ConfigFields& f) { f.bitrate = 129; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"huge bit rate", [](ConfigFields& f) { f.bitrate = 0xFFFFFFFF; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"vbr max absent", [](ConfigFields& f) { f.vbr = true; f.maxBitrate = 0; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"vbr quality 10", [](ConfigFields& f) { f.vbr = true; f.vbrQuality = 10; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"vbr quality -1", [](ConfigFields& f) { f.vbr = true; f.vbrQuality = -1; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"preset 4", [](ConfigFields& f) { f.preset = 4; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"mpeg version 2", [](ConfigFields& f) { f.mpegVersion = 2; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"reserved emphasis", [](ConfigFields& f) { f.emphasis = 2; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigFields f;
        c.change(f);
        const auto config = MakeConfig(f);
        // The stream starts at 77, so the check after init shows that a refused init writes 0 into
        // the handle.
        std::uint32_t chunk = 0, size = 0, stream = 77;
        EXPECT_EQ(api_.init(config.data(), &chunk, &size, &stream), c.error);
        EXPECT_EQ(stream, 0u);
    }
    std::uint32_t chunk = 0, size = 0, stream = 0;
    // A null record pointer must also be refused.
    EXPECT_NE(api_.init(nullptr, &chunk, &size, &stream), BE_ERR_SUCCESSFUL);
}

TEST_F(LameEncLibrary, HandlesAreCheckedAndStreamsKeptApart) {
    std::uint8_t out[1] = {};
    std::uint32_t produced = 99;
    const std::int16_t pcm[2] = {};
    // 12345 was never handed out as a handle. A failed encode must still zero the produced count,
    // which was preset to 99.
    EXPECT_EQ(api_.encode(12345, 2, pcm, out, &produced), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(produced, 0u);
    EXPECT_EQ(api_.deinit(12345, out, &produced), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(api_.close(12345), BE_ERR_INVALID_HANDLE);
    // A handle of 0, the value a failed init leaves, is never accepted.
    EXPECT_EQ(api_.close(0), BE_ERR_INVALID_HANDLE);

    // Two streams at once, fed in turns, each keeps its own settings.
    ConfigFields low, high;
    low.bitrate = 64;
    high.bitrate = 256;
    const auto lowConfig = MakeConfig(low), highConfig = MakeConfig(high);
    std::uint32_t chunk = 0, size = 0, a = 0, b = 0;
    ASSERT_EQ(api_.init(lowConfig.data(), &chunk, &size, &a), BE_ERR_SUCCESSFUL);
    ASSERT_EQ(api_.init(highConfig.data(), &chunk, &size, &b), BE_ERR_SUCCESSFUL);
    ASSERT_NE(a, b);
    // chunk * 2 pairs is chunk * 4 values, enough for the 4 chunks at offsets i * chunk that both
    // streams take in turn.
    const auto tone = StereoTone(chunk * 2);
    std::vector<std::uint8_t> buf(size), mp3a, mp3b;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(api_.encode(a, chunk, tone.data() + i * chunk, buf.data(), &produced), BE_ERR_SUCCESSFUL);
        mp3a.insert(mp3a.end(), buf.begin(), buf.begin() + produced);
        ASSERT_EQ(api_.encode(b, chunk, tone.data() + i * chunk, buf.data(), &produced), BE_ERR_SUCCESSFUL);
        mp3b.insert(mp3b.end(), buf.begin(), buf.begin() + produced);
    }
    // Misuse of a live stream: more than a chunk, or encoding after the flush.
    EXPECT_EQ(api_.encode(a, chunk + 2, tone.data(), buf.data(), &produced), BE_ERR_BUFFER_TOO_SMALL);
    ASSERT_EQ(api_.deinit(a, buf.data(), &produced), BE_ERR_SUCCESSFUL);
    mp3a.insert(mp3a.end(), buf.begin(), buf.begin() + produced);
    EXPECT_EQ(api_.encode(a, 2, tone.data(), buf.data(), &produced), BE_ERR_WRONG_STATE);
    ASSERT_EQ(api_.deinit(b, buf.data(), &produced), BE_ERR_SUCCESSFUL);
    mp3b.insert(mp3b.end(), buf.begin(), buf.begin() + produced);
    EXPECT_EQ(api_.close(a), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(api_.close(b), BE_ERR_SUCCESSFUL);
    // A closed handle is refused by every entry point, including a second close.
    EXPECT_EQ(api_.close(a), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(api_.deinit(b, buf.data(), &produced), BE_ERR_INVALID_HANDLE);

    // Every frame of each stream must carry that stream's own bit rate, which shows the streams'
    // settings never mixed.
    for (const auto& [mp3, rate] : {std::pair{&mp3a, 64}, std::pair{&mp3b, 256}}) {
        const auto frames = ParseFrames(*mp3);
        ASSERT_TRUE(frames.has_value() && !frames->empty());
        for (const auto& f : *frames) ASSERT_EQ(f.bitrateKbps, rate);
    }
}

TEST_F(LameEncLibrary, VbrHeaderWriteNeverDamagesAFile) {
    // Nothing has ended yet: nothing to write.
    const std::string text = home_.path("notes.txt").string();
    WriteWholeFile(text, {'h', 'e', 'l', 'l', 'o', '\n'});
    EXPECT_NE(api_.writeVbrHeader(text.c_str()), BE_ERR_SUCCESSFUL);

    ConfigFields f;
    f.vbr = f.writeVbrHeader = true;
    const auto config = MakeConfig(f);
    std::uint32_t chunk = 0, size = 0, stream = 0, produced = 0;
    ASSERT_EQ(api_.init(config.data(), &chunk, &size, &stream), BE_ERR_SUCCESSFUL);
    // chunk / 2 pairs make exactly one full chunk of values for the single encode call.
    const auto pcm = StereoTone(chunk / 2);
    std::vector<std::uint8_t> buf(size), mp3;
    ASSERT_EQ(api_.encode(stream, chunk, pcm.data(), buf.data(), &produced), BE_ERR_SUCCESSFUL);
    mp3.insert(mp3.end(), buf.begin(), buf.begin() + produced);
    ASSERT_EQ(api_.deinit(stream, buf.data(), &produced), BE_ERR_SUCCESSFUL);
    mp3.insert(mp3.end(), buf.begin(), buf.begin() + produced);

    // Not an MP3 file, or a missing one: refused, the file is left as it was.
    EXPECT_EQ(api_.writeVbrHeader(text.c_str()), BE_ERR_FILE);
    EXPECT_EQ(ReadWholeFile(text), (std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'}));
    EXPECT_EQ(api_.writeVbrHeader(home_.path("missing.mp3").c_str()), BE_ERR_FILE);
    // A null path is a parameter error, not a file error.
    EXPECT_EQ(api_.writeVbrHeader(nullptr), BE_ERR_INVALID_FORMAT_PARAMETERS);

    // A file that already starts with an ID3v2 tag: the header goes after it.
    std::vector<std::uint8_t> withTag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
    withTag.resize(30, 'x');
    withTag.insert(withTag.end(), mp3.begin(), mp3.end());
    const std::string tagged = home_.path("tagged.mp3").string();
    WriteWholeFile(tagged, withTag);
    ASSERT_EQ(api_.writeVbrHeader(tagged.c_str()), BE_ERR_SUCCESSFUL);
    const auto after = ReadWholeFile(tagged);
    // The file keeps its size and its first 30 bytes, so the header overwrites bytes after the tag
    // in place instead of inserting new ones.
    ASSERT_EQ(after.size(), withTag.size());
    EXPECT_TRUE(std::equal(withTag.begin(), withTag.begin() + 30, after.begin()));
    // Parsing starts at offset 30, past the tag. The header's frame count must equal every frame
    // after the header frame.
    const auto frames = ParseFrames(after, 30);
    ASSERT_TRUE(frames.has_value() && frames->size() > 1);
    EXPECT_EQ(VbrTagFrames(after, frames->front()), static_cast<long>(frames->size() - 1));

    EXPECT_EQ(api_.close(stream), BE_ERR_SUCCESSFUL);
    // Once the stream is closed there is no header left to write.
    EXPECT_EQ(api_.writeVbrHeader(tagged.c_str()), BE_ERR_WRONG_STATE);
}

TEST_F(LameEncLibrary, VersionReportsTheEngine) {
    // The 0xAA fill shows any byte that beVersion leaves untouched. The engine version must match
    // what the linked LAME library reports.
    std::vector<std::uint8_t> record(LAME_ENC_VERSION_SIZE, 0xAA);
    api_.version(record.data());
    lame_version_t engine{};
    get_lame_version_numerical(&engine);
    EXPECT_EQ(record[LAME_ENC_VER_ENGINE_MAJOR], engine.major);
    EXPECT_EQ(record[LAME_ENC_VER_ENGINE_MINOR], engine.minor);
    const auto* homepage = reinterpret_cast<const char*>(&record[LAME_ENC_VER_HOMEPAGE]);
    // The homepage field must hold a non-empty string with its terminating zero inside the field.
    const std::size_t len = strnlen(homepage, LAME_ENC_VER_HOMEPAGE_SIZE);
    EXPECT_GT(len, 0u);
    EXPECT_LT(len, LAME_ENC_VER_HOMEPAGE_SIZE);
    EXPECT_EQ(record.back(), 0u);  // the whole record is filled
}

}  // namespace
}  // namespace velmora::test
