/*
 * Builds encoder config records, checks MP3 output and decodes it for the encoder tests.
 * MakeConfig packs ConfigFields into a fixed little-endian record. ParseFrames walks layer III
 * headers laid back to back. The first frame it returns feeds VbrTagName and VbrTagFrames, which
 * look for a Xing or Info tag behind that frame's side information. DecodeFile runs a file through
 * libmpg123 to count samples, and the rest read and write files and make PCM input.
 */
#include "mp3_stream.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <mpg123.h>

#include "platform/little_endian.h"

namespace velmora::test {

std::vector<std::uint8_t> MakeConfig(const ConfigFields& f) {
    using platform::PutLE32;
    // The record is 331 zero bytes, and each field is stored as 32-bit little-endian at a fixed
    // offset, with bools as 0 or 1. Offset 40 and everything from 76 on are never written and stay
    // zero.
    std::vector<std::uint8_t> r(331, 0);
    PutLE32(&r[0], f.kind);
    PutLE32(&r[4], f.version);
    PutLE32(&r[8], f.size);
    PutLE32(&r[12], f.sampleRate);
    PutLE32(&r[16], f.resampleRate);
    PutLE32(&r[20], static_cast<std::uint32_t>(f.mode));
    PutLE32(&r[24], f.bitrate);
    PutLE32(&r[28], f.maxBitrate);
    PutLE32(&r[32], static_cast<std::uint32_t>(f.preset));
    PutLE32(&r[36], f.mpegVersion);
    PutLE32(&r[44], f.emphasis);
    PutLE32(&r[48], f.privateBit);
    PutLE32(&r[52], f.crc);
    PutLE32(&r[56], f.copyright);
    PutLE32(&r[60], f.original);
    PutLE32(&r[64], f.writeVbrHeader);
    PutLE32(&r[68], f.vbr);
    PutLE32(&r[72], static_cast<std::uint32_t>(f.vbrQuality));
    return r;
}

namespace {

// Indexed by the top four bits of header byte 2. The 0 and -1 at the ends make ParseHeader reject
// index 0 and 15.
constexpr int kBitratesV1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1};
constexpr int kBitratesV2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1};
constexpr int kRatesV1[4] = {44100, 48000, 32000, -1};

// h must have four readable bytes. Returns nullopt on a missing sync, the reserved version code 1,
// a layer other than III, a reserved rate or a zero or invalid bitrate.
std::optional<FrameHeader> ParseHeader(const std::uint8_t* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
    FrameHeader f;
    const int versionBits = (h[1] >> 3) & 3;
    if (versionBits == 1) return std::nullopt;
    f.mpegVersion = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    f.layer = 4 - ((h[1] >> 1) & 3);
    if (f.layer != 3) return std::nullopt;
    // The protection bit is inverted: 0 means a 2-byte CRC follows the header.
    f.crc = (h[1] & 1) == 0;
    const int rateIndex = (h[2] >> 2) & 3;
    if (kRatesV1[rateIndex] < 0) return std::nullopt;
    // The MPEG-1 rate is halved for MPEG-2 and quartered for 2.5, so 44100 becomes 22050 or 11025.
    f.sampleRate = kRatesV1[rateIndex] / (f.mpegVersion == 1 ? 1 : f.mpegVersion == 2 ? 2 : 4);
    f.bitrateKbps = (f.mpegVersion == 1 ? kBitratesV1 : kBitratesV2)[h[2] >> 4];
    if (f.bitrateKbps <= 0) return std::nullopt;
    const int padding = (h[2] >> 1) & 1;
    f.privateBit = h[2] & 1;
    f.mode = h[3] >> 6;
    f.copyright = (h[3] >> 3) & 1;
    f.original = (h[3] >> 2) & 1;
    // Length is perFrame * bitrate / rate plus padding. For example, MPEG-1 at 128 kbit/s and
    // 44100 Hz gives 144 * 128000 / 44100 = 417 in integer division, or 418 when padded.
    const int perFrame = f.mpegVersion == 1 ? 144 : 72;
    f.length = static_cast<std::size_t>(perFrame * f.bitrateKbps * 1000 / f.sampleRate + padding);
    return f;
}

std::size_t SideInfoSize(const FrameHeader& f) {
    const bool mono = f.mode == 3;
    if (f.mpegVersion == 1) return mono ? 17 : 32;
    return mono ? 9 : 17;
}

}  // namespace

