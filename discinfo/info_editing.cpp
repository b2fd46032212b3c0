/*
 * Changes the case of track titles through `QString`, so conversions work on whole Unicode
 * characters rather than on bytes. `ApplyTitleCase` pairs list row r with record r + 1 by position
 * and converts both titles. `CopyDiscInfoToTracks` spreads the disc record's text fields over the
 * track records.
 */
#include "discinfo/info_editing.h"

#include <QChar>
#include <QString>
#include <algorithm>

namespace velmora {
namespace {

// Characters after which a letter starts a new word for `Capitalize`.
bool OpensWord(char32_t c) { return c == U' ' || c == U'(' || c == U'[' || c == U'{' || c == U'<'; }

// Titles are UTF-8: the conversion works on whole characters, never on bytes, so a letter
// outside ASCII changes case and no character is cut.
QString Capitalized(const QString& title) {
    // Lowering first makes the result independent of the input case: "hELLO wORLD" becomes "Hello
    // World". The UTF-32 form gives one index per character.
    std::u32string text = title.toLower().toStdU32String();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "(the end)" becomes "(The End)": the "t" follows "(" and the "e" follows a blank.
        if ((i == 0 || OpensWord(text[i - 1])) && QChar::isLetter(text[i])) text[i] = QChar::toUpper(text[i]);
    }
    return QString::fromStdU32String(text);
}

}  // namespace

std::string ConvertTitleCase(const std::string& title, TitleCase mode) {
    const QString text = QString::fromStdString(title);
    switch (mode) {
    case TitleCase::Upper: return text.toUpper().toStdString();
    case TitleCase::Lower: return text.toLower().toStdString();
    case TitleCase::Capitalize: return Capitalized(text).toStdString();
    }
    // Reached only for a value outside the enum; the title comes back unchanged.
    return title;
}

void ApplyTitleCase(TitleCase mode, TrackList& rows, DiscInfo& info) {
    // Capped at 99 rows so record row + 1 stays inside `Records`.
    const int count = std::min(rows.RowCount(), DiscInfo::kCapacity - 1);
    for (int row = 0; row < count; ++row) {
        rows.SetTitleText(row, ConvertTitleCase(rows.TitleText(row), mode));
        std::string& title = info.Records[row + 1].Title;
        title = ConvertTitleCase(title, mode);
    }
}

void CopyDiscInfoToTracks(DiscInfo& info, int tracks) {
    const TrackInfo& disc = info.Records[0];
    // A negative count copies nothing, and anything above 99 stops at record 99.
    const int last = std::clamp(tracks, 0, DiscInfo::kCapacity - 1);
    for (int t = 1; t <= last; ++t) {
        TrackInfo& track = info.Records[t];
        track.Artist = disc.Artist;
        track.Album = disc.Album;
        track.Comment = disc.Comment;
        track.Year = disc.Year;
        track.GenreName = disc.GenreName;
        track.Composer = disc.Composer;
        track.Copyright = disc.Copyright;
        track.OrigArtist = disc.OrigArtist;
        track.EncodedBy = disc.EncodedBy;
        track.URL = disc.URL;
    }
}

}  // namespace velmora
