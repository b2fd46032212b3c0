#pragma once
// The objects the CDDB control hands out: discs, their tracks, candidate lists, genres
// and the option record. Each is shared: the holder releases it by dropping its pointer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cddb/cddb_protocol.h"

namespace velmora::cddb {

struct CddbTrack {
    std::string title;
    std::string artist;
    std::string year;
    std::string genreCode;
    std::string extendedData;  // EXTTn
};

struct CddbDisc {
    std::string title;   // the album
    std::string artist;
    std::string year;
    std::string genreCode;  // "" = no genre
    // Non-zero: each track carries its own artist, year and genre.
    int perTrack = 0;
    std::vector<CddbTrack> tracks;
    // Where the disc lives on the server, and its table of contents.
    std::string category;
    std::uint32_t discId = 0;
    TocFrames toc;
    std::string extendedData;  // EXTD
    std::string playOrder;
    int revision = 0;
    // True for a candidate of a list, whose tracks have not been read yet.
    bool partial = false;

    int NumberOfTracks() const { return static_cast<int>(tracks.size()); }
    // Track n, counted from 1; nullptr outside 1..NumberOfTracks().
    CddbTrack* Track(int n) { return n >= 1 && n <= NumberOfTracks() ? &tracks[n - 1] : nullptr; }
    const CddbTrack* Track(int n) const { return n >= 1 && n <= NumberOfTracks() ? &tracks[n - 1] : nullptr; }
};
using DiscPtr = std::shared_ptr<CddbDisc>;

struct CddbMatchList {
    std::vector<DiscPtr> discs;
    int Count() const { return static_cast<int>(discs.size()); }
    // Candidate n, counted from 1; nullptr outside 1..Count().
    DiscPtr Item(int n) const { return n >= 1 && n <= Count() ? discs[n - 1] : nullptr; }
};

struct CddbGenre {
    std::string code;
    std::string name;  // "" for an unknown code
};

struct CddbGenreList {
    std::vector<CddbGenre> genres;
    std::vector<std::string> categories;  // the server's categories
};

// The control's options, set one by one by number as the option sequence does.
struct CddbOptions {
    std::string serverUrl;           // 0x01: "" = the public server
    std::string cacheFolder;         // 0x02
    int option05 = 1;                // 0x05: keep answers in the cache
    bool useProxy = false;           // 0x06
    std::string proxyHost;           // 0x07
    int proxyPort = 80;              // 0x08
    int serverTimeoutMs = 120000;    // 0x0A
    std::string proxyUser;           // 0x0E
    std::string proxyPassword;       // 0x0F
    int option10 = 1;                // 0x10: answers in UTF-8
    int option12 = 0;                // 0x12: no statistics sent

    void Set(int option, const std::string& value);
    void Set(int option, int value);
};

// The value a completion carries: a number (lookup kinds) or a disc (full disc fetched).
struct CddbValue {
    int number = 0;
    DiscPtr disc;
};

// Event 1: command completed. Event 4: progress.
struct CompletionArgs {
    std::int32_t code = 0;
    std::int32_t status = 0;
    CddbValue value;
};
struct ProgressArgs {
    int first = 0;
    int state = 0;
    int position = 0;
    int range = 0;
};

// Completion codes.
namespace completion {
inline constexpr std::int32_t kLookup = 10;
inline constexpr std::int32_t kFullDisc = 13;
inline constexpr std::int32_t kFullDiscAlternate = 14;  // a full disc too, completed under its second code
inline constexpr std::int32_t kSubmit = 18;
inline constexpr std::int32_t kGenreList = 20;
inline constexpr std::int32_t kGenreListAlternate = 21;
inline constexpr std::int32_t kSecondList = 25;
inline constexpr std::int32_t kSecondListAlternate = 26;
}  // namespace completion

// Lookup kinds a completion of code 10 carries.
inline constexpr int kNoMatch = 1;
inline constexpr int kSeveralMatches = 2;
inline constexpr int kExactMatch = 3;

// Progress states.
namespace progress {
inline constexpr int kConnecting = 1;
inline constexpr int kSending = 2;
inline constexpr int kReceiving = 3;
inline constexpr int kWaiting = 5;
}  // namespace progress

}  // namespace velmora::cddb
