#pragma once
// CUE sheets: the text that describes a disc image as files, tracks and index points.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

enum class TrackMode { Audio, Mode1_2352, Mode1_2048, Mode2_2352 };

// Bytes one sector of the mode takes in an image file.
std::uint32_t SectorSizeInFile(TrackMode mode);
const char* TrackModeName(TrackMode mode);

enum class FileKind {
    Binary,    // raw sectors; audio as 16-bit little-endian
    Motorola,  // raw sectors; audio as 16-bit big-endian
    Wave,      // RIFF/WAVE, 44.1 kHz 16-bit stereo PCM
};

struct CueFile {
    std::string path;  // as written in the sheet
    FileKind kind = FileKind::Binary;
    int line = 0;
};

struct CueIndex {
    int number = 0;
    std::size_t file = 0;      // the FILE entry in effect at this INDEX
    std::uint32_t frame = 0;   // sectors from the start of that file
    int line = 0;
};

struct CueTrack {
    int number = 0;
    TrackMode mode = TrackMode::Audio;
    std::uint32_t pregap = 0;   // silent sectors not present in any file (PREGAP)
    std::uint32_t postgap = 0;  // same, after the track (POSTGAP)
    std::vector<CueIndex> indexes;
    int line = 0;
};

struct CueSheet {
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks;
};

// Longest line and most FILE entries a sheet may have; a CD holds at most 99 tracks.
inline constexpr std::size_t kMaxCueLineLength = 4096;
inline constexpr std::size_t kMaxCueFiles = 200;
inline constexpr int kMaxTracks = 99;

// Parses and validates a sheet. On failure returns nullopt and sets `error` to
// "line N: reason" (or a reason for the sheet as a whole).
std::optional<CueSheet> ParseCueSheet(std::string_view text, std::string* error);

// "mm:ss:ff" with ss < 60 and ff < 75, as a sector count; nullopt when malformed.
std::optional<std::uint32_t> ParseMsf(std::string_view text);

}  // namespace corvane
