/*
 * Makes the small RIFF records that describe each audio track, and writes one as TrackNN.cda into
 * a drive's folder, or removes them again. Every record of a disc carries the same serial. The
 * serial is derived from the track starts and the lead-out, so the same layout always gives the
 * same serial. `PublishCdaFiles` computes it once and builds one record per audio track, with a
 * length running to the next track or the lead-out.
 */
#include "cda_files.h"

#include <cstdio>
#include <cstring>
#include <regex>

#include "cdrom/msf.h"
#include "disc_image.h"
#include "file_util.h"
#include "platform/little_endian.h"

namespace corvane {

using velmora::cdrom::Msf;
using velmora::platform::PutLE16;
using velmora::platform::PutLE32;

std::array<std::uint8_t, kCdaFileSize> BuildCdaRecord(int trackNumber, std::uint32_t discSerial,
                                                      std::uint32_t startLba, std::uint32_t lengthFrames) {
    std::array<std::uint8_t, kCdaFileSize> r{};
    std::memcpy(r.data(), "RIFF", 4);
    // 36 counts the bytes after the first 8: "CDDA" (4), the "fmt " chunk header (8) and its 24
    // data bytes.
    PutLE32(r.data() + 4, 36);
    std::memcpy(r.data() + 8, "CDDA", 4);
    std::memcpy(r.data() + 12, "fmt ", 4);
    // The chunk's 24 data bytes are offsets 20 through 43.
    PutLE32(r.data() + 16, 24);
    PutLE16(r.data() + 20, 1);  // version
    PutLE16(r.data() + 22, static_cast<std::uint16_t>(trackNumber));
    PutLE32(r.data() + 24, discSerial);
    PutLE32(r.data() + 28, startLba);
    PutLE32(r.data() + 32, lengthFrames);
    // Times as frame, second, minute, 0; discs end before minute 100, so each fits its byte.
    PutLE32(r.data() + 36, Msf::FromLba(startLba).Packed());
    PutLE32(r.data() + 40, Msf::FromFrames(lengthFrames).Packed());
    return r;
}

// Depends only on the track count, the track starts and the lead-out.
std::uint32_t DiscSerial(const DiscImage& disc) {
    const auto& tracks = disc.tracks();
    return velmora::cdrom::MediaIdentity(
        static_cast<int>(tracks.size()), [&](int i) { return tracks[static_cast<std::size_t>(i)].start; },
        disc.leadOut());
}

bool PublishCdaFiles(const std::filesystem::path& driveFolder, const DiscImage& disc, std::string* error) {
    const auto& tracks = disc.tracks();
    const std::uint32_t serial = DiscSerial(disc);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (!tracks[i].audio()) continue;  // data tracks show as files of their own file system
        // The last track runs to the lead-out; a track starting at 0 with the next at 225 is 225
        // frames long. Data tracks still bound the audio track before them.
        const std::uint32_t end = i + 1 < tracks.size() ? tracks[i + 1].start : disc.leadOut();
        const auto record = BuildCdaRecord(tracks[i].number, serial, tracks[i].start, end - tracks[i].start);
        char name[32];
        // Named by track number, not by index, in the two-digit form `RemoveCdaFiles` matches.
        std::snprintf(name, sizeof name, "Track%02d.cda", tracks[i].number);
        // The first failed write stops the loop; files written before it stay, and `error` holds
        // the reason.
        if (!WriteFileAtomically(driveFolder / name, std::string(record.begin(), record.end()), error)) return false;
    }
    return true;
}

void RemoveCdaFiles(const std::filesystem::path& driveFolder) {
    // `regex_match` must match the whole name, case included, so other files in the folder are
    // left alone.
    static const std::regex kName("Track[0-9][0-9]\\.cda");
    // A missing folder or a failed removal is ignored through `ec` instead of throwing.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(driveFolder, ec)) {
        if (std::regex_match(entry.path().filename().string(), kName)) std::filesystem::remove(entry.path(), ec);
    }
}

}  // namespace corvane
