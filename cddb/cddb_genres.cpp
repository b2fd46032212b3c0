#include "cddb/cddb_genres.h"

#include <QString>

namespace velmora::cddb {

const std::vector<Genre>& GenreList() {
    // Codes 100..110 stand for the eleven server categories themselves; the finer genres
    // after them are filed under the category that fits best.
    static const std::vector<Genre> genres = {
        {"100", "Blues", "blues"},         {"101", "Classical", "classical"},  {"102", "Country", "country"},
        {"103", "Data", "data"},           {"104", "Folk", "folk"},            {"105", "Jazz", "jazz"},
        {"106", "New Age", "newage"},      {"107", "Reggae", "reggae"},        {"108", "Rock", "rock"},
        {"109", "Soundtrack", "soundtrack"}, {"120", "Miscellaneous", "misc"}, {"121", "Pop", "rock"},
        {"122", "Electronic", "misc"},     {"123", "Hip-Hop", "misc"},         {"124", "Soul", "blues"},
        {"125", "Metal", "rock"},          {"126", "Punk", "rock"},            {"127", "World", "folk"},
        {"128", "Opera", "classical"},     {"129", "Gospel", "misc"},          {"130", "Latin", "misc"},
        {"131", "Ambient", "newage"},      {"132", "Children's", "misc"},      {"133", "Spoken Word", "misc"},
    };
    return genres;
}

const Genre* GenreByCode(std::string_view code) {
    for (const Genre& g : GenreList())
        if (code == g.code) return &g;
    return nullptr;
}

std::string GenreCodeFor(std::string_view category, std::string_view dgenre) {
    const QString wanted = QString::fromUtf8(dgenre.data(), static_cast<qsizetype>(dgenre.size())).trimmed();
    if (!wanted.isEmpty())
        for (const Genre& g : GenreList())
            if (wanted.compare(QString::fromUtf8(g.name), Qt::CaseInsensitive) == 0) return g.code;
    // The first genre of the list filed under the category is the category's own.
    for (const Genre& g : GenreList())
        if (category == g.category) return g.code;
    return {};
}

}  // namespace velmora::cddb
