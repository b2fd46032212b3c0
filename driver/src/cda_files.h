#pragma once
// The TrackNN.cda files that stand for the audio tracks of the inserted disc.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace corvane {

class DiscImage;

inline constexpr std::size_t kCdaFileSize = 44;

// The 44-byte RIFF "CDDA" record of one track: track number at 22, disc serial at 24,
// start sector at 28, length in sectors at 32, start (with the 2-second lead-in) and
// length as frame, second, minute, 0 at 36 and 40.
std::array<std::uint8_t, kCdaFileSize> BuildCdaRecord(int trackNumber, std::uint32_t discSerial,
                                                      std::uint32_t startLba, std::uint32_t lengthFrames);

// A stable number for the disc, summed from the track start addresses.
std::uint32_t DiscSerial(const DiscImage& disc);

// Writes Track01.cda … (named by track number) for every audio track of `disc`.
bool PublishCdaFiles(const std::filesystem::path& driveFolder, const DiscImage& disc, std::string* error);
// Deletes every TrackNN.cda of the drive folder.
void RemoveCdaFiles(const std::filesystem::path& driveFolder);

}  // namespace corvane
