/*
 * Reads and interprets the table of contents of the disc in the current drive. ReadDiscToc fetches
 * the raw 804-byte READ TOC answer through the device, then ComputeDiscId and BuildTocRows derive
 * the database key, the track spans and the list rows from it. The other functions read the same
 * raw bytes, sizing their loops with TocRowCount. RefreshDisc runs a whole refresh in order: list
 * cleared, TOC read, player brought, disc information loaded, rows appended with stored titles.
 */
#include "cdrom/disc_toc.h"

#include <cstdio>

#include "cdrom/cd_device.h"
#include "platform/little_endian.h"
#include "resources/string_table.h"

namespace velmora::cdrom {
namespace {

// One descriptor is kept back for the lead-out, whose start ends the last row.
constexpr int kMaxRows = DiscToc::kMaxTracks - 1;

// Sum of decimal digits: 245 gives 2 + 4 + 5 = 11, and 0 gives 0.
std::uint32_t DigitSum(std::uint32_t value) {
    std::uint32_t sum = 0;
    for (; value; value /= 10) sum += value % 10;
    return sum;
}

std::string Format(const char* format, auto... args) {
    char text[64];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

}  // namespace

int TocRowCount(const std::uint8_t* raw) {
    // raw[2] and raw[3] are the first and last track: first 1 and last 12 give 12 rows, while a
    // last track below the first gives 0.
    const int n = static_cast<int>(raw[3]) - static_cast<int>(raw[2]) + 1;
    if (n < 0) return 0;
    return n > kMaxRows ? kMaxRows : n;
}

std::uint32_t DescriptorStart(const std::uint8_t* raw, int index) {
    // Descriptors follow the 4-byte header, 8 bytes each, with the start LBA at offset 4 inside
    // each, so descriptor i's start is at 8 + 8i.
    return platform::GetBE32(raw + 8 + 8 * index);
}

int DescriptorTrackNumber(const std::uint8_t* raw, int index) { return raw[4 + 8 * index + 2]; }

std::uint32_t ComputeDiscId(const std::uint8_t* raw) {
    const int n = TocRowCount(raw);
    std::uint32_t sum = 0;
    for (int i = 0; i < n; ++i) {
        // A track's length is the next descriptor's start minus its own, descriptor n being the
        // lead-out; starts 0 and 18000 give 240 seconds, digit sum 6.
        sum += DigitSum(WholeSeconds(DescriptorStart(raw, i + 1) - DescriptorStart(raw, i)));
    }
    // A lead-out 225000 frames after the first start gives 3000 whole seconds, shifted up past the
    // track-count byte.
    const std::uint32_t total = WholeSeconds(DescriptorStart(raw, n) - DescriptorStart(raw, 0));
    return ((sum % 255) << 24) | (total << 8) | static_cast<std::uint32_t>(n);
}

std::vector<TrackRow> BuildTocRows(DiscToc& toc) {
    std::vector<TrackRow> rows;
    // The track table is rebuilt from zero; trackCount ends equal to the row count, at most 99.
    toc.trackCount = 0;
    const int n = TocRowCount(toc.raw.data());
    for (int i = 0; i < n; ++i) {
        const std::uint32_t start = DescriptorStart(toc.raw.data(), i);
        const std::uint32_t end = DescriptorStart(toc.raw.data(), i + 1);
        const std::uint32_t frames = end - start;
        const Msf length = Msf::FromFrames(frames);
        TrackRow row;
        row.number = Format("%02d", i + 1);
        row.title = Format(res::LoadString(res::kTrackNumberTitle), DescriptorTrackNumber(toc.raw.data(), i));
        row.length = Format("%02u:%02u", length.minute, length.second);
        // Size in MiB: 18000 frames x 2352 = 42336000 bytes, shown as 40.37.
        row.size = Format("%0.2f", static_cast<double>(frames) * static_cast<double>(kFrameBytes) / 1048576.0);
        // RefreshDisc maps item data i to disc information record i + 1.
        row.itemData = i;
        row.checked = false;
        rows.push_back(row);
        toc.tracks[toc.trackCount++] = {start, end};
    }
    return rows;
}

std::vector<int> TocTrackNumbers(const DiscToc& toc) {
    std::vector<int> numbers;
    const int n = TocRowCount(toc.raw.data());
    for (int i = 0; i < n; ++i) numbers.push_back(DescriptorTrackNumber(toc.raw.data(), i));
    return numbers;
}

bool ReadDiscToc(CdDevice& device, DiscToc& toc) {
    if (!device.IsOpen()) {
        toc.readOk = false;
        return false;
    }
    // The read goes into a copy, so a failed READ TOC leaves toc.raw and the fields derived from
    // it as they were.
    std::array<std::uint8_t, kTocBytes> scratch = toc.raw;
    if (!device.ReadToc(scratch.data())) {
        toc.readOk = false;
        return false;
    }
    toc.raw = scratch;
    toc.discId = ComputeDiscId(toc.raw.data());
    BuildTocRows(toc);
    toc.readOk = true;
    return true;
}

std::uint32_t MediaIdentity(const std::uint8_t* raw) {
    const int n = TocRowCount(raw);
    // Descriptor n, the lead-out, is passed as the end used for discs of one or two tracks.
    return cdrom::MediaIdentity(n, [raw](int i) { return DescriptorStart(raw, i); }, DescriptorStart(raw, n));
}

std::string VolumeIdFromAnswer(const std::string& decimalAnswer) {
    std::uint32_t value = 0;
    for (char c : decimalAnswer) {
        // Stops at the first non-digit, so "123abc" gives 123 and a leading non-digit gives 0.
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    // Uppercase hex without leading zeros: 255 gives "FF".
    return Format("%X", value);
}

std::string QueryVolumeId(const DiscToc& toc) {
    if (!toc.readOk || TocRowCount(toc.raw.data()) == 0) return {};
    return VolumeIdFromAnswer(std::to_string(MediaIdentity(toc.raw.data())));
}

std::string TocClipboardText(const std::vector<TrackRow>& rows) {
    std::string text;
    for (const TrackRow& row : rows) text += row.title + "\t\t" + row.length + "\r\n";
    return text;
}

bool RefreshDisc(CdDevice& device, DiscToc& toc, DiscInfo& info, TrackList& list, const DiscInfoLoader& loader,
                 const PlayerBringer& bringPlayer) {
    // Cleared first, so every failure path below leaves the list empty.
    list.Clear();
    const bool read = ReadDiscToc(device, toc);
    // The player is brought even after a failed read; readOk tells it no disc answered.
    if (bringPlayer) bringPlayer(toc);
    if (!read) return false;
    // ReadDiscToc drops the rows it builds, so they are built again here, which also rebuilds the
    // track table.
    const std::vector<TrackRow> rows = BuildTocRows(toc);
    if (loader && !loader(toc.discId, TocTrackNumbers(toc), info)) return false;
    for (TrackRow row : rows) {
        // Record 0 is skipped: row i takes record i + 1 when info holds it and it fits the
        // capacity, and otherwise keeps its default title.
        const int record = row.itemData + 1;
        if (loader && record < info.Count && record < DiscInfo::kCapacity) row.title = info.Records[record].Title;
        list.AppendRow(row);
    }
    return true;
}

}  // namespace velmora::cdrom
