// Fuzzing entry point for disc images as the driver opens them: a CUE sheet with the BIN and
// WAV files it names, written into a fresh folder, loaded, read from a few places, and then
// asked command blocks as a drive of each command set would be.
//
// Input: the sheet's text, a NUL byte, then the files' bytes. Each FILE entry of the sheet,
// in order, takes the next part: a 16-bit little-endian length, then that many bytes (cut
// to what is left). The file is written under the bare name the entry ends in. What follows
// the files is command blocks of 20 bytes: the drive type (modulo 13), the block length
// (6, 10, 12 or 16 by its value modulo 4), the transfer length (16-bit little-endian), and
// 16 bytes of which the block length are the command.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "disc_image.h"
#include "drive_commands.h"
#include "fuzz/common/harness.h"

namespace {

using velmora::fuzz::Check;

using corvane::DiscImage;

// The last part of a FILE entry's name, backslashes counting as separators; empty when no
// plain file name can be made of it.
std::string BareName(const std::string& written) {
    const std::size_t slash = written.find_last_of("/\\");
    std::string name = slash == std::string::npos ? written : written.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || name == "sheet.cue" || name.size() > 200) return {};
    return name;
}

// The 12-byte MODE SELECT parameter list that sets 2352-byte blocks: every buffer starts
// with it, so that a MODE SELECT among the commands can prepare a later READ(10).
constexpr std::uint8_t kBlockLength2352[12] = {0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0x09, 0x30};
constexpr std::size_t kCommandSize = 20;
constexpr std::size_t kMaxCommands = 16;

// Sends the command blocks to drives of their types over the disc. A buffer of exactly the
// transfer length lets the address sanitizer see any byte written past it, and a command
// refused with CHECK CONDITION must leave the buffer as it was.
void RunCommands(const DiscImage& image, const uint8_t* data, std::size_t size) {
    corvane::DriveConfig configs[corvane::kDriveTypeCount];
    corvane::DriveState states[corvane::kDriveTypeCount];
    for (int type = 0; type < corvane::kDriveTypeCount; ++type) {
        configs[type].type = type;
        configs[type].bad.push_back({10, 12});
    }
    static const std::size_t kCdbLengths[4] = {6, 10, 12, 16};
    std::vector<std::uint8_t> before;
    for (std::size_t n = 0; n < kMaxCommands && size >= kCommandSize; ++n, data += kCommandSize, size -= kCommandSize) {
        const int type = data[0] % corvane::kDriveTypeCount;
        const std::size_t cdbLength = kCdbLengths[data[1] % 4];
        const std::uint32_t transferLength = data[2] | (data[3] << 8);
        // Allocated at exactly the transfer length (new[0] too gives a pointer of its own).
        const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[transferLength]);
        before.assign(transferLength, 0xA5);
        if (transferLength > 0) {
            std::memcpy(before.data(), kBlockLength2352, std::min<std::size_t>(sizeof kBlockLength2352, transferLength));
            std::memcpy(buffer.get(), before.data(), transferLength);
        }
        const corvane::ScsiResult result = corvane::ExecuteCdb(configs[type], &image, states[type], data + 4, cdbLength,
                                                               buffer.get(), transferLength);
        Check(result.status == corvane::kStatusGood || result.status == corvane::kStatusCheckCondition);
        if (result.status != corvane::kStatusGood)
            Check(result.senseKey != 0 && std::equal(before.begin(), before.end(), buffer.get()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* end = size > 0 ? static_cast<const uint8_t*>(std::memchr(data, 0, size)) : nullptr;
    const std::size_t textSize = end ? static_cast<std::size_t>(end - data) : size;
    const std::string_view text(reinterpret_cast<const char*>(data), textSize);
    std::size_t pos = end ? textSize + 1 : size;

    const auto& folder = velmora::fuzz::Folder();
    folder.Fresh();
    // The parser alone first: it decides which files the loader will look for.
    std::string error;
    const auto sheet = corvane::ParseCueSheet(text, &error);
    if (sheet) {
        std::set<std::string> written;
        for (const corvane::CueFile& file : sheet->files) {
            std::size_t length = 0;
            if (pos + 2 <= size) {
                length = data[pos] | (data[pos + 1] << 8);
                pos += 2;
            }
            length = std::min(length, size - pos);
            const std::string name = BareName(file.path);
            if (!name.empty() && written.insert(name).second) folder.Write(name, data + pos, length);
            pos += length;
        }
    } else {
        Check(!error.empty());
    }
    const auto path = folder.Write("sheet.cue", text.data(), text.size());
    auto image = DiscImage::Load(path, &error);
    if (!image) {
        Check(!error.empty());
        return 0;
    }

    // A loaded disc has tracks in order below the lead-out, and every sector up to it reads.
    const auto& tracks = image->tracks();
    const std::uint32_t leadOut = image->leadOut();
    Check(!tracks.empty() && tracks.size() <= static_cast<std::size_t>(corvane::kMaxTracks));
    Check(leadOut <= corvane::kMaxDiscFrames && tracks.back().start < leadOut);
    for (std::size_t i = 1; i < tracks.size(); ++i) Check(tracks[i - 1].start < tracks[i].start);

    static std::vector<std::uint8_t> buffer(4 * corvane::kRawSectorSize);
    std::vector<std::uint32_t> places = {0, leadOut - 1, leadOut / 2};
    for (const auto& track : tracks) places.push_back(track.start);
    for (const std::uint32_t lba : places) {
        const std::uint32_t count = std::min<std::uint32_t>(4, leadOut - lba);
        Check(image->ReadRaw(lba, count, buffer.data()));
        Check(image->ReadUserData(lba, count, buffer.data()));
    }
    // Reads past the lead-out are refused.
    Check(!image->ReadRaw(leadOut, 1, buffer.data()));
    Check(!image->ReadRaw(leadOut - 1, 2, buffer.data()));
    RunCommands(*image, data + pos, size - pos);
    return 0;
}
