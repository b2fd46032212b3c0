#pragma once
// What the result page of a job does with the files it produced, without a window:
// extending an M3U play list and working out how the MP3 player is started for them.
#include <functional>
#include <string>
#include <vector>

namespace velmora {

struct AppSettings;

// Appends every path followed by a single line feed to the play list `file`, creating it
// when missing; an existing list is extended, never truncated. False on any file error;
// what was written before the error stays.
bool AppendPlayList(const std::string& file, const std::vector<std::string>& paths);

// The player path of a shell "open" command line: trailing '"', '%' and '1' characters,
// then trailing blanks and quotes go; leading quotes, then leading blanks go.
std::string PlayerFromOpenCommand(std::string command);
// The open command of the file type the classes root names for ".mp3"; empty when any key
// or value is missing.
std::string SystemMp3OpenCommand();
// The system's player for ".mp3" files: that open command cut to its player path.
std::string SystemMp3PlayerPath();

// How the MP3 Player command starts a player: a program and its arguments.
struct PlayerCommand {
    std::string program;
    std::vector<std::string> arguments;
};
// A player that names an existing file is that program alone (its path may hold blanks).
// Otherwise it is a command line, such as the system's open command with its options,
// split as a shell splits it; no file is handed over, so words that only stand for one
// ("%1" of an open command, a desktop entry's field code such as %U or %f) are left out.
// An empty program when nothing is left.
PlayerCommand PlayerStartCommand(const std::string& player);

// The player path last resolved for playing files (the main window resolves it at start
// and again for each play request).
std::string& DefaultPlayerPath();

// How "Play Now" starts the player for a job's results.
struct PlayNowPlan {
    enum class Outcome { Launch, NoPlayer, NoItems };
    Outcome outcome = Outcome::NoPlayer;
    std::string player;
    // The system's player is reached through the desktop's handler for each file; a
    // player of the user's own is started with its parameters.
    bool desktopHandler = false;
    // One argument text per result, in order: the quoted path, after the parameters when
    // there are any.
    std::vector<std::string> arguments;
};
// Trims trailing blanks off the MP3Player setting (in the settings themselves), chooses the
// player (the setting, else `systemPlayer()`, stored into DefaultPlayerPath()) and builds
// the argument texts. Parameters are used only with a player of the user's own.
PlayNowPlan PlanPlayNow(AppSettings& settings, const std::vector<std::string>& results,
                        const std::function<std::string()>& systemPlayer = SystemMp3PlayerPath);

}  // namespace velmora
