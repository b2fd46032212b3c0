/*
 * Tests the per-disc info database. LoadDiscInfo fills a DiscInfo with a disc record at index 0
 * and one record per track. SaveDiscInfo writes that DiscInfo to an INI-style file named after the
 * disc id, in the home folder's db directory. On save, each list row's item data picks the record
 * and the key, so the file follows item data rather than row order. The tests cover defaults for
 * an unseen disc, hand-edited files, in-place updates, bounds, awkward values, UTF-8 cuts,
 * unusable paths and the work done on a large file. Each test gets its own temporary home and a
 * recorder for posted messages.
 */
#include "discinfo/disc_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <string>

#include "platform/ini_profile.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_home.h"

namespace velmora {
namespace {

using test::ReadFile;
using test::WriteFile;

// Disc id for tests that need only one database file; DbFile derives its path from it.
constexpr std::uint32_t kDiscId = 0x2200FC0C;

// Builds a track list whose rows carry only item data, with every text column empty. On save, item
// data d selects record d + 1 and key d + 1, so Rows({0, 1}) writes keys 01 and 02.
MemoryTrackList Rows(std::initializer_list<int> itemData) {
    MemoryTrackList rows;
    for (int d : itemData) rows.AppendRow(TrackRow{"", "", "", "", d, false});
    return rows;
}

// TempHome gives each test a fresh home folder, which DiscDatabasePath resolves against.
// MessageRecorder captures the messages the code posts, so a test can check which ones appeared.
class DiscDatabaseTest : public ::testing::Test {
protected:
    test::TempHome home;
    test::MessageRecorder messages;
    std::filesystem::path DbFile() const { return DiscDatabasePath(kDiscId); }
};

TEST_F(DiscDatabaseTest, PathIsLowerCaseHexWithoutLeadingZeros) {
    // The second id shows the leading zero dropped: "c012c02" rather than "0c012c02".
    EXPECT_EQ(DiscDatabasePath(0x2200FC0C), home.home() + "db/2200fc0c.db");
    EXPECT_EQ(DiscDatabasePath(0x0C012C02), home.home() + "db/c012c02.db");
}

TEST_F(DiscDatabaseTest, FirstSeenDiscGetsDefaultsAndSaveWritesEveryKey) {
    DiscInfo info;
    // Loading an unseen disc creates the db folder but no file, and still succeeds with default
    // values.
    ASSERT_TRUE(LoadDiscInfo(kDiscId, {1, 2}, info));
    EXPECT_TRUE(std::filesystem::is_directory(home.home() + "db"));
    EXPECT_FALSE(std::filesystem::exists(DbFile()));  // created by the first save only
    // Count is the disc record plus one per track number, so two tracks give 3.
    ASSERT_EQ(info.Count, 3);
    EXPECT_EQ(info.Records[0].Title, "All Tracks");
    EXPECT_EQ(info.Records[1].Title, "Track 1");
    EXPECT_EQ(info.Records[2].Title, "Track 2");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(info.Records[i].Artist, "");
        EXPECT_EQ(info.Records[i].GenreName, "");
        EXPECT_EQ(info.Records[i].Genre, 0);
    }

