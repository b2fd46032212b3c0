#pragma once
// The one WAV layout the program writes and reads: a 44-byte RIFF/WAVE header (one
// 16-byte "fmt " chunk, then the "data" chunk) followed directly by the samples.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_handle.h"

namespace velmora {

struct WavHeader {
    static constexpr std::size_t kSize = 44;
    using Bytes = std::array<std::uint8_t, kSize>;

    std::array<char, 4> riffId{'R', 'I', 'F', 'F'};
    std::uint32_t riffSize = 36;  // data size + 36
    std::array<char, 8> waveFmtId{'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    std::uint32_t fmtSize = 16;
    std::uint16_t formatTag = 1;  // 1 PCM
    std::uint16_t channels = 2;
    std::uint32_t samplesPerSecond = 44100;
    std::uint32_t bytesPerSecond = 176400;
    std::uint16_t blockAlign = 4;
    std::uint16_t bitsPerSample = 16;
    std::array<char, 4> dataId{'d', 'a', 't', 'a'};
    std::uint32_t dataSize = 0;

    Bytes Serialize() const;
    static WavHeader Parse(const Bytes& bytes);

    // CD audio: 44100 Hz, 16-bit, stereo PCM with the given data size.
    static WavHeader CdAudio(std::uint32_t dataSize);

    // The only format the encoder and the normalizer read.
    bool IsCdFormat() const { return samplesPerSecond == 44100 && bitsPerSample == 16 && channels == 2; }
};

// Writes the CD audio header with `dataSize` at offset 0 and leaves the position right
// after it, so extraction can append frames after the first call and the final call
// only fixes the header up.
bool WriteCdWavHeader(File& file, std::uint32_t dataSize);

// Header for decoded audio, data size 0, at offset 0; the position is left right after
// it. Selector 0 gives format tag 1, selector 10 format tag 7; any other selector writes
// nothing and returns false. True when all 44 bytes were written.
bool WriteWavHeader(File& file, std::uint32_t samplesPerSecond, std::uint16_t channels,
                    std::uint16_t bitsPerSample, int formatSelector);

// Sets the RIFF and data sizes for `dataSize` bytes of samples and rewrites the header at
// offset 0; the current position stays where it was. True when all 44 bytes were written.
bool FinishWavHeader(File& file, std::uint32_t dataSize);

// Reads the first 44 bytes; nothing when the file is shorter. The position is left at 44
// so the samples can be read on from there.
std::optional<WavHeader> ReadWavHeader(File& file);

// The readers' acceptance rule: the header, or the log line that refuses the file
// ("Can't read file" when it is shorter than the header, "Can't support this wave
// format" unless it is 44100 Hz, 16-bit, stereo). Nothing else of the header is checked.
struct WavAcceptance {
    std::optional<WavHeader> header;
    std::string logLine;  // set when refused
    bool ok() const { return header.has_value(); }
};
WavAcceptance ReadAcceptedWavHeader(File& file, const std::string& path);

// Bytes of samples a reader may take from a file whose header declares `header.dataSize`:
// never more than the file holds after the header, whatever the field says.
std::uint64_t BoundedDataSize(const WavHeader& header, std::uint64_t fileSize);

}  // namespace velmora
