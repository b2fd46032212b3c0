#include "cddb/cddb_apply.h"

#include <algorithm>
#include <cstdio>

#include "cddb/cddb_control.h"
#include "cddb/cddb_genres.h"

namespace velmora::cddb {

void ApplyCddbDisc(const CddbDisc& disc, const CCDDBControl& control, DiscInfo& info, TrackList& rows) {
    const std::string discGenreName = control.GenreById(disc.genreCode).name;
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
        for (int r = 0; r < rows.RowCount(); ++r)
            if (rows.ItemData(r) == t) row = r;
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
            info_t.Artist = disc.artist;
            info_t.Year = disc.year;
            info_t.GenreId = disc.genreCode;
            info_t.GenreName = disc.genreCode.empty() ? std::string() : discGenreName;
        }
        rows.SetTitleText(row, track.title);
    }
}

DiscPtr DiscForSubmission(CCDDBControl& control, const std::string& toc, const DiscInfo& info) {
    DiscPtr disc = control.NewDiscFromToc(toc);
    if (!disc) return nullptr;
    const TrackInfo& d = info.Records[0];
    disc->artist = d.Artist;
    disc->title = d.Album;
    disc->year = d.Year;
    disc->genreCode = d.GenreId.empty() ? kDefaultGenreCode : d.GenreId;
    for (int n = 1; n <= disc->NumberOfTracks() && n < DiscInfo::kCapacity; ++n) {
        disc->Track(n)->title = info.Records[n].Title;
        disc->Track(n)->artist = info.Records[n].Artist;
    }
    return disc;
}

std::string SubmissionProblem(const CddbDisc& disc) {
    if (disc.artist.empty()) return "Please input the CD Artist!";
    if (disc.title.empty()) return "Please input the CD Album Title!";
    if (disc.genreCode.empty()) return "Please input the CD Genre!";
    for (int n = 1; n <= disc.NumberOfTracks(); ++n) {
        const std::string& title = disc.Track(n)->title;
        if (title.empty() || title == "Track " + std::to_string(n)) {
            char text[48];
            std::snprintf(text, sizeof text, "Missing title for track #%02d.", n);
            return text;
        }
    }
    return {};
}

}  // namespace velmora::cddb
