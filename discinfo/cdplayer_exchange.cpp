/*
 * Moves a disc's artist, album, year and track titles between `DiscInfo`, the track list and one
 * section of the shared INI file, named by the volume id. Both directions first refuse an empty id
 * with a message. Import reads the file once and never blanks a field. Export loads the file for
 * update so other discs' sections survive, sets its keys, makes the config folder and stores with
 * mode 0644. Track keys are zero-based list indexes, capped at 99 by `TrackKeyCount`.
 */
#include "discinfo/cdplayer_exchange.h"

#include "platform/files.h"
#include "platform/ini_profile.h"
#include "platform/message_box.h"
#include "resources/string_table.h"

namespace velmora {
namespace {

// Values are read into a 255-byte buffer: at most 254 characters come back.
constexpr std::size_t kReadBuffer = 255;

// Any non-empty id passes; only the empty one shows the error text and refuses.
bool HaveVolumeId(const std::string& volumeId) {
    if (!volumeId.empty()) return true;
    platform::ShowMessage(res::GetText(res::Text::ErrorReadingVolumeId));
    return false;
}

// Track titles exist for records 1..99 only, so at most 99 keys are read or written however
// many rows the list claims to have.
int TrackKeyCount(const TrackList& rows) {
    const int n = rows.RowCount();
    // Clamps the row count into 0..99, so record i + 1 always exists: 120 rows give 99, and -1
    // gives 0.
    return n < 0 ? 0 : (n > DiscInfo::kCapacity - 1 ? DiscInfo::kCapacity - 1 : n);
}

}  // namespace

std::string CdPlayerIniPath() { return platform::ConfigFolder() + "Cdplayer.ini"; }

bool ImportFromCdPlayerIni(const std::string& volumeId, DiscInfo& info, TrackList& rows) {
    if (!HaveVolumeId(volumeId)) return false;
    const platform::IniDocument doc = platform::IniDocument::Load(CdPlayerIniPath());
    // A missing or empty value leaves the target as it was, so import only ever fills fields in.
    auto take = [&](const char* key, std::string& target) {
        std::string value = doc.Get(volumeId, key, kReadBuffer).value_or(std::string());
        if (!value.empty()) target = std::move(value);
    };
    TrackInfo& disc = info.Records[0];
    take("Artist", disc.Artist);
    // The INI's Title key holds the album, not a track title.
    take("Title", disc.Album);
    take("Year", disc.Year);

    const int tracks = TrackKeyCount(rows);
    for (int i = 0; i < tracks; ++i) {
        // The key is the list index in decimal, so the first track is "0".
        const std::string title = doc.Get(volumeId, std::to_string(i), kReadBuffer).value_or(std::string());
        if (title.empty()) continue;
        info.Records[i + 1].Title = title;
        // Scans every row, not just the capped count, so each row carrying item data i gets the
        // title, duplicates included.
        for (int row = 0; row < rows.RowCount(); ++row)
            if (rows.ItemData(row) == i) rows.SetTitleText(row, title);
    }
    return true;
}

bool ExportToCdPlayerIni(const std::string& volumeId, const DiscInfo& info, const TrackList& rows) {
    if (!HaveVolumeId(volumeId)) return false;
    const std::string path = CdPlayerIniPath();
    auto loaded = platform::IniDocument::LoadForUpdate(path);
    // A file that cannot be loaded for update stops the export before any key is set.
    if (!loaded) return false;
    platform::IniDocument& doc = *loaded;
    const TrackInfo& disc = info.Records[0];
    // NumTracks and numplay take the uncapped row count while title keys stop at 99: 120 rows give
    // "120" but keys "0".."98".
    const std::string count = std::to_string(rows.RowCount());
    doc.Set(volumeId, "EntryType", "1");
    doc.Set(volumeId, "Artist", disc.Artist);
    doc.Set(volumeId, "Title", disc.Album);
    doc.Set(volumeId, "NumTracks", count);
    const int tracks = TrackKeyCount(rows);
    // Empty titles are written too, unlike import, which skips empty values.
    for (int i = 0; i < tracks; ++i) doc.Set(volumeId, std::to_string(i), info.Records[i + 1].Title);
    doc.Set(volumeId, "numplay", count);
    doc.Set(volumeId, "Year", disc.Year);
    // A fresh account may not have its configuration folder yet.
    platform::CreateDirectoryPath(platform::ConfigFolder());
    // The folder call's result is ignored; the outcome rests on `Store` alone.
    return doc.Store(path, 0644);
}

}  // namespace velmora
