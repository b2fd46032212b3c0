#include "app/command_line.h"

#include <cctype>

#include "app/settings.h"
#include "platform/files.h"
#include "platform/text_trim.h"

namespace velmora {
namespace {

constexpr std::size_t kMaxTracks = 100;

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A decimal integer at the start of `text` after blanks, as the C library reads one.
std::optional<int> LeadingInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    long long value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 100000000)
        value = value * 10 + (text[i++] - '0');
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

CommandLineOptions ParseCommandLine(const std::string& line) {
    CommandLineOptions options;
    if (const auto p = line.find("-D"); p != std::string::npos && line.size() >= p + 3) options.driveLetter = line[p + 2];

    // Track and folder options accept either case; the folder itself keeps its case,
    // which matters on this platform.
    const std::string upper = Upper(line);
    if (upper.find("-A") != std::string::npos) {
        std::string rest = line.size() > 2 ? line.substr(2) : std::string();
        while (options.tracks.size() < kMaxTracks) {
            const auto number = LeadingInteger(rest);
            if (!number) break;
            options.tracks.push_back(*number);
            const auto comma = rest.find(',');
            if (comma == std::string::npos) break;
            if (comma != 0) rest.erase(0, comma + 1);
        }
    }
    if (const auto f = upper.find("-F"); f != std::string::npos) {
        std::string folder = line.substr(f + 2);
        platform::TrimTrailing(folder, platform::IsBlank);
        // "-F FOLDER" typed with a blank means the folder, not a relative one whose name
        // starts with blanks (the file manager writes the folder right after "-F").
        const std::size_t start = folder.find_first_not_of(" \t");
        folder.erase(0, start == std::string::npos ? folder.size() : start);
        options.folder = folder;
    }
    return options;
}

void ApplyFolderOption(const std::optional<std::string>& folder) {
    if (!folder) {
        CurrentOutputFolder() = Settings().OutputFolder;
        return;
    }
    std::string path = *folder;
    // "-F" with nothing after it names no folder; the bare separator left would make the
    // file system's root the output folder.
    if (path.empty()) return;
    platform::TrimTrailing(path, platform::IsSlash);
    path += '/';
    if (platform::CreateDirectoryPath(path)) CurrentOutputFolder() = path;
}

bool MarkRows(TrackList& list, const std::vector<int>& tracks) {
    for (int row = 0; row < list.RowCount(); ++row) list.SetChecked(row, false);
    bool any = false;
    for (int n : tracks)
        if (n >= 1 && n <= list.RowCount()) {
            list.SetChecked(n - 1, true);
            any = true;
        }
    return any;
}

}  // namespace velmora
