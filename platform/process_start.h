#pragma once
// Starting another program on its own: it runs on after the caller has ended and is never
// waited for. The arguments are handed over as they are, without a shell in between.
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

// Starts `program` (a path) with `arguments` in the folder `folder`, in a session of its
// own, with the caller's environment plus `environment` ("NAME=value" entries, which win
// over the caller's). 0 when it runs, else the system's error number of the failed step
// (the folder or the program missing, not executable, ...).
int StartDetachedProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& folder, const std::vector<std::string>& environment = {});

// Runs `program` (looked up on PATH) with `arguments` and waits for it, at most 5 seconds
// (then it is killed): standard input from /dev/null, standard error dropped, up to 64 KB
// of standard output kept. For the desktop's small helper tools.
struct ProgramRun {
    bool ok = false;  // it ran and exited with status 0
    std::string output;
};
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments);

// A command line split into words as a shell splits it, without expanding anything: blanks
// separate words; single quotes keep everything up to the next one; double quotes keep
// everything but a backslash before '"', '\\', '$' or '`'; elsewhere a backslash keeps the
// character after it. An unclosed quote runs to the end.
std::vector<std::string> SplitShellWords(std::string_view command);

// The system's text for an error number.
std::string SystemErrorText(int error);

}  // namespace velmora::platform
