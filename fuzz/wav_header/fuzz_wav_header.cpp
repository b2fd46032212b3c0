// Fuzzing entry point for the WAV header: parsing and writing it back, the readers' acceptance
// rule on the bytes as a file, and the writer for decoded audio with the values they carry.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/common/harness.h"
#include "pipeline/wav_file.h"
#include "platform/little_endian.h"

using velmora::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using velmora::File;
    using velmora::WavHeader;
    using velmora::platform::GetLE16;
    using velmora::platform::GetLE32;
    const bool whole = size >= WavHeader::kSize;
    WavHeader::Bytes bytes{};
    if (whole) {
        std::memcpy(bytes.data(), data, bytes.size());
        // Every byte of the header is a field: it is written back exactly as read.
        Check(WavHeader::Parse(bytes).Serialize() == bytes);
    }

    const auto& folder = velmora::fuzz::Folder();
    const std::string in = folder.Write("in.wav", data, size).string();
    File file;
    Check(file.Open(in, File::Mode::Read));
    const velmora::WavAcceptance accepted = velmora::ReadAcceptedWavHeader(file, in);
    const bool cdFormat = whole && GetLE32(data + 24) == 44100 && GetLE16(data + 34) == 16 && GetLE16(data + 22) == 2;
    Check(accepted.ok() == cdFormat);
    if (accepted.ok()) {
        Check(accepted.logLine.empty() && file.Position() == WavHeader::kSize);
        const std::uint64_t samples = velmora::BoundedDataSize(*accepted.header, size);
        Check(samples <= size - WavHeader::kSize && samples <= GetLE32(data + 40));
    } else {
        Check(accepted.logLine.find(in) != std::string::npos);
    }
    file.Close();
    if (!whole) return 0;

    // The writer of decoded audio, with the rate, channels and bits of the input and a
    // selector from its format tag (1 and 7 as the decoder asks for them, anything else as
    // it comes); then the sizes are set as at the end of decoding.
    const std::uint32_t rate = GetLE32(data + 24);
    const std::uint16_t channels = GetLE16(data + 22), bits = GetLE16(data + 34);
    const int selector = data[20] == 1 ? 0 : data[20] == 7 ? 10 : data[20] % 12;
    const std::uint32_t dataSize = GetLE32(data + 40);
    File out;
    Check(out.Open((folder.path() / "out.wav").string(), File::Mode::CreateWrite));
    const bool written = velmora::WriteWavHeader(out, rate, channels, bits, selector);
    Check(written == (selector == 0 || selector == 10));
    if (!written) return 0;
    Check(out.Position() == WavHeader::kSize);
    Check(velmora::FinishWavHeader(out, dataSize) && out.Position() == WavHeader::kSize);
    const auto header = velmora::ReadWavHeader(out);
    Check(header.has_value());
    const std::uint64_t bitsPerFrame = std::uint64_t{channels} * bits;
    Check(header->formatTag == (selector == 0 ? 1 : 7) && header->samplesPerSecond == rate &&
          header->channels == channels && header->bitsPerSample == bits && header->fmtSize == 16 &&
          header->bytesPerSecond == static_cast<std::uint32_t>((rate * bitsPerFrame + 7) / 8) &&
          header->blockAlign == static_cast<std::uint16_t>((bitsPerFrame + 7) / 8) &&
          header->dataSize == dataSize && header->riffSize == dataSize + 36u);
    return 0;
}