    // Rows 0 and 1 select records 1 and 2, written as keys 01 and 02. Every key is written even
    // when empty. [DISC] gets GenreID but not the disc's Genre index, while each track gets both.
    ASSERT_TRUE(SaveDiscInfo(kDiscId, info, Rows({0, 1})));
    // Track sections first, in the order of one track's group, then the disc.
    const std::string expected =
        "[TRACKS]\n01=Track 1\n02=Track 2\n\n"
        "[ARTIST]\n01=\n02=\n\n"
        "[ALBUM]\n01=\n02=\n\n"
        "[YEAR]\n01=\n02=\n\n"
        "[GENRE]\n01=0\n02=0\n\n"
        "[COMMENT]\n01=\n02=\n\n"
        "[COMPOSER]\n01=\n02=\n\n"
        "[COPYRIGHT]\n01=\n02=\n\n"
        "[ENCODEDBY]\n01=\n02=\n\n"
        "[ORIGARTIST]\n01=\n02=\n\n"
        "[URL]\n01=\n02=\n\n"
        "[GENREID]\n01=\n02=\n\n"
        "[GENRENAME]\n01=\n02=\n\n"
        "[DISC]\nArtist=\nAlbum=\nyear=\nGenreID=\nComment=\nCOMPOSER=\nCOPYRIGHT=\n"
        "ENCODEDBY=\nORIGARTIST=\nURL=\nGENRENAME=\n";
    // A new file uses "\n" line ends, with a blank line between sections.
    EXPECT_EQ(ReadFile(DbFile()), expected);
    // Only the rwx bits are compared: a new file is readable by all and writable by the owner.
    EXPECT_EQ(std::filesystem::status(DbFile()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
    // A successful load and save post no message.
    EXPECT_TRUE(messages.requests.empty());
}

TEST_F(DiscDatabaseTest, RoundTripFollowsItemDataNotRowOrder) {
    DiscInfo info;
    ASSERT_TRUE(LoadDiscInfo(kDiscId, {1, 2, 3}, info));
    // Fills every field of all four records with values derived from the index; for example,
    // record 2 gets Year "1992" and Genre 12.
    for (int i = 0; i < 4; ++i) {
        TrackInfo& t = info.Records[i];
        const std::string n = std::to_string(i);
        t = TrackInfo{"Title" + n, "Artist" + n, "Album" + n, "199" + n, "Comment" + n, "id" + n, "Genre" + n,
                      10 + i, "Composer" + n, "Orig" + n, "(c)" + n, "url" + n, "enc" + n};
    }
    info.Records[0].Genre = -1;  // the disc's genre-list index is not stored
    // Rows moved: the last track first.
    ASSERT_TRUE(SaveDiscInfo(kDiscId, info, Rows({2, 0, 1})));

    DiscInfo back;
    // Item data 2, 0, 1 sends row 0's record 3 to key 03, so each record must still come back at
    // its own index.
    ASSERT_TRUE(LoadDiscInfo(kDiscId, {1, 2, 3}, back));
    ASSERT_EQ(back.Count, 4);
    // The disc record's title comes back as "All Tracks" whatever was saved, and its Genre comes
    // back as 0. The expected copy is adjusted to match before the field-by-field comparison.
    EXPECT_EQ(back.Records[0].Title, "All Tracks");
    EXPECT_EQ(back.Records[0].Genre, 0);
    info.Records[0].Title = "All Tracks";
    info.Records[0].Genre = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TrackInfo& a = info.Records[i];
        const TrackInfo& b = back.Records[i];
        EXPECT_EQ(std::tie(a.Title, a.Artist, a.Album, a.Year, a.Comment, a.GenreId, a.GenreName, a.Genre,
                           a.Composer, a.OrigArtist, a.Copyright, a.URL, a.EncodedBy),
                  std::tie(b.Title, b.Artist, b.Album, b.Year, b.Comment, b.GenreId, b.GenreName, b.Genre,
                           b.Composer, b.OrigArtist, b.Copyright, b.URL, b.EncodedBy));
    }
}

// A file as the profile functions of another system write it and as people edit it.
TEST_F(DiscDatabaseTest, ReadsHandWrittenFile) {
    const std::string longValue(300, 'x');
    // The file has CRLF ends, a ';' comment line, lower-case section and key names, blanks around
    // '=' and a quoted value. The checks below show that names match regardless of case and that
    // blanks and surrounding quotes are removed.
    WriteFile(DbFile(),
              "; edited by hand\r\n"
              "[disc]\r\n"
              "Artist = \"Band\"\r\n"
              "Year=1999\r\n"
              "genrename=Rock\r\n"
              "[tracks]\r\n"
              "01 = Song\r\n"
              "03=\r\n"
              "[GENRE]\r\n"
              "01=17abc\r\n"
              "02=abc\r\n"
              "[COMMENT]\r\n"
              "02=" + longValue + "\r\n");
    DiscInfo info;
    // The disc starts at track 2: keys stay list positions, default titles show track numbers.
    ASSERT_TRUE(LoadDiscInfo(kDiscId, {2, 3, 4, 5}, info));
    // Four track numbers give five records. Record i + 1 reads key i + 1, so key 01 belongs to
    // track 2.
    ASSERT_EQ(info.Count, 5);
    EXPECT_EQ(info.Records[0].Artist, "Band");
    EXPECT_EQ(info.Records[0].Year, "1999");
    EXPECT_EQ(info.Records[0].GenreName, "Rock");

    struct Expect { const char* title; int genre; std::size_t commentSize; };
    // Key 02 appears only in [GENRE] and [COMMENT], so its title falls back to the track number,
    // 3, while its comment is read.
    const Expect tracks[] = {
        {"Song", 17, 0},       // "17abc": the leading digits
        {"Track 3", 0, 253},   // "abc": no number; a 300-character value comes back cut
        {"", 0, 0},            // a present but empty title stays empty
        {"Track 5", 0, 0},     // no key at all
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(info.Records[i + 1].Title, tracks[i].title);
        EXPECT_EQ(info.Records[i + 1].Genre, tracks[i].genre);
        EXPECT_EQ(info.Records[i + 1].Comment.size(), tracks[i].commentSize);
    }
}

TEST_F(DiscDatabaseTest, SaveIntoExistingFileReplacesInPlaceAndKeepsOtherLines) {
    // The file uses CRLF ends. It holds a key, Mood, that the program never writes, and a key, 07,
    // for a track this one-track disc lacks.
    WriteFile(DbFile(),
              "[DISC]\r\nYear=1980\r\nMood=calm\r\n"
              "[TRACKS]\r\n01=Old\r\n07=From a longer disc\r\n");
    DiscInfo info;
    ASSERT_TRUE(LoadDiscInfo(kDiscId, {1}, info));
    info.Records[0].Year = "1999";
    info.Records[1].Title = "New";
    // Only the disc record and record 1 exist, so the save must update Year and 01 and leave every
    // other line as it was.
    ASSERT_TRUE(SaveDiscInfo(kDiscId, info, Rows({0})));

    const std::string text = ReadFile(DbFile());
    // The new value keeps the file's CRLF end and its key spelling "Year". A separate "year=" line
    // would mean the existing key was not matched, since names match regardless of case.
    EXPECT_NE(text.find("Year=1999\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("year="), std::string::npos) << "the year key must not be doubled:\n" << text;
    EXPECT_NE(text.find("Mood=calm\r\n"), std::string::npos);
    EXPECT_NE(text.find("01=New\r\n07=From a longer disc\r\n"), std::string::npos);
}

TEST_F(DiscDatabaseTest, UncreatableDbFolderShowsMessageAndWritesNothing) {
    // A plain file named db stands where the directory should be, so neither call can proceed.
    WriteFile(home.home() + "db", "a file where the folder should be");
    DiscInfo info;
    // Count and a title are set beforehand to show that a failed load leaves the DiscInfo
    // untouched.
    info.Count = 7;
    info.Records[3].Title = "kept";

    EXPECT_FALSE(LoadDiscInfo(kDiscId, {1, 2}, info));
    EXPECT_EQ(info.Count, 7);
    EXPECT_EQ(info.Records[3].Title, "kept");

    EXPECT_FALSE(SaveDiscInfo(kDiscId, info, Rows({0, 1})));
    const std::string message = "Cannot open directory " + home.home() + "db.";
    // Each failed call posts the same message once, naming the folder and ending with a full stop.
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{message, message}));
    // The blocking file keeps its content, so the save wrote nothing.
    EXPECT_EQ(ReadFile(home.home() + "db"), "a file where the folder should be");
}

TEST_F(DiscDatabaseTest, TrackCountAndRowIndicesAreBounded) {
    std::vector<int> numbers;
    // 120 track numbers exceed the capacity, so the load stops at kCapacity records instead of
    // 121.
    for (int n = 1; n <= 120; ++n) numbers.push_back(n);
    DiscInfo info;
    ASSERT_TRUE(LoadDiscInfo(kDiscId, numbers, info));
    EXPECT_EQ(info.Count, DiscInfo::kCapacity);
    EXPECT_EQ(info.Records[99].Title, "Track 99");

    // Rows whose item data names no record are passed over.
    ASSERT_TRUE(SaveDiscInfo(kDiscId, info, Rows({-1, 98, 99, 1000})));
    const auto doc = platform::IniDocument::Load(DbFile());
    EXPECT_EQ(doc.Get("TRACKS", "99"), "Track 99");
    EXPECT_FALSE(doc.Get("TRACKS", "00"));
    EXPECT_FALSE(doc.Get("TRACKS", "100"));
}

// A title is typed or comes from CDDB: whatever it holds must come back as it was and
// never reach another key of the file.
TEST_F(DiscDatabaseTest, AwkwardValuesComeBackAndTouchNoOtherKey) {
    DiscInfo info;
    ASSERT_TRUE(LoadDiscInfo(kDiscId, {1, 2}, info));
    // Written as is, this title would add a key 02 and a [DISC] Artist to the file.
    info.Records[1].Title = "Intro\n02=Hijacked\n[DISC]\nArtist=Nobody";
    // Quotes and surrounding blanks, which the loader strips from hand-written values, must
    // survive a save and load unchanged.
    info.Records[2].Title = "\"Heroes\"";
    info.Records[2].Artist = "  Band  ";
    info.Records[0].Artist = "Somebody";
    ASSERT_TRUE(SaveDiscInfo(kDiscId, info, Rows({0, 1})));

    DiscInfo back;
    ASSERT_TRUE(LoadDiscInfo(kDiscId, {1, 2}, back));
    EXPECT_EQ(back.Records[1].Title, "Intro 02=Hijacked [DISC] Artist=Nobody");  // breaks become blanks
    EXPECT_EQ(back.Records[2].Title, "\"Heroes\"");
    EXPECT_EQ(back.Records[2].Artist, "  Band  ");
    // The disc artist is still the saved one, not the "Nobody" carried inside the title.
    EXPECT_EQ(back.Records[0].Artist, "Somebody");
}

// Titles are UTF-8 here: the 253-byte cut on read must not leave half a character that a
// rip would then write into tags, names and back into the file.
TEST_F(DiscDatabaseTest, LongUtf8ValuesAreCutBetweenCharacters) {
    std::string title;
    for (int i = 0; i < 150; ++i) title += "\xc3\xa9";  // 300 bytes of "é"
    WriteFile(DbFile(), "[TRACKS]\n01=" + title + "\n");
    DiscInfo info;
    ASSERT_TRUE(LoadDiscInfo(kDiscId, {1}, info));
    // A cut at 253 bytes would split the 127th two-byte character, so the title stops at 252
    // bytes, which is 126 whole characters.
    EXPECT_EQ(info.Records[1].Title, title.substr(0, 252));
}

TEST_F(DiscDatabaseTest, FifoInPlaceOfTheFileGivesDefaultsAndIsNotReplaced) {
    std::filesystem::create_directories(home.home() + "db");
    // A FIFO takes the place of the database file.
    ASSERT_EQ(::mkfifo(DbFile().c_str(), 0600), 0);
    DiscInfo info;
    ASSERT_TRUE(LoadDiscInfo(kDiscId, {1}, info));  // returns at once, no writer needed
    EXPECT_EQ(info.Records[1].Title, "Track 1");
    // The save fails rather than writing into the FIFO or replacing it.
    EXPECT_FALSE(SaveDiscInfo(kDiscId, info, Rows({0})));
    EXPECT_TRUE(std::filesystem::is_fifo(DbFile()));
}

// A grown file (10 MB of keys of longer discs and other programs) is read once per load
// and once per save, and each section is indexed once, however many keys are asked for.
TEST_F(DiscDatabaseTest, LargeFileIsReadOncePerLoadAndNotRescannedPerKey) {
    std::string text;
    // Each of four sections gets about 2.5 MB of filler keys named x0, x1 and so on, about 10 MB
    // in all, none of which the program uses.
    for (const char* section : {"TRACKS", "ARTIST", "COMMENT", "DISC"}) {
        text += std::string("[") + section + "]\n";
        const std::size_t end = text.size() + 2'500'000;
        for (int k = 0; text.size() < end; ++k)
            text += "x" + std::to_string(k) + "=filler value kept as it is\n";
    }
    // A second [TRACKS] section after the others. Its 01 must be ignored, so the load gives the
    // default title.
    text += "[TRACKS]\n01=never read: only the first section counts\n";
    WriteFile(DbFile(), text);
    std::vector<int> numbers;
    for (int n = 1; n <= 99; ++n) numbers.push_back(n);
    // The number of lines bounds the indexing work allowed below.
    const std::uint64_t lines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));

