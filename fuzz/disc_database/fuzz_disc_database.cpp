// Fuzzing entry point for the disc database: any bytes as a disc's file load without a
// crash or an overrun; what was loaded, saved and loaded again is the same, except the
// one field the input changes, which reads back as written (line breaks as blanks); and
// a saved file is read in one piece however it was.
//
// Input: [record byte] [field byte] [value length byte] [value bytes] [file bytes...]

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "discinfo/disc_database.h"
#include "platform/files.h"

namespace {

using namespace velmora;

constexpr std::uint32_t kDiscId = 0x2200FC0C;
constexpr int kTracks = 12;

void Setup() {
    static const bool ready = [] {
        char folder[] = "/tmp/fuzz-discdb-XXXXXX";
        if (!::mkdtemp(folder)) std::abort();
        ::setenv("VELMORA_HOME", folder, 1);
        return true;
    }();
    (void)ready;
}

void WriteDatabase(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(DiscDatabasePath(kDiscId).c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

std::string* TextField(TrackInfo& t, unsigned which) {
    std::string* fields[] = {&t.Title,      &t.Artist,    &t.Album, &t.Year,      &t.Comment, &t.GenreId,
                             &t.GenreName,  &t.Composer,  &t.OrigArtist, &t.Copyright, &t.URL, &t.EncodedBy};
    return fields[which % std::size(fields)];
}

auto Fields(const TrackInfo& t) {
    return std::tie(t.Title, t.Artist, t.Album, t.Year, t.Comment, t.GenreId, t.GenreName, t.Genre, t.Composer,
                    t.OrigArtist, t.Copyright, t.URL, t.EncodedBy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    Setup();
    const int record = data[0] % (kTracks + 1);
    const unsigned field = data[1];
    // Values are read back at most 253 bytes long; the harness writes ones that fit.
    std::size_t valueSize = data[2] < 253 ? data[2] : 253;
    if (valueSize > size - 3) valueSize = size - 3;
    std::string value(reinterpret_cast<const char*>(data) + 3, valueSize);

    std::vector<int> trackNumbers;
    for (int n = 1; n <= kTracks; ++n) trackNumbers.push_back(n);
    MemoryTrackList rows;
    for (int i = 0; i < kTracks; ++i) rows.AppendRow(TrackRow{"", "", "", "", i, false});

    if (!velmora::platform::CreateDirectoryPath(DiscDatabaseFolder())) std::abort();
    WriteDatabase(data + 3 + valueSize, size - 3 - valueSize);
    DiscInfo info;
    if (!LoadDiscInfo(kDiscId, trackNumbers, info)) std::abort();
    // The disc record's title is not stored; change a stored field instead.
    const unsigned which = (record == 0 && field % 12 == 0) ? 1 : field;
    *TextField(info.Records[record], which) = value;
    if (!SaveDiscInfo(kDiscId, info, rows)) std::abort();

    DiscInfo back;
    if (!LoadDiscInfo(kDiscId, trackNumbers, back)) std::abort();
    // Every value, read from the input or set above, comes back with its line breaks
    // (a CR or LF inside a hand-made line, too) written as blanks.
    for (int i = 0; i <= kTracks; ++i) {
        for (unsigned f = 0; f < 12; ++f)
            for (char& c : *TextField(info.Records[i], f))
                if (c == '\r' || c == '\n') c = ' ';
        if (Fields(info.Records[i]) != Fields(back.Records[i])) std::abort();
    }
    return 0;
}
