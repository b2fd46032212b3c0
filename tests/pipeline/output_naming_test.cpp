/*
 * Tests how output paths are built from the naming rule and track data, how illegal characters are
 * replaced, how free space is queried and how the general settings page is validated. NamingTest
 * resets settings to defaults for each test, then restores them, the current output folder and the
 * free-space probe afterwards. All paths are built under a Music folder in a temporary home.
 */
#include "pipeline/output_naming.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "app/settings.h"
#include "platform/files.h"
#include "tests/support/temp_home.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class NamingTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Settings();
        savedFolder_ = CurrentOutputFolder();
        Settings() = AppSettings{};
        folder_ = home_.path("Music").string() + "/";
    }
    void TearDown() override {
        Settings() = saved_;
        CurrentOutputFolder() = savedFolder_;
        platform::SetFreeSpaceProbe(nullptr);
    }

    static RipTrack Track(const std::string& title, int index = 0) {
        RipTrack t;
        t.Title = title;
        t.TrackIndex = index;
        return t;
    }

    test::TempHome home_;
    AppSettings saved_;
    std::string savedFolder_;
    std::string folder_;
};

TEST_F(NamingTest, ReplacesEveryIllegalCharacter) {
    // Defaults map ':' to '&', '"' to '=', '<' and '>' to parentheses and blanks to a space, with
    // '#' for the rest. Control characters, DEL and a UTF-8 C1 control count as blanks, while
    // other UTF-8 text passes unchanged.
    const std::pair<std::string, std::string> defaults[] = {
        {"a*b", "a#b"}, {"a:b", "a&b"}, {"a?b", "a#b"},  {"a\"b", "a=b"}, {"a|b", "a#b"},
        {"a/b", "a#b"}, {"a\\b", "a#b"}, {"a<b", "a(b"}, {"a>b", "a)b"},  {"a b", "a b"},
        {"<*:?>", "(#&#)"}, {"", ""},
        // Control characters count as blanks: no escape sequence reaches a file name.
        {"a\x1b[2Jb", "a [2Jb"}, {"a\tb\x7f", "a b "}, {"a\xc2\x9b" "b", "a b"}, {"\xc3\xa9\xc2\xa0", "\xc3\xa9\xc2\xa0"},
    };
    for (const auto& [in, out] : defaults) {
        std::string text = in;
        ReplaceIllegalChars(text);
        EXPECT_EQ(text, out) << in;
    }

    // By the output, slot 0 replaces '*', 1 ':', 2 '?' and 9 blanks. The trace is: '*' gives
    // a**b:c d?, ':' is removed, '?' becomes a '*' that is not searched again, and space, ESC and
    // newline become '_'.
    Settings().ReplaceStr[0] = "**";  // its own character is not searched again
    Settings().ReplaceStr[1] = "";    // removed
    Settings().ReplaceStr[9] = "_";
    Settings().ReplaceStr[2] = "*";   // the '*' pass ran before: this one stays
    std::string text = "a*b:c d?\x1b\n";
    ReplaceIllegalChars(text);
    EXPECT_EQ(text, "a**bc_d*__");
}

TEST_F(NamingTest, ExpandsTheRuleWithSubFolders) {
    // Both kinds of slash separate folders. Number is the index plus one in two digits, an empty
    // album shows as Album, and AC/DC becomes AC#DC.
    Settings().NamingRule = "<artist>\\<album>\\<number>-<title>";
    RipTrack track = Track("Live: Part 2?", 3);
    track.Info.Artist = "AC/DC";
    const std::string path = BuildOutputPath(track, ".MP3", folder_);
    EXPECT_EQ(path, folder_ + "AC#DC/Album/04-Live& Part 2#.MP3");
    EXPECT_TRUE(fs::is_directory(folder_ + "AC#DC/Album"));
    EXPECT_FALSE(fs::exists(path));  // only the folders are made

    Settings().NamingRule = "<artist>/<year>/<title>";
    track.Info.Year = "1980";
    // Blanks after the folder are trimmed before the name is joined.
    EXPECT_EQ(BuildOutputPath(track, ".WAV", folder_ + "  "), folder_ + "AC#DC/1980/Live& Part 2#.WAV");
}

