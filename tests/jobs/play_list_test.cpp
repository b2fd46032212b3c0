/*
 * Tests the play list and player helpers. It checks appending paths to an m3u file, taking the
 * player path out of a file type's open command, splitting a player command into a program and its
 * arguments, and planning a play-now launch from the settings and the finished files. The cases
 * show how quoting, placeholders, whitespace and missing players are handled.
 */
#include "pipeline/play_list.h"

#include <gtest/gtest.h>

#include "app/settings.h"
#include "platform/registry.h"
#include "tests/support/temp_home.h"

namespace velmora {
namespace {

TEST(PlayList, AppendsLineFeedEndedPathsAndCreatesTheFileWhenMissing) {
    test::TempHome home;
    const std::string file = home.path("list.m3u").string();
    const std::vector<std::string> paths{"/music/01-One.mp3", "/music/My Song 2.mp3"};
    ASSERT_TRUE(AppendPlayList(file, paths));
    // The second call adds the same lines after the first ones, which shows the file is extended
    // and not replaced.
    ASSERT_TRUE(AppendPlayList(file, paths));
    EXPECT_EQ(test::ReadFile(file),
              "/music/01-One.mp3\n/music/My Song 2.mp3\n/music/01-One.mp3\n/music/My Song 2.mp3\n");

    // A list written elsewhere (CRLF, no final line end) is extended, not rewritten.
    test::WriteFile(home.path("old.m3u"), "#EXTM3U\r\nA.mp3");
    ASSERT_TRUE(AppendPlayList(home.path("old.m3u").string(), {"B.mp3"}));
    // No line end is added before the new path, so it joins the unfinished last line as
    // "A.mp3B.mp3".
    EXPECT_EQ(test::ReadFile(home.path("old.m3u")), "#EXTM3U\r\nA.mp3B.mp3\n");
}

TEST(PlayList, FileErrorsAreReportedAndCreateNothing) {
    test::TempHome home;
    EXPECT_FALSE(AppendPlayList(home.path("no/such/folder/list.m3u").string(), {"a.mp3"}));
    EXPECT_FALSE(AppendPlayList(home.root().string(), {"a.mp3"})) << "a folder is not a play list";
    // A failed append does not create any missing parent folder.
    EXPECT_FALSE(std::filesystem::exists(home.path("no")));
}

TEST(PlayList, PlayerPathFromOpenCommand) {
    // A quoted first word is taken without its quotes, and an unquoted one ends at the first
    // blank. A command made only of the "%1" placeholder, or an empty one, gives an empty player.
    const std::pair<const char*, const char*> cases[] = {
        {"\"C:\\Player\\play.exe\" \"%1\"", "C:\\Player\\play.exe"},
        {"\"/opt/My Player/bin/player\" --enqueue \"%1\"", "/opt/My Player/bin/player\" --enqueue"},
        {"player %1", "player"},
        {"\"/usr/bin/mp1\" \"%1\"", "/usr/bin/mp1"},
        {"\"\" player1\" %1", "player1"},
        {"\"%1\"", ""},
        {"", ""},
    };
    for (const auto& [command, player] : cases) EXPECT_EQ(PlayerFromOpenCommand(command), player) << command;
}

TEST(PlayList, SystemPlayerComesFromTheMp3FileTypesOpenCommand) {
    test::TempHome home;
    using platform::RegistryRoot;
    EXPECT_EQ(SystemMp3PlayerPath(), "") << "no file type";
    ASSERT_TRUE(platform::RegistryCreateKey(RegistryRoot::ClassesRoot, ".mp3"));
    // The default value of the .mp3 key names the file type whose shell\open\command key holds the
    // open command.
    ASSERT_TRUE(platform::RegistrySetString(RegistryRoot::ClassesRoot, ".mp3", "", "Tunes.File"));
    EXPECT_EQ(SystemMp3PlayerPath(), "") << "no open command";
    ASSERT_TRUE(platform::RegistryCreateKey(RegistryRoot::ClassesRoot, "Tunes.File\\shell\\open\\command"));
    ASSERT_TRUE(platform::RegistrySetString(RegistryRoot::ClassesRoot, "Tunes.File\\shell\\open\\command", "",
                                            "\"/usr/bin/tunes\" \"%1\""));
    // The path is the quoted first word of the open command, while SystemMp3OpenCommand returns
    // the whole command unchanged.
    EXPECT_EQ(SystemMp3PlayerPath(), "/usr/bin/tunes");
    EXPECT_EQ(SystemMp3OpenCommand(), "\"/usr/bin/tunes\" \"%1\"");
}

TEST(PlayList, PlayerStartCommandSplitsACommandAndLeavesOutFilePlaceholders) {
    test::TempHome home;
    const std::string spaced = home.path("My Player").string();
    test::WriteFile(spaced, "#!/bin/sh\n");
    using Command = std::pair<std::string, std::vector<std::string>>;
    // The placeholders %1, %U, %u, %f and %F are left out only when they stand alone as words.
    // Inside "--file=%f" or in "100%" they are kept as they are.
    const std::pair<std::string, Command> cases[] = {
        {"vlc --started-from-file \"%1\"", {"vlc", {"--started-from-file"}}},
        {"\"/opt/My Player/bin/player\" --enqueue \"%1\" %U %f %F %u", {"/opt/My Player/bin/player", {"--enqueue"}}},
        {"player %U --new-window", {"player", {"--new-window"}}},
        {"player --file=%f 100%", {"player", {"--file=%f", "100%"}}},
        {spaced, {spaced, {}}},  // an existing path is not split at its blank
        {"\"%1\" %U", {"", {}}},
        {"", {"", {}}},
    };
    for (const auto& [player, expected] : cases) {
        const PlayerCommand command = PlayerStartCommand(player);
        EXPECT_EQ(Command(command.program, command.arguments), expected) << player;
    }
}

TEST(PlayList, PlayNowChoosesThePlayerAndQuotesEachPath) {
    const std::vector<std::string> results{"/out/a b.mp3", "/out/c.mp3"};
    auto system = [] { return std::string("/usr/bin/desk-player"); };
    auto none = [] { return std::string(); };

    AppSettings s;
    s.MP3Player = "/usr/bin/mine \t ";
    s.MP3PlayerParameters = "--queue";
    // Each result path is quoted and put after the parameters and a blank, which gives one
    // argument string per file.
    PlayNowPlan plan = PlanPlayNow(s, results, system);
    // PlanPlayNow changes the settings object it is given by trimming blanks and tabs from the end
    // of the player.
    EXPECT_EQ(s.MP3Player, "/usr/bin/mine") << "the setting itself is trimmed";
    EXPECT_EQ(plan.outcome, PlayNowPlan::Outcome::Launch);
    EXPECT_EQ(plan.player, "/usr/bin/mine");
    EXPECT_FALSE(plan.desktopHandler);
    EXPECT_EQ(plan.arguments, (std::vector<std::string>{"--queue \"/out/a b.mp3\"", "--queue \"/out/c.mp3\""}));
    // After each plan, DefaultPlayerPath returns the player that plan chose.
    EXPECT_EQ(DefaultPlayerPath(), "/usr/bin/mine");

    // Parameters belong to the user's own player; the system's player gets bare paths.
    s.MP3Player = "   ";
    // A player made only of blanks counts as no player, so the system function is asked,
    // desktopHandler is set and the parameters are left off.
    plan = PlanPlayNow(s, results, system);
    EXPECT_EQ(plan.player, "/usr/bin/desk-player");
    EXPECT_TRUE(plan.desktopHandler);
    EXPECT_EQ(plan.arguments, (std::vector<std::string>{"\"/out/a b.mp3\"", "\"/out/c.mp3\""}));
    EXPECT_EQ(DefaultPlayerPath(), "/usr/bin/desk-player");

    EXPECT_EQ(PlanPlayNow(s, results, none).outcome, PlayNowPlan::Outcome::NoPlayer);
    EXPECT_EQ(PlanPlayNow(s, {}, none).outcome, PlayNowPlan::Outcome::NoPlayer) << "the player is asked about first";
    // The player is checked before the items, so NoItems appears only when a player was found.
    EXPECT_EQ(PlanPlayNow(s, {}, system).outcome, PlayNowPlan::Outcome::NoItems);
}

}  // namespace
}  // namespace velmora
