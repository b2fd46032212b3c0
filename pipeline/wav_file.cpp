/*
 * Builds, reads and patches the single 44-byte WAV header layout. Serialize and Parse map each
 * field to its fixed little-endian offset, and the free functions place that image at offset 0 of
 * a File. Writers first put a provisional header (CdAudio sizes or size 0), append samples, then
 * FinishWavHeader rereads the header and rewrites only the two size fields. Readers call
 * ReadAcceptedWavHeader to get the header or a refusal log line, then BoundedDataSize to cap the
 * sample count by the real file length.
 */
#include "pipeline/wav_file.h"

#include <algorithm>
#include <cstring>

#include "pipeline/log_store.h"
#include "platform/little_endian.h"
#include "resources/string_table.h"

namespace velmora {

using platform::GetLE16;
using platform::GetLE32;
using platform::PutLE16;
using platform::PutLE32;

WavHeader::Bytes WavHeader::Serialize() const {
    Bytes b{};
    std::memcpy(b.data() + 0, riffId.data(), 4);
    // Offsets follow the field order with no padding: the ids are copied as raw bytes at 0, 8 and
    // 36, sizes and rates go in as 32-bit values, and tag, channels, alignment and bit depth as
    // 16-bit values.
    PutLE32(b.data() + 4, riffSize);
    std::memcpy(b.data() + 8, waveFmtId.data(), 8);
    PutLE32(b.data() + 16, fmtSize);
    PutLE16(b.data() + 20, formatTag);
    PutLE16(b.data() + 22, channels);
    PutLE32(b.data() + 24, samplesPerSecond);
    PutLE32(b.data() + 28, bytesPerSecond);
    PutLE16(b.data() + 32, blockAlign);
    PutLE16(b.data() + 34, bitsPerSample);
    std::memcpy(b.data() + 36, dataId.data(), 4);
    PutLE32(b.data() + 40, dataSize);
    return b;
}

WavHeader WavHeader::Parse(const Bytes& b) {
    WavHeader h;
    std::memcpy(h.riffId.data(), b.data() + 0, 4);
    h.riffSize = GetLE32(b.data() + 4);
    std::memcpy(h.waveFmtId.data(), b.data() + 8, 8);
    h.fmtSize = GetLE32(b.data() + 16);
    h.formatTag = GetLE16(b.data() + 20);
    h.channels = GetLE16(b.data() + 22);
    h.samplesPerSecond = GetLE32(b.data() + 24);
    h.bytesPerSecond = GetLE32(b.data() + 28);
    h.blockAlign = GetLE16(b.data() + 32);
    h.bitsPerSample = GetLE16(b.data() + 34);
    std::memcpy(h.dataId.data(), b.data() + 36, 4);
    h.dataSize = GetLE32(b.data() + 40);
    return h;
}

WavHeader WavHeader::CdAudio(std::uint32_t dataSize) {
    WavHeader h;  // the defaults are the CD audio values
    h.dataSize = dataSize;
    // The RIFF size counts everything after its own 8 bytes, which is the 36 remaining header
    // bytes plus the samples; 1000 data bytes give 1036.
    h.riffSize = dataSize + 36;
    return h;
}

namespace {

bool WriteHeaderAtStart(File& file, const WavHeader& header) {
    const WavHeader::Bytes bytes = header.Serialize();
    return file.Seek(0) && file.Write(bytes.data(), bytes.size());
}

}  // namespace

bool WriteCdWavHeader(File& file, std::uint32_t dataSize) {
    return WriteHeaderAtStart(file, WavHeader::CdAudio(dataSize));
}

bool WriteWavHeader(File& file, std::uint32_t samplesPerSecond, std::uint16_t channels,
                    std::uint16_t bitsPerSample, int formatSelector) {
    WavHeader h;
    if (formatSelector == 0) {
        h.formatTag = 1;
    } else if (formatSelector == 10) {
        h.formatTag = 7;
    } else {
        return false;
    }
    h.channels = channels;
    h.samplesPerSecond = samplesPerSecond;
    h.bitsPerSample = bitsPerSample;
    // Computed in 64 bits so samplesPerSecond times bits per frame cannot overflow, and both
    // derived values round partial bytes up. For 2 channels of 16 bits at 44100 Hz, a frame is 32
    // bits, bytesPerSecond is (44100*32+7)/8 = 176400 and blockAlign is 4. A 12-bit mono frame
    // rounds up to a blockAlign of 2.
    const std::uint64_t bitsPerFrame = std::uint64_t{channels} * bitsPerSample;
    h.bytesPerSecond = static_cast<std::uint32_t>((samplesPerSecond * bitsPerFrame + 7) / 8);
    h.blockAlign = static_cast<std::uint16_t>((bitsPerFrame + 7) / 8);
    // The sizes start empty because the sample count is not known yet; FinishWavHeader fills them
    // in later.
    h.dataSize = 0;
    h.riffSize = 36;
    return WriteHeaderAtStart(file, h);
}

bool FinishWavHeader(File& file, std::uint32_t dataSize) {
    // Only the two size fields change; the rest is what the file already holds, so a
    // decoded file keeps the rate and format its first header gave it.
    WavHeader::Bytes bytes{};
    // A file shorter than 44 bytes cannot be finished and is left untouched.
    if (file.ReadAt(0, bytes.data(), bytes.size()) != bytes.size()) return false;
    WavHeader h = WavHeader::Parse(bytes);
    h.dataSize = dataSize;
    h.riffSize = dataSize + 36;
    bytes = h.Serialize();
    // A positional write: the append position of the caller does not move.
    return file.WriteAt(0, bytes.data(), bytes.size());
}

std::optional<WavHeader> ReadWavHeader(File& file) {
    WavHeader::Bytes bytes{};
    // Seeking first makes the read start at the header, whatever position the file had.
    if (!file.Seek(0)) return std::nullopt;
    if (file.Read(bytes.data(), bytes.size()) != bytes.size()) return std::nullopt;
    return WavHeader::Parse(bytes);
}

WavAcceptance ReadAcceptedWavHeader(File& file, const std::string& path) {
    WavAcceptance result;
    std::optional<WavHeader> header = ReadWavHeader(file);
    // An unreadable header is reported before its format is looked at. header is set only on
    // acceptance, so an accepted result always has an empty logLine.
    if (!header) {
        result.logLine = StampedLine(res::GetText(res::Text::LogCantReadFile), path);
    } else if (!header->IsCdFormat()) {
        result.logLine = StampedLine(res::GetText(res::Text::LogUnsupportedWaveFormat), path);
    } else {
        result.header = header;
    }
    return result;
}

std::uint64_t BoundedDataSize(const WavHeader& header, std::uint64_t fileSize) {
    // A file no longer than the header has no samples. A 1044-byte file that declares 5000 data
    // bytes yields 1000; a 40-byte file yields 0.
    const std::uint64_t available = fileSize > WavHeader::kSize ? fileSize - WavHeader::kSize : 0;
    return std::min<std::uint64_t>(header.dataSize, available);
}

}  // namespace velmora