TEST_F(NamingTest, VariablesAndFolderEdges) {
    struct Case {
        const char* rule;
        const char* title;
        int index;
        const char* folder;  // relative to the test's Music folder
        const char* expected;
    };
    // Index 99 gives 100, so two digits are only a minimum. Empty fields show their placeholder
    // names, and a title spelling a variable becomes (title) and is not expanded.
    const Case cases[] = {
        {"<number>-<title>", "Song", 0, "", "01-Song.MP3"},
        {"<number>-<title>", "Song", 99, "", "100-Song.MP3"},
        {"<artist>-<album>-<year>", "x", 0, "", "Artist-Album-Year.MP3"},
        {"<title>", "Song", 0, "///", "Song.MP3"},                       // trailing separators dropped
        {"\\<title>", "Song", 0, "", "/Song.MP3"},                        // leading separator kept
        {"/<title>", "Song", 0, "", "/Song.MP3"},
        {"Fixed <year>", "Song", 0, "", "Fixed Year.MP3"},
        {"<title>-<title>", "<title>", 0, "", "(title)-(title).MP3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        Settings().NamingRule = c.rule;
        EXPECT_EQ(BuildOutputPath(Track(c.title, c.index), ".MP3", folder_ + c.folder), folder_ + c.expected);
    }
}

// Because '<' and '>' are replaced by themselves, the title's <year> survives replacement and is
// expanded later. The artist's <artist> is not expanded again.
TEST_F(NamingTest, TextInsertedEarlierIsExpandedByLaterVariables) {
    Settings().ReplaceStr[7] = "<";
    Settings().ReplaceStr[8] = ">";
    Settings().NamingRule = "<artist>-<title>";
    RipTrack track = Track("Live <year>");
    track.Info.Year = "1999";
    track.Info.Artist = "<artist>";  // a value holding its own variable is inserted once
    EXPECT_EQ(BuildOutputPath(track, ".MP3", folder_), folder_ + "<artist>-Live 1999.MP3");
}

// No component made from a value may be dots only: its first dot becomes '#', and an empty value
// becomes '#'. NULs go first, so \0.\0. becomes .. and then #., and the normalised path must stay
// under the folder.
TEST_F(NamingTest, ValuesCannotLeaveTheOutputFolder) {
    Settings().NamingRule = "<title>/<artist>/<number>";
    struct Case {
        std::string title;
        const char* expectedFolder;
    };
    const Case cases[] = {
        {"..", "#."},
        {".", "#"},
        {"....", "#..."},
        {"", "#"},
        {".hidden", ".hidden"},  // a dot file name is harmless and kept
        {std::string("\0.\0.", 4), "#."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        RipTrack track = Track(c.title);
        track.Info.Artist = "..";
        const std::string path = BuildOutputPath(track, ".MP3", folder_);
        EXPECT_EQ(path, folder_ + c.expectedFolder + "/#./01.MP3");
        EXPECT_EQ(fs::path(path).lexically_normal().string().rfind(folder_, 0), 0u) << path;
        EXPECT_EQ(path.find('\0'), std::string::npos);
    }

    // A NUL inside a value is dropped, not left to cut the path short.
    EXPECT_EQ(BuildOutputPath(Track(std::string("a\0b", 3)), ".MP3", folder_).find('\0'), std::string::npos);

    // Even a replacement text with a separator in it cannot make ".." of a value.
    Settings().ReplaceStr[5] = "/";
    Settings().NamingRule = "<title>";
    // The title's '/' is replaced by '/', yet the .. before it is still caught, giving #./x.
    EXPECT_EQ(BuildOutputPath(Track("../x"), ".MP3", folder_), folder_ + "#./x.MP3");

    // A replacement of '?' that could itself be harmful falls back to '#'.
    Settings().ReplaceStr[2] = "..";
    Settings().NamingRule = "<title>/a";
    EXPECT_EQ(BuildOutputPath(Track(".."), ".MP3", folder_), folder_ + "#./a.MP3");

    // What the user writes into the rule itself is theirs.
    Settings().NamingRule = "../<title>";
    EXPECT_EQ(BuildOutputPath(Track("Song"), ".MP3", folder_), folder_ + "../Song.MP3");
}

std::string Repeat(const std::string& text, int times) {
    std::string out;
    while (times-- > 0) out += text;
    return out;
}

// Names longer than a file name may be are cut, each component on its own, on a UTF-8
// character boundary and keeping the extension; the file can then be created.
TEST_F(NamingTest, LongValuesAreCutToFitAFileName) {
    Settings().NamingRule = "<artist>/<number>-<title>";
    struct Case {
        std::string artist, title;
        std::size_t folderBytes, nameBytes;
    };
    const std::string e = "\xc3\xa9";      // two bytes
    const std::string clef = "\xf0\x9d\x84\x9e";  // four bytes
    // Components are cut to 255 bytes. 01- plus 248 x plus .MP3 fits exactly. The 401-byte title
    // has 247 bytes of room, which backs off to 1 + 61 * 4 = 245, so the name is 252 bytes. The
    // artist drops its last two-byte character.
    const Case cases[] = {
        {"Band", std::string(300, 'x'), 4, 255},
        {"Band", std::string(248, 'x'), 4, 255},                // exactly fits: 01- + 248 + .MP3
        {std::string(256, 'a'), "Song", 255, 11},
        {"Band", "x" + Repeat(clef, 100), 4, 252},              // a cut inside a character backs off
        {std::string(300, 'a') + e, e + e, 255, 11},
    };
    for (const Case& c : cases) {
        RipTrack track = Track(c.title);
        track.Info.Artist = c.artist;
        const std::string path = BuildOutputPath(track, ".MP3", folder_);
        ASSERT_EQ(path.rfind(folder_, 0), 0u);
        const fs::path relative = fs::path(path.substr(folder_.size()));
        const std::string folder = relative.parent_path().string(), name = relative.filename().string();
        SCOPED_TRACE(name);
        EXPECT_EQ(folder.size(), c.folderBytes);
        EXPECT_EQ(name.size(), c.nameBytes);
        EXPECT_EQ(name.substr(name.size() - 4), ".MP3");
        EXPECT_EQ(name.rfind("01-", 0), 0u);
        // The title's part of the name is a start of the title that splits no character.
        const std::string kept = name.substr(3, name.size() - 7);
        EXPECT_EQ(c.title.substr(0, kept.size()), kept);
        if (kept.size() < c.title.size()) {
            // The byte after the kept part must not be a continuation byte, so the cut fell
            // between characters.
            EXPECT_NE(static_cast<unsigned char>(c.title[kept.size()]) & 0xC0, 0x80);
        }
        // Creating the file shows the file system accepts every cut component.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr) << path;
        if (f) std::fclose(f);
    }
}

// Has no answer for paths containing full; otherwise returns 5 << 32 bytes.
std::optional<std::uint64_t> FakeFreeSpace(const std::string& path) {
    if (path.find("full") != std::string::npos) return std::nullopt;
    return 5ull << 32;  // above 4 GiB
}

TEST_F(NamingTest, FreeSpaceComesFromTheFolder) {
    platform::SetFreeSpaceProbe(FakeFreeSpace);
    EXPECT_EQ(QueryFreeSpace(folder_), 5ull << 32);
    EXPECT_FALSE(QueryFreeSpace(folder_ + "full/").has_value());
    platform::SetFreeSpaceProbe(nullptr);
    EXPECT_TRUE(QueryFreeSpace(home_.root().string()).has_value());  // the real file system
}

TEST_F(NamingTest, GeneralPageCheck) {
    const std::string ruleMessage =
        "Naming rule string must contain one of the following variables:\n<title> <number> <artist> <album> <year>";
    struct Case {
        const char* rule;
        bool ok;
        const char* storedRule;
    };
    // Variables are case-sensitive, so <Title> fails. An empty rule is accepted and stored as
    // <title>.
    const Case cases[] = {
        {"<Title>", false, nullptr},
        {"just text", false, nullptr},
        {"", true, "<title>"},
        {"Live <year>", true, "Live <year>"},
        {"<artist>\\<number>", true, "<artist>\\<number>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        Settings().NamingRule = "unchanged";
        CurrentOutputFolder() = "unchanged";
        // The folder is trimmed of blanks and trailing slashes, then given one slash. Success
        // creates it and stores rule and folder; a bad rule changes neither and asks for focus on
        // the rule box.
        const GeneralPageCheck result = CheckGeneralPage("  " + home_.path("out/new").string() + "//  ", c.rule);
        EXPECT_EQ(result.ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(result.message, ruleMessage);
            EXPECT_TRUE(result.focusRuleBox);
            EXPECT_EQ(Settings().NamingRule, "unchanged");
            EXPECT_EQ(CurrentOutputFolder(), "unchanged");
            continue;
        }
        const std::string folder = home_.path("out/new").string() + "/";
        EXPECT_EQ(result.folder, folder);
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_EQ(Settings().NamingRule, c.storedRule);
        EXPECT_EQ(Settings().OutputFolder, folder);
        EXPECT_EQ(CurrentOutputFolder(), folder);
    }

    test::WriteFile(home_.path("plain-file"), "x");
    const std::string blocked = home_.path("plain-file/sub").string();
    // A folder under a plain file cannot be made. That failure leaves focus off the rule box and
    // names the path with its slash added.
    const GeneralPageCheck result = CheckGeneralPage(blocked, "<title>");
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.focusRuleBox);
    EXPECT_EQ(result.message, "Cannot create directory  " + blocked + "/");
}

}  // namespace
}  // namespace velmora
