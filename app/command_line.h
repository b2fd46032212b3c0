#pragma once
// The program's command line as the file manager's extension builds it:
// "-A" track numbers separated by ",", then "  -D" and a drive letter, then " -F" and a
// folder.
#include <optional>
#include <string>
#include <vector>

#include "discinfo/track_list.h"

namespace velmora {

struct CommandLineOptions {
    std::optional<char> driveLetter;    // the character after "-D" (case-sensitive option)
    std::vector<int> tracks;            // after "-A" (either case), at most 100 numbers
    std::optional<std::string> folder;  // after "-F" (either case), trailing blanks removed
};

CommandLineOptions ParseCommandLine(const std::string& line);

// The folder option: the folder (created as needed) becomes CurrentOutputFolder; one that
// cannot be created leaves it unchanged; without the option CurrentOutputFolder becomes
// the OutputFolder setting.
void ApplyFolderOption(const std::optional<std::string>& folder);

// Ticks the rows with the given 1-based numbers after clearing every tick; numbers
// outside the list are ignored. True when at least one row is ticked.
bool MarkRows(TrackList& list, const std::vector<int>& tracks);

}  // namespace velmora
