#pragma once
// Editing the disc information by hand without a window: the three case commands over the
// track titles and the disc record copied onto every track.
#include <string>

#include "discinfo/disc_info.h"
#include "discinfo/track_list.h"

namespace velmora {

enum class TitleCase { Upper, Lower, Capitalize };

// The title converted character by character (UTF-8 in, UTF-8 out; letters of any script).
// Capitalize lowers the whole text, then raises the first character and every character
// right after a blank, "(", "[", "{" or "<" when it is a letter.
std::string ConvertTitleCase(const std::string& title, TitleCase mode);

// For every row of the list: its title column and the Title of record row + 1 are
// converted. Nothing else changes.
void ApplyTitleCase(TitleCase mode, TrackList& rows, DiscInfo& info);

// Copies Artist, Album, Comment, Year, GenreName, Composer, Copyright, OrigArtist,
// EncodedBy and URL of record 0 into records 1..tracks (Title and the genre numbers stay).
void CopyDiscInfoToTracks(DiscInfo& info, int tracks);

}  // namespace velmora
