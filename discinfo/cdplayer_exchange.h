#pragma once
// Exchange of the basic disc information (artist, album, year, track titles) with the
// desktop CD player's shared "Cdplayer.ini": one section per disc, named by the disc's volume
// identifier (upper-case hexadecimal media identity).
#include <string>

#include "discinfo/disc_info.h"
#include "discinfo/track_list.h"

namespace velmora {

// $XDG_CONFIG_HOME/Cdplayer.ini, or ~/.config/Cdplayer.ini when the variable is unset or empty.
std::string CdPlayerIniPath();

// Takes the non-empty values of the disc's section: Artist, Title (album), Year into record 0;
// key "i" into record i + 1's Title for i below the row count, and into the title column of
// every row whose item data is i. Nothing is saved. An empty volume id shows "Error while
// reading CD volume ID", changes nothing and returns false.
bool ImportFromCdPlayerIni(const std::string& volumeId, DiscInfo& info, TrackList& rows);

// Writes the disc's section: EntryType, Artist, Title, NumTracks, "0".."n-1", numplay, Year.
// An empty volume id shows the same message and writes nothing. False also when the file
// cannot be written (not shown).
bool ExportToCdPlayerIni(const std::string& volumeId, const DiscInfo& info, const TrackList& rows);

}  // namespace velmora
