// velmora-cli: the headless front end over the same subsystems as the program.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "platform/json_text.h"

namespace velmora::cli {

// The static is constructed on its first call, so commands can register from any translation
// unit's static initialisation without depending on initialisation order.
std::vector<Command>& CommandTable() {
    static std::vector<Command> table;
    return table;
}

// Always returns true. Registration order sets the order of the help listing, and a later command
// with a duplicate name is never reached by main's lookup.
bool RegisterCommand(const Command& command) {
    CommandTable().push_back(command);
    return true;
}

const std::vector<Command>& Commands() { return CommandTable(); }

int UsageError(const std::string& command, const std::string& message) {
    std::fprintf(stderr, "velmora-cli: %s\n", message.c_str());
    // When the command name is not registered, only the message is printed.
    for (const Command& c : Commands())
        if (command == c.name) std::fprintf(stderr, "usage: velmora-cli %s\n", c.usage);
    return kExitUsage;
}

std::string JsonString(const std::string& text) { return platform::JsonString(text); }

}  // namespace velmora::cli

namespace {

void PrintHelp() {
    std::printf("velmora-cli %s: rip audio CDs and convert MP3 and WAV files without a window.\n\n",
                VELMORA_VERSION);
    std::printf("usage: velmora-cli COMMAND [OPTIONS]\n\ncommands:\n");
    // Usages are left-aligned in 44 columns, the same width as the fixed --help and --version
    // lines below, so the summaries line up.
    for (const auto& c : velmora::cli::Commands()) std::printf("  %-44s %s\n", c.usage, c.summary);
    std::printf("\n  --help, -h                                   this text\n");
    std::printf("  --version                                    the program's version\n");
    std::printf("\nSettings, the disc database and output folders are those of the program:\n"
                "Settings.ini in $VELMORA_HOME (default ~/.local/share/velmora/).\n");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velmora::cli;
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
        !std::strcmp(argv[1], "help")) {
        PrintHelp();
        // With no command, help is printed but the usage status is returned; an explicit request
        // for help returns kExitOk.
        return argc < 2 ? kExitUsage : kExitOk;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::printf("velmora-cli %s\n", VELMORA_VERSION);
        return kExitOk;
    }
    for (const Command& c : Commands()) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        std::vector<std::string> args(argv + 2, argv + argc);
        // A --help or -h anywhere after the command wins, even where it would be another option's
        // value, so the command never runs.
        for (const auto& a : args)
            if (a == "--help" || a == "-h") {
                std::printf("usage: velmora-cli %s\n%s\n", c.usage, c.summary);
                return kExitOk;
            }
        return c.run(args);
    }
    std::fprintf(stderr, "velmora-cli: unknown command '%s' (try --help)\n", argv[1]);
    return kExitUsage;
}
