#pragma once
// What the program knows about a disc and its tracks.
#include <array>
#include <cstdint>
#include <string>

namespace velmora {

struct TrackInfo {
    std::string Title;
    std::string Artist;
    std::string Album;
    std::string Year;
    std::string Comment;
    std::string GenreId;
    std::string GenreName;
    std::int32_t Genre = 0;
    std::string Composer;
    std::string OrigArtist;
    std::string Copyright;
    std::string URL;
    std::string EncodedBy;
};

// Record 0 describes the disc, record i (1..99) the track at list index i - 1.
struct DiscInfo {
    static constexpr int kCapacity = 100;
    std::int32_t Count = 0;  // records in use: 1 + the number of tracks
    std::array<TrackInfo, kCapacity> Records{};
};

}  // namespace velmora
