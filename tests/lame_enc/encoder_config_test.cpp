// The record read by beInitStream and the engine settings it turns into.
#include <gtest/gtest.h>

#include "lame_enc/encoder_config.h"
#include "lame_enc/lame_enc.h"
#include "mp3_stream.h"

namespace velmora::lame_enc {
namespace {

using test::ConfigFields;
using test::MakeConfig;

struct TranslationCase {
    const char* name;
    ConfigFields fields;
    MPEG_mode mode;
    bool vbr;
    int bitrate, vbrMin, vbrMax, vbrQuality, quality;
};

// The with helper starts from the default ConfigFields and applies one lambda, so each case names
// only the fields it changes. The first case, with no change, gives the defaults: stereo, 128
// kbps, constant bit rate, quality 2.
TEST(EncoderConfig, TranslatesEachFieldToTheEngineSetting) {
    auto with = [](auto change) {
        ConfigFields f;
        change(f);
        return f;
    };
    // Preset 0 gives quality 5 and preset 1 gives quality 9. Preset 3 forces MONO at 56 kbps and
    // turns VBR off, even with mode 2, 192 kbps and vbr set. The reversed VBR range of 320 and 32
    // comes back as a minimum of 32 and a maximum of 320.
    const TranslationCase cases[] = {
        {"stereo 128 high", with([](ConfigFields&) {}), STEREO, false, 128, 0, 0, 4, 2},
        {"joint 320 normal", with([](ConfigFields& f) { f.mode = 2; f.bitrate = 320; f.preset = 0; }),
         JOINT_STEREO, false, 320, 0, 0, 4, 5},
        {"dual 64 low", with([](ConfigFields& f) { f.mode = 1; f.bitrate = 64; f.preset = 1; }),
         DUAL_CHANNEL, false, 64, 0, 0, 4, 9},
        {"voice overrides rate, mode and vbr",
         with([](ConfigFields& f) { f.preset = 3; f.mode = 2; f.bitrate = 192; f.vbr = true; }), MONO,
         false, 56, 0, 0, 4, 5},
        {"vbr range and quality",
         with([](ConfigFields& f) { f.vbr = true; f.bitrate = 96; f.maxBitrate = 256; f.vbrQuality = 8; }),
         STEREO, true, 96, 96, 256, 8, 2},
        {"vbr reversed range is ordered",
         with([](ConfigFields& f) { f.vbr = true; f.bitrate = 320; f.maxBitrate = 32; f.vbrQuality = 0; }),
         STEREO, true, 320, 32, 320, 0, 2},
    };
    // Each record is built from its fields and parsed on its own, so no case depends on the one
    // before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = MakeConfig(c.fields);
        EncoderSettings s;
        ASSERT_EQ(ParseEncoderConfig(record.data(), s), BE_ERR_SUCCESSFUL);
        EXPECT_EQ(s.mode, c.mode);
        EXPECT_EQ(s.vbr, c.vbr);
        EXPECT_EQ(s.bitrateKbps, c.bitrate);
        // The VBR limits and VBR quality are checked only for VBR cases, because the expected
        // values in constant-rate rows are placeholders.
        if (c.vbr) {
            EXPECT_EQ(s.vbrMinKbps, c.vbrMin);
            EXPECT_EQ(s.vbrMaxKbps, c.vbrMax);
            EXPECT_EQ(s.vbrQuality, c.vbrQuality);
        }
        EXPECT_EQ(s.quality, c.quality);
        // No case changes the sample rate, so every case reads 44100 Hz input and expects an
        // output rate of 0.
        EXPECT_EQ(s.inSampleRate, 44100);
        EXPECT_EQ(s.outSampleRate, 0);
    }
}

// Each flag is set alone or in a pair, and all the others must stay false. This shows that each
// record field reaches only its own setting and not a neighbouring one.
TEST(EncoderConfig, FlagsAreReadFromTheirOwnOffsets) {
    ConfigFields f;
    f.privateBit = true;
    EncoderSettings s;
    auto record = MakeConfig(f);
    ASSERT_EQ(ParseEncoderConfig(record.data(), s), BE_ERR_SUCCESSFUL);
    EXPECT_TRUE(s.privateBit);
    EXPECT_FALSE(s.copyright || s.original || s.writeVbrTag);

    // Resetting to defaults keeps the flags set in the earlier step from carrying over into this
    // record.
    f = {};
    f.copyright = f.writeVbrHeader = true;
    record = MakeConfig(f);
    ASSERT_EQ(ParseEncoderConfig(record.data(), s), BE_ERR_SUCCESSFUL);
    EXPECT_TRUE(s.copyright && s.writeVbrTag);
    EXPECT_FALSE(s.privateBit || s.original);

    f = {};
    f.original = true;
    f.crc = true;  // CRC is never switched on
    record = MakeConfig(f);
    ASSERT_EQ(ParseEncoderConfig(record.data(), s), BE_ERR_SUCCESSFUL);
    EXPECT_TRUE(s.original);
    EXPECT_FALSE(s.privateBit || s.copyright || s.writeVbrTag);
}

}  // namespace
}  // namespace velmora::lame_enc
