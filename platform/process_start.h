#pragma once
// Starting another program on its own: it runs on after the caller has ended and is never
// waited for. The arguments are handed over as they are, without a shell in between.
#include <string>
#include <vector>

namespace velmora::platform {

// Starts `program` (a path) with `arguments` in the folder `folder`, in a session of its
// own, with the caller's environment plus `environment` ("NAME=value" entries, which win
// over the caller's). 0 when it runs, else the system's error number of the failed step
// (the folder or the program missing, not executable, ...).
int StartDetachedProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& folder, const std::vector<std::string>& environment = {});

// The system's text for an error number.
std::string SystemErrorText(int error);

}  // namespace velmora::platform
