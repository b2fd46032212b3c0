// corvane-drive: adds, fills, empties and removes the driver's virtual CD-ROM drives.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_text.h"
#include "drive_folder.h"

namespace {

// Exit codes as the usage text lists them.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "Usage: corvane-drive COMMAND ...\n"
    "Virtual CD-ROM drives backed by disc images.\n"
    "\n"
    "  add LETTER [--type N] [--vendor V] [--product P] [--revision R] [--text T]\n"
    "             [--speed X] [--bad FIRST-LAST]... [--fail-first N]\n"
    "        Adds drive LETTER (D to Z) answering command set N (0..12, default 0) with\n"
    "        the INQUIRY identity given (vendor 8, product 16, revision 4, vendor text 20\n"
    "        characters at most). --speed 8x reads 8 x 75 frames a second (default: as\n"
    "        fast as memory). --bad makes the LBAs FIRST..LAST unreadable (a single LBA\n"
    "        is allowed too). --fail-first N lets the first N requests after adding the\n"
    "        drive or inserting a disc go undelivered.\n"
    "  insert LETTER IMAGE   Inserts a disc image (.cue sheet, or a lone .wav or .bin).\n"
    "  eject LETTER          Takes the disc out.\n"
    "  remove LETTER         Removes the drive.\n"
    "  list [--json]         Lists the drives.\n"
    "\n"
    "The drives live in $CORVANE_DRIVES (default $XDG_RUNTIME_DIR/corvane, else\n"
    "/tmp/corvane-<uid>).\n"
    "Exit status: 0 done, 1 the command failed, 2 wrong usage.\n";

int Usage(const std::string& message) {
    std::fprintf(stderr, "corvane-drive: %s\nTry 'corvane-drive --help'.\n", message.c_str());
    return kExitUsage;
}

int Failed(const std::string& message) {
    std::fprintf(stderr, "corvane-drive: %s\n", message.c_str());
    return kExitFailed;
}

// Decimal digits only, with no sign or blanks; ten digits at most keeps the value well inside 64
// bits, so "4294967295" is accepted for max UINT32_MAX and "4294967296" is refused by the max
// check.
bool ParseNumber(std::string_view text, std::uint64_t max, std::uint64_t* value) {
    if (text.empty() || text.size() > 10) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v > max) return false;
    *value = v;
    return true;
}

// "8x", "8X" and "8" all give 8; "none", "max" and "0" give 0, which the usage text calls as fast
// as memory. "0x" is refused, since after the suffix is stripped the zero fails the v == 0 test.
bool ParseSpeed(std::string_view text, unsigned* speed) {
    if (text == "none" || text == "max" || text == "0") {
        *speed = 0;
        return true;
    }
    if (!text.empty() && (text.back() == 'x' || text.back() == 'X')) text.remove_suffix(1);
    std::uint64_t v = 0;
    if (!ParseNumber(text, 1000, &v) || v == 0) return false;
    *speed = static_cast<unsigned>(v);
    return true;
}

// "100-200" gives 100..200 and "5" gives 5..5. "-5" and "5-" fail because one side is empty, and
// "200-100" fails the order check.
bool ParseRange(std::string_view text, corvane::BadRange* range) {
    const std::size_t dash = text.find('-');
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    if (dash == std::string_view::npos) {
        if (!ParseNumber(text, UINT32_MAX, &first)) return false;
        last = first;
    } else if (!ParseNumber(text.substr(0, dash), UINT32_MAX, &first) ||
               !ParseNumber(text.substr(dash + 1), UINT32_MAX, &last)) {
        return false;
    }
    if (first > last) return false;
    range->first = static_cast<std::uint32_t>(first);
    range->last = static_cast<std::uint32_t>(last);
    return true;
}

// args holds everything after "add". Options come in name and value pairs and may repeat: later
// values of the same option win, except --bad, whose ranges all accumulate.
int Add(const std::vector<std::string>& args, const std::filesystem::path& drives) {
    if (args.empty()) return Usage("add needs a drive letter");
    const char letter = corvane::ParseDriveLetter(args[0]);
    if (letter == 0) return Usage("drive letter must be D to Z, not \"" + args[0] + "\"");
    corvane::DriveConfig config;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Every option takes a value, so a trailing name with nothing after it is a usage error
        // before the name is even checked.
        if (i + 1 >= args.size()) return Usage(option + " needs a value");
        const std::string& value = args[++i];
        std::uint64_t number = 0;
        if (option == "--type") {
            // kDriveTypeCount - 1 is the highest command set number; the message quotes it as 12.
            if (!ParseNumber(value, corvane::kDriveTypeCount - 1, &number)) return Usage("--type must be 0 to 12");
            config.type = static_cast<int>(number);
        } else if (option == "--vendor") {
            config.vendor = value;
        } else if (option == "--product") {
            config.product = value;
        } else if (option == "--revision") {
            config.revision = value;
        } else if (option == "--text") {
            config.text = value;
        } else if (option == "--speed") {
            if (!ParseSpeed(value, &config.speed)) return Usage("--speed must be like 8x (1x to 1000x) or none");
        } else if (option == "--bad") {
            corvane::BadRange range;
            if (!ParseRange(value, &range)) return Usage("--bad must be FIRST-LAST with FIRST <= LAST, not \"" + value + "\"");
            config.bad.push_back(range);
        } else if (option == "--fail-first") {
            if (!ParseNumber(value, 1000000, &number)) return Usage("--fail-first must be a number 0 to 1000000");
            config.failFirst = static_cast<unsigned>(number);
        } else {
            return Usage("unknown option " + option);
        }
    }
    std::string error;
    // A config that ValidateConfig rejects counts as wrong usage (exit 2), while a failure inside
    // AddDrive counts as a failed command (exit 1).
    if (!corvane::ValidateConfig(config, &error)) return Usage(error);
    if (!corvane::AddDrive(drives, letter, config, &error)) return Failed(error);
    return kExitOk;
}

