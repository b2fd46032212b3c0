#pragma once
// velmora-cli's sub-commands register themselves here; main() dispatches by name.
#include <string>
#include <vector>

namespace velmora::cli {

using CommandFunction = int (*)(const std::vector<std::string>& args);

struct Command {
    const char* name;
    const char* usage;    // one line: "config [--json] [--save]"
    const char* summary;  // what it does, for --help
    CommandFunction run;
};

// Called from a static initialiser in each command's file:
//   static const bool registered = RegisterCommand({"config", "...", "...", RunConfig});
bool RegisterCommand(const Command& command);
const std::vector<Command>& Commands();

// Shared output rules: exit status 0 only when the job succeeded, 2 for a usage error.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;

// Prints "velmora-cli: <message>" and the command's usage to stderr; returns kExitUsage.
int UsageError(const std::string& command, const std::string& message);

// JSON text helpers for --json output.
std::string JsonString(const std::string& text);

}  // namespace velmora::cli
