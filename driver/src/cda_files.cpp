#include "cda_files.h"

#include <cstdio>
#include <cstring>
#include <regex>

#include "disc_image.h"
#include "file_util.h"
#include "platform/little_endian.h"

namespace corvane {

using velmora::platform::PutLE16;
using velmora::platform::PutLE32;

namespace {

// Frame, second, minute, 0: the order the record stores a time in.
void PutMsf(std::uint8_t* p, std::uint32_t frames) {
    p[0] = static_cast<std::uint8_t>(frames % 75);
    p[1] = static_cast<std::uint8_t>((frames / 75) % 60);
    p[2] = static_cast<std::uint8_t>(frames / (75 * 60));
    p[3] = 0;
}

std::uint32_t PackedMsf(std::uint32_t frames) {
    return ((frames / (75 * 60)) << 16) | (((frames / 75) % 60) << 8) | (frames % 75);
}

}  // namespace

std::array<std::uint8_t, kCdaFileSize> BuildCdaRecord(int trackNumber, std::uint32_t discSerial,
                                                      std::uint32_t startLba, std::uint32_t lengthFrames) {
    std::array<std::uint8_t, kCdaFileSize> r{};
    std::memcpy(r.data(), "RIFF", 4);
    PutLE32(r.data() + 4, 36);
    std::memcpy(r.data() + 8, "CDDA", 4);
    std::memcpy(r.data() + 12, "fmt ", 4);
    PutLE32(r.data() + 16, 24);
    PutLE16(r.data() + 20, 1);  // version
    PutLE16(r.data() + 22, static_cast<std::uint16_t>(trackNumber));
    PutLE32(r.data() + 24, discSerial);
    PutLE32(r.data() + 28, startLba);
    PutLE32(r.data() + 32, lengthFrames);
    PutMsf(r.data() + 36, startLba + 150);
    PutMsf(r.data() + 40, lengthFrames);
    return r;
}

std::uint32_t DiscSerial(const DiscImage& disc) {
    const auto& tracks = disc.tracks();
    std::uint32_t serial = 0;
    for (const TocTrack& track : tracks) serial += PackedMsf(track.start + 150);
    if (tracks.size() < 3) {
        serial += (tracks.front().start + 150) % 75;
        serial += disc.leadOut() - tracks.front().start;
    }
    return serial;
}

bool PublishCdaFiles(const std::filesystem::path& driveFolder, const DiscImage& disc, std::string* error) {
    const auto& tracks = disc.tracks();
    const std::uint32_t serial = DiscSerial(disc);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (!tracks[i].audio()) continue;  // data tracks show as files of their own file system
        const std::uint32_t end = i + 1 < tracks.size() ? tracks[i + 1].start : disc.leadOut();
        const auto record = BuildCdaRecord(tracks[i].number, serial, tracks[i].start, end - tracks[i].start);
        char name[32];
        std::snprintf(name, sizeof name, "Track%02d.cda", tracks[i].number);
        if (!WriteFileAtomically(driveFolder / name, std::string(record.begin(), record.end()), error)) return false;
    }
    return true;
}

void RemoveCdaFiles(const std::filesystem::path& driveFolder) {
    static const std::regex kName("Track[0-9][0-9]\\.cda");
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(driveFolder, ec)) {
        if (std::regex_match(entry.path().filename().string(), kName)) std::filesystem::remove(entry.path(), ec);
    }
}

}  // namespace corvane
