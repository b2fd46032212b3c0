#pragma once
// Virtual drives for tests: the driver's own command, run from the build's bin folder,
// in the drives folder named by CORVANE_DRIVES.
#include <string>

namespace velmora::test {

// The folder of the built programs and libraries (VELMORA_BIN_DIR, else the test's own).
std::string BinDir();
// Runs `corvane-drive ARGUMENTS` quietly; its exit status, or -1.
int CorvaneDrive(const std::string& arguments);

}  // namespace velmora::test
