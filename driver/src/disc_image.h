#pragma once
// A disc image as a drive sees it: the table of contents and sectors by LBA.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cue_sheet.h"
#include "file_util.h"

namespace corvane {

inline constexpr std::uint32_t kRawSectorSize = 2352;
// The longest disc the driver accepts: 100 minutes.
inline constexpr std::uint32_t kMaxDiscFrames = 100 * 60 * 75;

struct TocTrack {
    int number = 0;
    TrackMode mode = TrackMode::Audio;
    std::uint32_t start = 0;  // LBA of INDEX 01
    bool audio() const { return mode == TrackMode::Audio; }
};

class DiscImage {
public:
    // Loads a CUE sheet, or a lone .wav or .bin file as a one-track audio disc.
    static std::unique_ptr<DiscImage> Load(const std::filesystem::path& path, std::string* error);
    // Builds the disc from a parsed sheet whose relative file names start at `baseDir`.
    static std::unique_ptr<DiscImage> FromSheet(const CueSheet& sheet, const std::filesystem::path& baseDir,
                                                std::string* error);

    const std::vector<TocTrack>& tracks() const { return tracks_; }
    std::uint32_t leadOut() const { return leadOut_; }

    // Mode of the sector at `lba` (< leadOut()): the mode of the track whose data holds it.
    TrackMode ModeAt(std::uint32_t lba) const;
    // Bytes READ CD delivers as user data of one sector of `mode`.
    static std::uint32_t UserDataSize(TrackMode mode);

    // Raw 2352-byte sectors [lba, lba + count): audio as 16-bit little-endian stereo, data
    // sectors with sync and header (a 2048-byte image gets zeros for EDC/ECC). The range
    // must lie below the lead-out. False on an I/O error of the image files.
    bool ReadRaw(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) const;
    // User data of each sector in turn (UserDataSize of its mode).
    bool ReadUserData(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) const;

private:
    struct Source {
        File file;
        std::uint64_t dataOffset = 0;
        std::uint64_t dataLength = 0;
        FileKind kind = FileKind::Binary;
    };
    struct Extent {
        std::uint32_t lba = 0;
        std::uint32_t frames = 0;
        int source = -1;  // -1: silence that no file holds (PREGAP, POSTGAP)
        std::uint64_t byteOffset = 0;  // within the source's data
        TrackMode mode = TrackMode::Audio;
    };

    const Extent* ExtentAt(std::uint32_t lba) const;
    bool ReadFromExtent(const Extent& extent, std::uint32_t lba, std::uint32_t count, std::uint8_t* out) const;

    std::vector<Source> sources_;
    std::vector<Extent> extents_;
    std::vector<TocTrack> tracks_;
    std::uint32_t leadOut_ = 0;
};

// Finds the file a sheet names: as written relative to the sheet's folder, with
// backslashes as folder separators, or by its bare name in the sheet's folder. Only a file
// whose real path (symbolic links resolved) lies in the sheet's folder or below it is taken,
// so a sheet cannot turn an arbitrary file of the system into audio. Returns that real path,
// or nullopt with `error` ("cannot open ..." or "... lies outside the sheet's folder").
std::optional<std::filesystem::path> ResolveImageFile(const std::filesystem::path& baseDir, const std::string& written,
                                                      std::string* error);

}  // namespace corvane
