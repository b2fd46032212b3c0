/*
 * Extends an M3U play list and works out which player to start for a job's MP3 results, and how.
 * The system player is found through the registry: the ".mp3" entry names a file type, and that
 * type's open command is cut by PlayerFromOpenCommand to a player path. PlanPlayNow picks the
 * user's MP3Player setting or that system player, records the choice in the shared
 * DefaultPlayerPath, and builds one quoted argument per result. PlayerStartCommand splits a player
 * command line into a program and its arguments.
 */
#include "pipeline/play_list.h"

#include <string_view>

#include "app/settings.h"
#include "platform/file_handle.h"
#include "platform/files.h"
#include "platform/process_start.h"
#include "platform/registry.h"
#include "platform/text_trim.h"

namespace velmora {
namespace {

constexpr const char* kBlanks = " \t\r\n\f\v";
// Registry values are read as the system's 255-byte buffers allow.
constexpr std::size_t kValueLimit = 255;

void TrimTrailingBlanks(std::string& text) { platform::TrimTrailing(text, platform::IsBlank); }

std::string RegistryText(const std::string& key) {
    auto value = platform::RegistryGetString(platform::RegistryRoot::ClassesRoot, key, "");
    // A missing key or value gives empty text, which SystemMp3OpenCommand treats as "not found".
    if (!value) return {};
    if (value->size() > kValueLimit) value->resize(kValueLimit);
    return *value;
}

// "%1" of an open command, or a field code of a desktop entry's Exec line.
bool IsFilePlaceholder(const std::string& word) {
    // Only two-character words match, so "%%" and "%10" stay in the command.
    return word.size() == 2 && word[0] == '%' &&
           std::string_view("123456789fFuUdDnNickvmL*").find(word[1]) != std::string_view::npos;
}

}  // namespace

bool AppendPlayList(const std::string& file, const std::vector<std::string>& paths) {
    File out;
    if (!out.Open(file, File::Mode::OpenOrCreate)) return false;
    const auto size = out.Size();
    // Seeking to the current size makes every write append. A failed size query fails the call
    // rather than writing at offset 0.
    if (!size || !out.Seek(*size)) return false;
    for (const std::string& path : paths) {
        if (!out.Write(path.data(), path.size()) || !out.Write("\n", 1)) return false;
    }
    // The close result is returned because a failed write may only be reported at close.
    return out.Close();
}

std::string PlayerFromOpenCommand(std::string command) {
    // With `"C:\p\player.exe" "%1"`, this step leaves `"C:\p\player.exe" `. Trimming the blanks
    // and then the quotes on both ends gives `C:\p\player.exe`. When every character is in the
    // set, npos + 1 is 0 and the whole text goes.
    command.erase(command.find_last_not_of("\"%1") + 1);
    TrimTrailingBlanks(command);
    command.erase(command.find_last_not_of('"') + 1);
    command.erase(0, command.find_first_not_of('"'));
    const auto first = command.find_first_not_of(kBlanks);
    command.erase(0, first == std::string::npos ? command.size() : first);
    return command;
}

std::string SystemMp3OpenCommand() {
    const std::string type = RegistryText(".mp3");
    if (type.empty()) return {};
    return RegistryText(type + "\\shell\\open\\command\\");
}

std::string SystemMp3PlayerPath() { return PlayerFromOpenCommand(SystemMp3OpenCommand()); }

PlayerCommand PlayerStartCommand(const std::string& player) {
    // The existence test comes first so that an installed path containing blanks is not split into
    // words.
    if (platform::FileExists(player)) return {player, {}};
    std::vector<std::string> words = platform::SplitShellWords(player);
    std::erase_if(words, IsFilePlaceholder);
    if (words.empty()) return {};
    PlayerCommand command{words.front(), {}};
    command.arguments.assign(words.begin() + 1, words.end());
    return command;
}

std::string& DefaultPlayerPath() {
    static std::string path;
    return path;
}

PlayNowPlan PlanPlayNow(AppSettings& settings, const std::vector<std::string>& results,
                        const std::function<std::string()>& systemPlayer) {
    PlayNowPlan plan;
    TrimTrailingBlanks(settings.MP3Player);
    std::string parameters;
    if (settings.MP3Player.empty()) {
        // A null `systemPlayer` leaves the player empty, and the plan stays NoPlayer.
        DefaultPlayerPath() = systemPlayer ? systemPlayer() : std::string();
        plan.desktopHandler = true;
    } else {
        DefaultPlayerPath() = settings.MP3Player;
        parameters = settings.MP3PlayerParameters;
    }
    plan.player = DefaultPlayerPath();
    if (plan.player.empty()) return plan;
    if (results.empty()) {
        plan.outcome = PlayNowPlan::Outcome::NoItems;
        return plan;
    }
    plan.outcome = PlayNowPlan::Outcome::Launch;
    for (const std::string& path : results) {
        const std::string quoted = "\"" + path + "\"";
        // With parameters "-q", the path a/b.mp3 becomes `-q "a/b.mp3"`.
        plan.arguments.push_back(parameters.empty() ? quoted : parameters + " " + quoted);
    }
    return plan;
}

}  // namespace velmora
