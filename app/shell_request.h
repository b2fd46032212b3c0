#pragma once
// What the main window does with a request the file manager left in the exchange area,
// the parts that need no window: which rows an extract request ticks and which folder a
// request names.
#include <optional>
#include <string>
#include <vector>

#include "discinfo/track_list.h"

namespace velmora {

// An extract request ticks rows by the track each row stands for, not by its place in the
// list: rows may have been moved. Clears every tick first, then ticks the row whose item
// data + 1 equals each requested number n (1 <= n <= number of rows). True when at least
// one row is ticked.
bool MarkRequestedTracks(TrackList& list, const std::vector<int>& tracks);

// The request's Folder as the folder option of the command line takes it: trailing blanks
// removed; no folder when the field is empty (CurrentOutputFolder then becomes the
// OutputFolder setting).
std::optional<std::string> RequestFolder(const std::string& field);

}  // namespace velmora