    // The IniWorkDone counters are read before and after, so only this load and save are counted.
    const platform::IniWork before = platform::IniWorkDone();
    DiscInfo info;
    ASSERT_TRUE(LoadDiscInfo(kDiscId, numbers, info));
    EXPECT_EQ(info.Records[1].Title, "Track 1");
    info.Records[1].Title = "Saved";
    ASSERT_TRUE(SaveDiscInfo(kDiscId, info, Rows({0})));
    const platform::IniWork after = platform::IniWorkDone();
    // One file read for the load and one for the save.
    EXPECT_EQ(after.filesRead - before.filesRead, 2u);
    // Each read may index each line about once. Rescanning a section for every key would far
    // exceed twice the line count, given 99 tracks and 13 track sections.
    EXPECT_LE(after.linesIndexed - before.linesIndexed, 2 * lines + 100);

    const std::string saved = ReadFile(DbFile());
    // The saved file is larger: keys are added and every filler line is kept.
    EXPECT_GT(saved.size(), text.size());
    EXPECT_NE(saved.find("x1000=filler value kept as it is\n"), std::string::npos);
    // Looked up with lower-case names, the first [TRACKS] section's 01 must hold the new title.
    EXPECT_EQ(platform::IniDocument::Parse(saved).Get("tracks", "01"), "Saved");
}

}  // namespace
}  // namespace velmora
