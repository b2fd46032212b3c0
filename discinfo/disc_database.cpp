#include "discinfo/disc_database.h"

#include <algorithm>
#include <cstdio>

#include "platform/files.h"
#include "platform/ini_profile.h"
#include "platform/message_box.h"
#include "resources/string_table.h"

namespace velmora {
namespace {

// Values are read into a 254-byte buffer: at most 253 characters come back.
constexpr std::size_t kReadBuffer = 254;

constexpr unsigned kCannotOpenDbFolder = 57697;  // "Cannot open directory %sdb."
constexpr unsigned kDefaultTrackTitle = 57730;   // "Track %d"
constexpr unsigned kAllTracks = 57731;           // "All Tracks"

// The track sections in the order a save writes one track's group; this order also fixes
// the section order of a new file. GENRE holds the one number (no text field).
struct TrackField {
    const char* section;
    std::string TrackInfo::*text;
};
constexpr TrackField kTrackFields[] = {
    {"TRACKS", &TrackInfo::Title},          {"ARTIST", &TrackInfo::Artist},
    {"ALBUM", &TrackInfo::Album},           {"YEAR", &TrackInfo::Year},
    {"GENRE", nullptr},                     {"COMMENT", &TrackInfo::Comment},
    {"COMPOSER", &TrackInfo::Composer},     {"COPYRIGHT", &TrackInfo::Copyright},
    {"ENCODEDBY", &TrackInfo::EncodedBy},   {"ORIGARTIST", &TrackInfo::OrigArtist},
    {"URL", &TrackInfo::URL},               {"GENREID", &TrackInfo::GenreId},
    {"GENRENAME", &TrackInfo::GenreName},
};
constexpr const char* kDiscSection = "DISC";

struct DiscKey {
    const char* key;
    std::string TrackInfo::*field;
};
// The DISC keys as written, in writing order. Reading matches keys without regard to case,
// so "Year" and "GenreName" of older files are found under these spellings too.
constexpr DiscKey kDiscKeys[] = {
    {"Artist", &TrackInfo::Artist},       {"Album", &TrackInfo::Album},
    {"year", &TrackInfo::Year},           {"GenreID", &TrackInfo::GenreId},
    {"Comment", &TrackInfo::Comment},     {"COMPOSER", &TrackInfo::Composer},
    {"COPYRIGHT", &TrackInfo::Copyright}, {"ENCODEDBY", &TrackInfo::EncodedBy},
    {"ORIGARTIST", &TrackInfo::OrigArtist}, {"URL", &TrackInfo::URL},
    {"GENRENAME", &TrackInfo::GenreName},
};

std::string PositionKey(int position) {
    char key[16];
    std::snprintf(key, sizeof key, "%02d", position);
    return key;
}

std::string DefaultTitle(int trackNumber) {
    char text[64];
    std::snprintf(text, sizeof text, res::LoadString(kDefaultTrackTitle), trackNumber);
    return text;
}

// Makes the db folder; on failure tells the user, naming the program folder.
bool EnsureDatabaseFolder() {
    if (platform::CreateDirectoryPath(DiscDatabaseFolder())) return true;
    const std::string folder = platform::ProgramFolder();
    const char* format = res::LoadString(kCannotOpenDbFolder);
    const int size = std::snprintf(nullptr, 0, format, folder.c_str());
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    std::snprintf(text.data(), text.size() + 1, format, folder.c_str());
    platform::ShowMessage(text);
    return false;
}

std::string ReadValue(const platform::IniDocument& doc, const char* section, const std::string& key) {
    return doc.Get(section, key, kReadBuffer).value_or(std::string());
}

}  // namespace

std::string DiscDatabaseFolder() { return platform::ProgramFolder() + "db/"; }

std::string DiscDatabasePath(std::uint32_t discId) {
    char name[24];
    std::snprintf(name, sizeof name, "%x.db", static_cast<unsigned>(discId));
    return DiscDatabaseFolder() + name;
}

bool LoadDiscInfo(std::uint32_t discId, const std::vector<int>& trackNumbers, DiscInfo& info) {
    if (!EnsureDatabaseFolder()) return false;

    const platform::IniDocument doc = platform::IniDocument::Load(DiscDatabasePath(discId));
    info = DiscInfo{};
    info.Count = 1;
    TrackInfo& disc = info.Records[0];
    disc.Title = res::LoadString(kAllTracks);
    disc.Genre = 0;
    for (const DiscKey& k : kDiscKeys) disc.*k.field = ReadValue(doc, kDiscSection, k.key);

    const int tracks = static_cast<int>(std::min<std::size_t>(trackNumbers.size(), kMaxDiscTracks));
    for (int position = 1; position <= tracks; ++position) {
        const std::string key = PositionKey(position);
        TrackInfo& track = info.Records[position];
        for (const TrackField& f : kTrackFields) {
            if (f.text)
                track.*f.text = ReadValue(doc, f.section, key);
            else
                track.Genre = doc.GetInt(f.section, key, 0);
        }
        // A missing title (not an empty one) shows the track number of the table of contents.
        if (!doc.Get("TRACKS", key, kReadBuffer)) track.Title = DefaultTitle(trackNumbers[position - 1]);
        ++info.Count;
    }
    return true;
}

bool SaveDiscInfo(std::uint32_t discId, const DiscInfo& info, const TrackList& rows) {
    if (!EnsureDatabaseFolder()) return false;

    const std::string path = DiscDatabasePath(discId);
    auto loaded = platform::IniDocument::LoadForUpdate(path);
    if (!loaded) return false;
    platform::IniDocument& doc = *loaded;
    for (int row = 0; row < rows.RowCount(); ++row) {
        const int position = rows.ItemData(row) + 1;
        if (position < 1 || position > kMaxDiscTracks) continue;  // no record behind this row
        const std::string key = PositionKey(position);
        const TrackInfo& track = info.Records[position];
        for (const TrackField& f : kTrackFields)
            doc.Set(f.section, key, f.text ? track.*f.text : std::to_string(track.Genre));
    }
    const TrackInfo& disc = info.Records[0];
    for (const DiscKey& k : kDiscKeys) doc.Set(kDiscSection, k.key, disc.*k.field);
    return doc.Store(path, 0644);
}

}  // namespace velmora