// Handles insert, eject and remove. main passes only those three, so any command that is neither
// insert nor eject is taken as remove.
int OnDrive(const std::string& command, const std::vector<std::string>& args, const std::filesystem::path& drives) {
    // insert takes a letter and an image path; eject and remove take exactly the letter.
    const std::size_t wanted = command == "insert" ? 2 : 1;
    if (args.size() != wanted)
        return Usage(command + (wanted == 2 ? " needs a drive letter and an image" : " needs a drive letter"));
    const char letter = corvane::ParseDriveLetter(args[0]);
    if (letter == 0) return Usage("drive letter must be D to Z, not \"" + args[0] + "\"");
    std::string error;
    bool ok = false;
    if (command == "insert") {
        ok = corvane::InsertDisc(drives, letter, args[1], &error);
        // The reason from InsertDisc is wrapped so that the message names the image and says the
        // drive was left without a disc.
        if (!ok) error = "cannot insert " + args[1] + ": " + error + " (the drive has no disc)";
    } else if (command == "eject") {
        ok = corvane::EjectDisc(drives, letter, &error);
    } else {
        ok = corvane::RemoveDrive(drives, letter, &error);
    }
    return ok ? kExitOk : Failed(error);
}

using velmora::platform::JsonString;

// The only option is --json; anything else is a usage error. Both output forms list every drive
// ListDrives returns, in its order.
int List(const std::vector<std::string>& args, const std::filesystem::path& drives) {
    bool json = false;
    for (const std::string& arg : args) {
        if (arg == "--json") {
            json = true;
        } else {
            return Usage("unknown option " + arg);
        }
    }
    const auto list = corvane::ListDrives(drives);
    if (json) {
        std::string out = "[";
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto& d = list[i];
            const auto& c = d.config;
            // Entries are separated by ",\n " and the first is preceded by "\n ", so each drive
            // sits on its own indented line.
            out += i ? ",\n " : "\n ";
            out += "{\"letter\": \"" + std::string(1, d.letter) + "\", \"type\": " + std::to_string(c.type) +
                   ", \"typeName\": " + JsonString(corvane::DriveTypeName(c.type)) + ", \"vendor\": " + JsonString(c.vendor) +
                   ", \"product\": " + JsonString(c.product) + ", \"revision\": " + JsonString(c.revision) +
                   ", \"text\": " + JsonString(c.text) + ", \"speed\": " + std::to_string(c.speed) + ", \"bad\": [";
            for (std::size_t b = 0; b < c.bad.size(); ++b) {
                out += (b ? ", [" : "[") + std::to_string(c.bad[b].first) + ", " + std::to_string(c.bad[b].last) + "]";
            }
            // An empty image path is written as JSON null rather than as an empty string.
            out += "], \"failFirst\": " + std::to_string(c.failFirst) +
                   ", \"image\": " + (c.image.empty() ? std::string("null") : JsonString(c.image)) +
                   ", \"tracks\": " + std::to_string(d.trackCount) + "}";
        }
        // An empty list prints as "[]" on one line; otherwise the closing bracket goes on its own
        // line.
        out += list.empty() ? "]\n" : "\n]\n";
        std::fputs(out.c_str(), stdout);
        return kExitOk;
    }
    // The human-readable form says where it looked when there are no drives, and prints speed, bad
    // ranges and fail-first only when they are set.
    if (list.empty()) std::printf("No drives in %s\n", drives.c_str());
    for (const auto& d : list) {
        const auto& c = d.config;
        std::printf("%c:  type %d (%s)  \"%s\" \"%s\" \"%s\"", d.letter, c.type, corvane::DriveTypeName(c.type),
                    c.vendor.c_str(), c.product.c_str(), c.revision.c_str());
        if (c.speed) std::printf("  %ux", c.speed);
        for (const auto& range : c.bad) std::printf("  bad %u-%u", range.first, range.last);
        if (c.failFirst) std::printf("  fail-first %u", c.failFirst);
        if (c.image.empty()) {
            std::printf("  no disc\n");
        } else {
            std::printf("  disc %s (%d tracks)\n", c.image.c_str(), d.trackCount);
        }
    }
    return kExitOk;
}

}  // namespace

// The first argument is the command and the rest go to its handler. Help is recognised only as the
// first argument; elsewhere "--help" is an unknown option.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage("no command given");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    const std::string command = args[0];
    args.erase(args.begin());
    // Every command resolves the same default drives folder, so the tool and the library see the
    // same drives.
    const std::filesystem::path drives = corvane::DefaultDrivesFolder();
    if (command == "add") return Add(args, drives);
    if (command == "insert" || command == "eject" || command == "remove") return OnDrive(command, args, drives);
    if (command == "list") return List(args, drives);
    return Usage("unknown command \"" + command + "\"");
}
