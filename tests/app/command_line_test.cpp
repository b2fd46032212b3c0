/*
 * Tests how the extension's argument line is turned into a drive letter, a track list and an
 * output folder, and how MarkRows and ApplyFolderOption put those into effect on a track list and
 * on the current output folder.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "app/settings.h"
#include "platform/files.h"
#include "tests/support/temp_home.h"

namespace velmora {
namespace {

TEST(CommandLine, ParsesTheExtensionsLines) {
    struct Case {
        std::string line;
        std::optional<char> drive;
        std::vector<int> tracks;
        std::optional<std::string> folder;
    };
    // Traced from the cases: -D takes one following character and only in upper case; -A takes a
    // comma list that yields nothing when it does not start with a number; -F takes the rest of
    // the line with outer blanks trimmed, so "-F   " gives an empty folder rather than none.
    const Case cases[] = {
        {"-A2,9,4  -DE -F/home/Ann/Music", 'E', {2, 9, 4}, "/home/Ann/Music"},
        {"-a1,3  -DF", 'F', {1, 3}, std::nullopt},  // either case for tracks; a folder keeps its case
        {"-A7  -dE -f/Out/Here   ", std::nullopt, {7}, "/Out/Here"},  // -D is case-sensitive
        {"-A", std::nullopt, {}, std::nullopt},
        {"-Ax,1", std::nullopt, {}, std::nullopt},  // no number at the start: no list
        {"-A-1,2", std::nullopt, {-1, 2}, std::nullopt},
        {"  -D", std::nullopt, {}, std::nullopt},  // no character after -D
        {"-A1,2 -DD -F  /tmp/rip out ", 'D', {1, 2}, "/tmp/rip out"},  // typed with blanks
        {"-F   ", std::nullopt, {}, ""},
    };
    for (const Case& c : cases) {
        const CommandLineOptions o = ParseCommandLine(c.line);
        EXPECT_EQ(o.driveLetter, c.drive) << c.line;
        EXPECT_EQ(o.tracks, c.tracks) << c.line;
        EXPECT_EQ(o.folder, c.folder) << c.line;
    }
    std::string many = "-A";
    for (int i = 1; i <= 150; ++i) many += std::to_string(i) + ",";
    // 150 numbers are given and only the first 100 are kept.
    EXPECT_EQ(ParseCommandLine(many).tracks.size(), 100u);  // the rest are ignored
}

TEST(CommandLine, MarksRowsAndAppliesTheFolder) {
    MemoryTrackList list;
    for (int i = 0; i < 12; ++i) list.AppendRow({"", "t", "", "", i, true});
    // Numbers are 1-based row numbers; 13 and 0 fall outside the 12 rows and are skipped.
    EXPECT_TRUE(MarkRows(list, {2, 5, 9, 13, 0}));
    std::vector<int> ticked;
    for (int r = 0; r < list.RowCount(); ++r)
        if (list.IsChecked(r)) ticked.push_back(r + 1);
    EXPECT_EQ(ticked, (std::vector<int>{2, 5, 9}));
    // False because no number names an existing row.
    EXPECT_FALSE(MarkRows(list, {13}));

    test::TempHome home;
    Settings().OutputFolder = "/configured";
    ApplyFolderOption(std::nullopt);
    EXPECT_EQ(CurrentOutputFolder(), "/configured");
    const std::string wanted = (home.root() / "new/folder").string();
    ApplyFolderOption(wanted);
    // A new folder is created and kept with one trailing slash.
    EXPECT_EQ(CurrentOutputFolder(), wanted + "/");
    EXPECT_TRUE(platform::DirectoryExists(wanted));
    test::WriteFile(home.path("file"), "x");
    // A path below a regular file cannot be created, so the folder stays as it was.
    ApplyFolderOption((home.root() / "file/sub").string());
    EXPECT_EQ(CurrentOutputFolder(), wanted + "/");  // unchanged
}

}  // namespace
}  // namespace velmora
