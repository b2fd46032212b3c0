/*
 * Finds the built programs and runs the drive tool from there, throwing away its output and
 * turning std::system's wait status into an exit code.
 */
#include "tests/support/virtual_drive.h"

#include <cstdlib>
#include <sys/wait.h>

#include "platform/files.h"

namespace velmora::test {

std::string BinDir() {
    const char* dir = std::getenv("VELMORA_BIN_DIR");
    // An empty VELMORA_BIN_DIR counts as unset.
    return dir && *dir ? std::string(dir) : platform::ExecutableFolder();
}

int CorvaneDrive(const std::string& arguments) {
    const std::string command = BinDir() + "/corvane-drive " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace velmora::test
