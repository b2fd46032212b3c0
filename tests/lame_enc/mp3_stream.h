#pragma once
// Test helpers: make encoder config records, walk the frame headers of an MP3 stream and
// decode a file with libmpg123.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

struct ConfigFields {
    std::uint32_t kind = 256, version = 1, size = 331;
    std::uint32_t sampleRate = 44100, resampleRate = 0;
    std::int32_t mode = 0;  // 0 stereo, 1 dual channel, 2 joint stereo
    std::uint32_t bitrate = 128, maxBitrate = 320;
    std::int32_t preset = 2;  // 0 normal, 1 low, 2 high, 3 voice
    std::uint32_t mpegVersion = 1, emphasis = 0;
    bool privateBit = false, crc = false, copyright = false, original = false;
    bool writeVbrHeader = false, vbr = false;
    std::int32_t vbrQuality = 4;
};
std::vector<std::uint8_t> MakeConfig(const ConfigFields& f);

struct FrameHeader {
    int mpegVersion = 0;  // 1, 2 (or 25 for 2.5)
    int layer = 0;
    bool crc = false;
    int bitrateKbps = 0;
    int sampleRate = 0;
    int mode = 0;  // header code: 0 stereo, 1 joint, 2 dual, 3 mono
    bool privateBit = false, copyright = false, original = false;
    std::size_t offset = 0, length = 0;
};
// All frames from offset `start` to the end; nullopt when the data is not a run of frames.
std::optional<std::vector<FrameHeader>> ParseFrames(const std::vector<std::uint8_t>& mp3,
                                                    std::size_t start = 0);
// The tag name ("Xing" or "Info") in the first frame, or "" when it carries none.
std::string VbrTagName(const std::vector<std::uint8_t>& mp3, const FrameHeader& first);
// The frame count stored in the first frame's tag, or -1.
long VbrTagFrames(const std::vector<std::uint8_t>& mp3, const FrameHeader& first);

struct Decoded {
    bool ok = false;
    long rate = 0;
    int channels = 0;
    std::size_t samplesPerChannel = 0;
    std::string error;
};
Decoded DecodeFile(const std::string& path);

std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& data);

// Interleaved stereo test tone: two partials with an envelope, channels differing.
std::vector<std::int16_t> StereoTone(std::size_t samplePairs);

}  // namespace velmora::test
