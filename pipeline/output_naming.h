#pragma once
// Where a job's files go: the naming rule expanded with the track's information under the
// current output folder, the cleaning of values for file names, the free-space query and
// the check the General options page runs before it takes a folder and a rule over.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pipeline/rip_track.h"

namespace velmora {

// Replaces, in this order, every * : ? " | / \ < > and blank by ReplaceStr01..10 of the
// settings. Each replacement is one left-to-right pass; inserted text is not searched
// again by the same pass. Control characters (C0, DEL and C1) count as blanks.
void ReplaceIllegalChars(std::string& text);

// A folder as typed or stored, ready to put names under: white space at both ends and
// trailing separators removed, the two in any mix at the end ("" for the root folder).
std::string TrimmedFolder(const std::string& folder);

// folder + "/" + the naming rule expanded for `track` + extension (".MP3" or ".WAV").
// A '\' or '/' in the rule makes a sub-folder; the missing folders of the result are
// created (a failure shows later, when the file cannot be created). Each component of the
// name is cut to the 255 bytes a file name may have, on a character boundary, keeping the
// extension.
std::string BuildOutputPath(const RipTrack& track, const std::string& extension,
                            const std::string& folder);

// `name` cut to the 255 bytes of a file name on a character boundary; an `extension` it
// ends with is kept.
std::string FittedFileName(std::string name, std::string_view extension);

// Bytes free for the user on the file system that holds `folder` (on this platform the
// "drive" of a path is the folder itself); nothing when the system cannot tell.
std::optional<std::uint64_t> QueryFreeSpace(const std::string& folder);

// The General page's check when the user confirms it.
struct GeneralPageCheck {
    bool ok = false;
    std::string message;         // text to show when refused (string 57745 or 57683)
    bool focusRuleBox = false;   // the rule was refused: the rule box takes the focus
    std::string folder;          // trimmed, one trailing '/'
    std::string rule;            // "<title>" when it was empty
};
// Cleans the folder and the rule, refuses a rule without any variable and a folder that
// cannot be created, and on success stores the folder into OutputFolder and
// CurrentOutputFolder and the rule into NamingRule.
GeneralPageCheck CheckGeneralPage(const std::string& folderText, const std::string& ruleText);

}  // namespace velmora
