/*
 * Finds where the PCM samples lie in a RIFF/WAVE file by checking the 12-byte header and then
 * stepping from one chunk header to the next. The format chunk must come before the data chunk and
 * describe 44,100 Hz 16-bit stereo PCM. The first data chunk found ends the walk. Every failure
 * sets `error` and returns false.
 */
#include "wav_source.h"

#include <cstring>

#include "file_util.h"
#include "platform/little_endian.h"

namespace corvane {

using velmora::platform::GetLE16;
using velmora::platform::GetLE32;

namespace {
constexpr int kMaxChunks = 1000;  // bounds the walk over a file of tiny chunks
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
}  // namespace

bool FindWavData(const File& file, std::uint64_t fileSize, WavData* data, std::string* error) {
    std::uint8_t header[12];
    if (fileSize < 12 || !ReadExactly(file, header, sizeof header, 0)) {
        *error = "not a WAV file (too short)";
        return false;
    }
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) {
        *error = "not a WAV file (no RIFF/WAVE header)";
        return false;
    }
    bool haveFormat = false;
    std::uint64_t pos = 12;
    // A chunk is looked at only while its whole 8-byte header lies inside the file, and the walk
    // stops after kMaxChunks headers.
    for (int chunk = 0; chunk < kMaxChunks && pos + 8 <= fileSize; ++chunk) {
        std::uint8_t chunkHeader[8];
        if (!ReadExactly(file, chunkHeader, sizeof chunkHeader, pos)) break;
        const std::uint64_t size = GetLE32(chunkHeader + 4);
        const std::uint64_t body = pos + 8;
        if (std::memcmp(chunkHeader, "fmt ", 4) == 0) {
            std::uint8_t fmt[40] = {};
            if (size < 16 || body + 16 > fileSize) {
                *error = "WAV format chunk is too short";
                return false;
            }
            // At most 40 bytes are read. The first 16 always hold the tag, channels, rate and
            // bits, and 26 are needed to reach the extensible sub-format tag; a 18-byte chunk
            // reads 18.
            const std::size_t want = size < sizeof fmt ? static_cast<std::size_t>(size) : sizeof fmt;
            if (!ReadExactly(file, fmt, want, body)) {
                *error = "WAV format chunk is cut off";
                return false;
            }
            std::uint16_t tag = GetLE16(fmt);
            if (tag == kFormatExtensible && want >= 26) tag = GetLE16(fmt + 24);  // sub-format GUID starts with the tag
            const std::uint16_t channels = GetLE16(fmt + 2);
            const std::uint32_t rate = GetLE32(fmt + 4);
            const std::uint16_t bits = GetLE16(fmt + 14);
            if (tag != kFormatPcm || channels != 2 || rate != 44100 || bits != 16) {
                *error = "WAV file is not 44100 Hz 16-bit stereo PCM (format " + std::to_string(tag) + ", " +
                         std::to_string(channels) + " channels, " + std::to_string(rate) + " Hz, " +
                         std::to_string(bits) + " bits)";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(chunkHeader, "data", 4) == 0) {
            // Without this, samples of an unchecked format would be accepted.
            if (!haveFormat) {
                *error = "WAV data chunk comes before the format chunk";
                return false;
            }
            data->offset = body;
            // For example, body 44, size 1000 and fileSize 500 give a length of 456.
            data->length = body + size <= fileSize ? size : fileSize - body;
            return true;
        }
        // For example, a 5-byte chunk at 12 moves pos to 12 + 8 + 5 + 1 = 26.
        pos = body + size + (size & 1);  // chunks are padded to even sizes
    }
    *error = haveFormat ? "WAV file has no data chunk" : "WAV file has no format chunk";
    return false;
}

}  // namespace corvane
