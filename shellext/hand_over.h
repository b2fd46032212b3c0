#pragma once
// Handing a selection to the program: through the exchange area and a message when it
// runs, otherwise by starting it (a command line for CD tracks, a request left in the
// area for files). Nothing of a request is ever given to a shell: paths and numbers
// travel as data.
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::shell {

// The letter of the CD-ROM drive whose folder holds `path` directly (a track file of the
// disc in it); 0 when the path is in no listed drive's folder.
char CdDriveLetterOf(const std::string& path);

// "-A" with the track numbers separated by ",", then "  -D" and the drive letter, then,
// when `folder` is not empty, " -F" and the folder.
std::string ExtractCommandLine(const std::vector<int>& tracks, char driveLetter, const std::string& folder);

// Extract request for tracks already read from their .cda files.
void HandOverExtract(const std::vector<int>& tracks, char driveLetter, const std::string& folder);
// Encode (kEncodeWav) or decode (kDecodeMp3) request for `files`.
void HandOverFiles(std::uint32_t fileKind, char driveLetter, const std::string& folder,
                   const std::vector<std::string>& files);

// Starts the installed program (SetupDirectory of the current user's key) with the
// command line as one argument, or with none when it is empty, and `environment` added to
// its environment. Without SetupDirectory nothing happens; a start that fails shows why.
void StartProgram(const std::string& commandLine, const std::vector<std::string>& environment = {});

// Tells the user that the running program did not receive a request (its queue stayed
// full, it ended meanwhile, or its window was not up yet).
void ReportNotDelivered();
inline constexpr const char* kNotDeliveredText =
    "Velmora did not receive the request: the program is not answering. Please try again.";

// Where SetupDirectory lives in the registry store (current user).
inline constexpr const char* kSetupKey = "Software\\Quenby\\Corvane";
inline constexpr const char* kSetupValue = "SetupDirectory";

}  // namespace velmora::shell
