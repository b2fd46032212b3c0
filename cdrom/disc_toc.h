#pragma once
// The table of contents of the disc in the current drive, the track table built from it,
// the rows of the track list, and the two disc identifiers: the disc database key DiscId
// and the media identity VolumeId.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cdrom/cdrom_types.h"
#include "discinfo/disc_info.h"
#include "discinfo/track_list.h"

namespace velmora::cdrom {

class CdDevice;

struct TrackSpan {
    std::uint32_t start = 0;
    std::uint32_t end = 0;  // exclusive: the next track's start, or the lead-out
};

struct DiscToc {
    static constexpr int kMaxTracks = 100;
    // The READ TOC answer as returned: data length, first and last track, then 8-byte
    // descriptors (ADR/control, track number, big-endian start LBA).
    std::array<std::uint8_t, kTocBytes> raw{};
    std::array<TrackSpan, kMaxTracks> tracks{};
    int trackCount = 0;
    std::uint32_t discId = 0;
    // Whether the last read succeeded; the previous table stays after a failed read.
    bool readOk = false;

    int FirstTrack() const { return raw[2]; }
    int LastTrack() const { return raw[3]; }
};

// Rows the raw TOC describes: last - first + 1, bounded to 0..99 (the 804 bytes hold 100
// descriptors, and the last row needs the lead-out after it).
int TocRowCount(const std::uint8_t* raw);
// Start LBA of descriptor `index` (0..99).
std::uint32_t DescriptorStart(const std::uint8_t* raw, int index);
// Track number byte of descriptor `index`.
int DescriptorTrackNumber(const std::uint8_t* raw, int index);

// The disc database key: digit sums of each track's whole seconds (mod 255) in the top
// byte, the disc's whole seconds in the middle 16 bits, the track count in the low byte.
std::uint32_t ComputeDiscId(const std::uint8_t* raw);

// Rebuilds the track table from the raw TOC and returns the default rows: number "%02d",
// title "Track %d" with the descriptor's track number, length "mm:ss", size in MB "%0.2f",
// item data = row index, unchecked.
std::vector<TrackRow> BuildTocRows(DiscToc& toc);
// The track numbers of the rows, first to last.
std::vector<int> TocTrackNumbers(const DiscToc& toc);

// Reads the TOC of the current drive into `toc` (through a scratch buffer, so a failed read
// leaves the previous table), rebuilds the track table and computes the DiscId. False when
// the device is not open or READ TOC was not delivered.
bool ReadDiscToc(CdDevice& device, DiscToc& toc);

// The media identity as the CD audio device reports it: the sum over the tracks of
// (minutes << 16 | seconds << 8 | frames) of each start address (LBA + 150); with fewer than
// 3 tracks, plus the first start's frames field and the frames from it to the lead-out.
std::uint32_t MediaIdentity(const std::uint8_t* raw);
// "%X" of the leading decimal digits of a media identity answer (0 when there are none).
std::string VolumeIdFromAnswer(const std::string& decimalAnswer);
// The VolumeId of the disc last read; "" when the last read failed or found no track.
std::string QueryVolumeId(const DiscToc& toc);

// The text "Copy to Clipboard" puts there: per row, the title, two tabs, the length and
// CR LF. Number and size are not copied.
std::string TocClipboardText(const std::vector<TrackRow>& rows);

// Loads the stored disc information (disc id, track numbers first..last); false abandons
// the refresh and leaves the list empty.
using DiscInfoLoader = std::function<bool(std::uint32_t, const std::vector<int>&, DiscInfo&)>;

// Brings the player to the current drive, handed the table of contents just read
// (`readOk` false when no disc answered), so that it need not read it again.
using PlayerBringer = std::function<void(const DiscToc&)>;

// Refresh disc: clears the list, reads the TOC once, brings the player to the current
// drive with it (`bringPlayer`, when given), loads the disc information and appends one
// row per track with the stored title. False when no readable disc or the information
// cannot be loaded; the list then stays empty.
bool RefreshDisc(CdDevice& device, DiscToc& toc, DiscInfo& info, TrackList& list, const DiscInfoLoader& loader,
                 const PlayerBringer& bringPlayer = {});

}  // namespace velmora::cdrom

namespace velmora::cdrom {

// The refresh with the disc database's own loader (available when the disc information
// library is part of the build).
bool RefreshDisc(CdDevice& device, DiscToc& toc, DiscInfo& info, TrackList& list,
                 const PlayerBringer& bringPlayer = {});

}  // namespace velmora::cdrom
