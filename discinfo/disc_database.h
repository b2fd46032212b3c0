#pragma once
// The per-disc database: one INI file per disc, "db/<disc id in lower-case hex>.db" in the
// program folder, holding the disc record in section DISC and one section per track field
// (TRACKS, ARTIST, ...) keyed by the track's list position "01".."99".
#include <cstdint>
#include <string>
#include <vector>

#include "discinfo/disc_info.h"
#include "discinfo/track_list.h"

namespace velmora {

// At most this many tracks are loaded or saved: record 0 is the disc, records 1..99 tracks.
inline constexpr int kMaxDiscTracks = DiscInfo::kCapacity - 1;

// ProgramFolder() + "db/".
std::string DiscDatabaseFolder();
// ProgramFolder() + "db/%x.db".
std::string DiscDatabasePath(std::uint32_t discId);

// Rebuilds `info` from the disc's file. `trackNumbers` are the track numbers of the table of
// contents, first to last, in order (the default titles show them; the file keys are list
// positions 01, 02, ...). A missing or unreadable file gives the defaults. Returns false, with
// message 57697 shown and `info` untouched, when the db folder cannot be made: the caller
// then abandons the refresh and leaves the track list empty.
bool LoadDiscInfo(std::uint32_t discId, const std::vector<int>& trackNumbers, DiscInfo& info);

// Writes the disc record and, for each row of `rows` in list order, the record of that row's
// track (item data + 1) into the disc's file. Returns false when the db folder cannot be made
// (message 57697 shown, nothing written) or the file cannot be written (not shown).
bool SaveDiscInfo(std::uint32_t discId, const DiscInfo& info, const TrackList& rows);

}  // namespace velmora