// This succeeds only if whole frames follow one another from start to exactly the end. Trailing
// bytes that are not a frame, such as a tag, or a frame running past the end, turn the whole
// result into nullopt. A start at or past the end gives an empty vector.
std::optional<std::vector<FrameHeader>> ParseFrames(const std::vector<std::uint8_t>& mp3,
                                                    std::size_t start) {
    std::vector<FrameHeader> frames;
    std::size_t pos = start;
    while (pos < mp3.size()) {
        if (mp3.size() - pos < 4) return std::nullopt;
        auto f = ParseHeader(&mp3[pos]);
        if (!f || pos + f->length > mp3.size()) return std::nullopt;
        f->offset = pos;
        frames.push_back(*f);
        pos += f->length;
    }
    return frames;
}

std::string VbrTagName(const std::vector<std::uint8_t>& mp3, const FrameHeader& first) {
    // The tag follows the header, the optional CRC and the side information. For MPEG-1 stereo
    // without CRC, that is 4 + 32 = 36 bytes into the frame.
    const std::size_t at = first.offset + 4 + (first.crc ? 2 : 0) + SideInfoSize(first);
    if (at + 4 > mp3.size()) return "";
    const std::string name(reinterpret_cast<const char*>(&mp3[at]), 4);
    return name == "Xing" || name == "Info" ? name : "";
}

long VbrTagFrames(const std::vector<std::uint8_t>& mp3, const FrameHeader& first) {
    if (VbrTagName(mp3, first).empty()) return -1;
    const std::size_t at = first.offset + 4 + (first.crc ? 2 : 0) + SideInfoSize(first);
    // The flags word after the name is big-endian. Only when bit 0 is set is the count at offset 8
    // read.
    if (at + 12 > mp3.size() || (platform::GetBE32(&mp3[at + 4]) & 1) == 0) return -1;
    return static_cast<long>(platform::GetBE32(&mp3[at + 8]));
}

Decoded DecodeFile(const std::string& path) {
    Decoded d;
    mpg123_init();
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (mh == nullptr) {
        d.error = "mpg123_new failed";
        return d;
    }
    // Quiet keeps libmpg123 from printing. Gapless asks it to trim encoder delay and padding where
    // the stream describes them.
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    if (mpg123_open(mh, path.c_str()) != MPG123_OK) {
        d.error = mpg123_strerror(mh);
        mpg123_delete(mh);
        return d;
    }
    int encoding = 0;
    std::vector<unsigned char> buf(65536);
    std::size_t bytes = 0;
    // The loop runs until the decoder reports done or an error. A format notice only updates rate
    // and channels. Decoded bytes from every call are summed, and ok is set only on a clean end.
    for (;;) {
        std::size_t done = 0;
        const int rc = mpg123_read(mh, buf.data(), buf.size(), &done);
        bytes += done;
        if (rc == MPG123_NEW_FORMAT) {
            mpg123_getformat(mh, &d.rate, &d.channels, &encoding);
            continue;
        }
        if (rc == MPG123_DONE) {
            d.ok = true;
            break;
        }
        if (rc != MPG123_OK) {
            d.error = mpg123_strerror(mh);
            break;
        }
    }
    // This counts two bytes per sample per channel: 4608 stereo bytes give 4608 / 2 / 2 = 1152.
    // With no format seen, the count stays 0.
    if (d.channels > 0) d.samplesPerChannel = bytes / 2 / static_cast<std::size_t>(d.channels);
    mpg123_close(mh);
    mpg123_delete(mh);
    return d;
}

// A file that cannot be opened yields an empty vector.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Produces samplePairs pairs at a nominal 44100 Hz: 440 and 1375 Hz under a 3 Hz envelope swinging
// from 0 to 1. Left peaks at most 12000 * 1.3 = 15600 and right at 12000, both within int16. The
// two mixes differ, so the channels are never equal.
std::vector<std::int16_t> StereoTone(std::size_t samplePairs) {
    std::vector<std::int16_t> pcm(samplePairs * 2);
    for (std::size_t i = 0; i < samplePairs; ++i) {
        const double t = static_cast<double>(i) / 44100.0;
        const double env = 0.5 + 0.5 * std::sin(2 * M_PI * 3 * t);
        const double a = std::sin(2 * M_PI * 440 * t), b = std::sin(2 * M_PI * 1375 * t);
        pcm[2 * i] = static_cast<std::int16_t>(12000 * env * (a + 0.3 * b));
        pcm[2 * i + 1] = static_cast<std::int16_t>(12000 * env * (0.6 * a - 0.4 * b));
    }
    return pcm;
}

}  // namespace velmora::test
