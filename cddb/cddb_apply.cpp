/*
 * Writes a disc from CDDB into the program's disc records and track-list rows, builds the disc a
 * submission sends from those records, and checks a disc before it is submitted. Record 0 holds
 * the whole disc and record n holds track n, so each track loop stops below DiscInfo::kCapacity.
 * Both ApplyCddbDisc and DiscForSubmission call ArtistsDiffer on records 1..N to decide whether
 * the tracks form a compilation.
 */
#include "cddb/cddb_apply.h"

#include <algorithm>
#include <cstdio>

#include "cddb/cddb_control.h"
#include "cddb/cddb_genres.h"

namespace velmora::cddb {
namespace {

// True when the tracks name artists of their own: two of them (not blank) differ.
template <typename ArtistOf>
bool ArtistsDiffer(int count, ArtistOf artistOf) {
    // Blank artists are skipped, and the first non-blank one is kept by pointer, so `artistOf`
    // must return references that stay valid through the loop. For example, "", "A", "A", "B"
    // gives true at n=4, while a count of 0, all blanks or a single artist gives false.
    const std::string* first = nullptr;
    for (int n = 1; n <= count; ++n) {
        const std::string& artist = artistOf(n);
        if (artist.empty()) continue;
        if (!first) first = &artist;
        else if (artist != *first) return true;
    }
    return false;
}

}  // namespace

void ApplyCddbDisc(const CddbDisc& disc, const CCDDBControl& control, DiscInfo& info, TrackList& rows) {
    const std::string discGenreName = control.GenreById(disc.genreCode).name;
    // A compilation typed in by hand keeps its track artists when the disc from CDDB names
    // only one artist for the whole disc.
    const int localTracks = std::min(disc.NumberOfTracks(), DiscInfo::kCapacity - 1);
    // This must be worked out before the loop below overwrites the track records' artists. The
    // count leaves out record 0, which is the disc's own record.
    const bool keepLocalArtists =
        !disc.perTrack && ArtistsDiffer(localTracks, [&](int n) -> const std::string& { return info.Records[n].Artist; });
    // GenreName is blanked for an empty code; an unknown code also yields "", because GenreById
    // gives an empty name for it.
    TrackInfo& d = info.Records[0];
    d.Title = disc.title;
    d.Album = disc.title;
    d.Artist = disc.artist;
    d.GenreId = disc.genreCode;
    d.GenreName = disc.genreCode.empty() ? std::string() : discGenreName;
    d.Year = disc.year;
    for (int n = 1; n <= disc.NumberOfTracks(); ++n) {
        const int t = n - 1;
        int row = -1;
        // Rows are matched by item data, not by position, so a reordered or shortened list still
        // gets the right titles; when two rows carry the same data, the later row wins.
        for (int r = 0; r < rows.RowCount(); ++r)
            if (rows.ItemData(r) == t) row = r;
        // A track is skipped when no row shows it or when its record index t+1 would reach
        // kCapacity.
        if (row < 0 || t + 1 >= DiscInfo::kCapacity) continue;
        const CddbTrack& track = *disc.Track(n);
        TrackInfo& info_t = info.Records[t + 1];
        info_t.Title = track.title;
        info_t.Album = disc.title;
        if (disc.perTrack) {
            info_t.Artist = track.artist;
            info_t.Year = track.year;
            info_t.GenreId = track.genreCode;
            info_t.GenreName = track.genreCode.empty() ? std::string() : control.GenreById(track.genreCode).name;
        } else {
            // For example, local artists "A" and "B" with disc artist "Various" stay "A" and "B",
            // while a track whose local artist is blank still receives "Various".
            if (!keepLocalArtists || info_t.Artist.empty()) info_t.Artist = disc.artist;
            info_t.Year = disc.year;
            info_t.GenreId = disc.genreCode;
            info_t.GenreName = disc.genreCode.empty() ? std::string() : discGenreName;
        }
        // Only the row's title text is refreshed; the other columns are left as they were.
        rows.SetTitleText(row, track.title);
    }
}

DiscPtr DiscForSubmission(CCDDBControl& control, const std::string& toc, const DiscInfo& info) {
    // NewDiscFromToc gives null for a TOC text it cannot parse, and the caller receives that null
    // unchanged.
    DiscPtr disc = control.NewDiscFromToc(toc);
    if (!disc) return nullptr;
    const TrackInfo& d = info.Records[0];
    disc->artist = d.Artist;
    disc->title = d.Album;
    disc->year = d.Year;
    // The disc's year and genre must be set before the loop, because tracks without their own
    // values copy them from the disc.
    disc->genreCode = d.GenreId.empty() ? kDefaultGenreCode : d.GenreId;
    for (int n = 1; n <= disc->NumberOfTracks() && n < DiscInfo::kCapacity; ++n) {
        const TrackInfo& t = info.Records[n];
        CddbTrack& track = *disc->Track(n);
        track.title = t.Title;
        track.artist = t.Artist;
        track.year = t.Year.empty() ? disc->year : t.Year;
        track.genreCode = t.GenreId.empty() ? disc->genreCode : t.GenreId;
    }
    // Tracks by different artists go out as a compilation: "Artist / Title" per track.
    const int tracks = std::min(disc->NumberOfTracks(), DiscInfo::kCapacity - 1);
    // The flag is set here, after the loop, so that it reflects every copied artist; SubmitDisc
    // reads it to write "Artist / Title" track titles.
    disc->perTrack = ArtistsDiffer(tracks, [&](int n) -> const std::string& { return info.Records[n].Artist; }) ? 1 : 0;
    return disc;
}

std::string SubmissionProblem(const CddbDisc& disc, const CCDDBControl& control) {
    // The checks run in this order, and only the first problem found is returned.
    if (disc.artist.empty()) return "Please input the CD Artist!";
    if (disc.title.empty()) return "Please input the CD Album Title!";
    if (disc.genreCode.empty()) return "Please input the CD Genre!";
    // The server refuses a genre it does not know without saying which field is wrong.
    if (!control.SubmittableGenre(disc.genreCode))
        return "The CD Genre (code " + disc.genreCode.substr(0, 16) + ") is not a CDDB genre: please choose one.";
    for (int n = 1; n <= disc.NumberOfTracks(); ++n) {
        const std::string& title = disc.Track(n)->title;
        // For example, track 3 titled "Track 3" counts as missing, but "Track 03" does not.
        if (title.empty() || title == "Track " + std::to_string(n)) {
            char text[48];
            std::snprintf(text, sizeof text, "Missing title for track #%02d.", n);
            return text;
        }
    }
    // An empty string means the disc may be submitted.
    return {};
}

}  // namespace velmora::cddb
