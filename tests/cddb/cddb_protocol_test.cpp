// The protocol's text work: disc ids against known values, TOC text, answers of every
// shape a server sends (and some it should not), xmcd records both ways, status texts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/settings.h"
#include "cddb/cddb_cache.h"
#include "cddb/cddb_errors.h"
#include "cddb/cddb_genres.h"
#include "cddb/cddb_protocol.h"
#include "pipeline/output_naming.h"
#include "tests/cddb/cddb_test_server.h"
#include "tests/support/temp_home.h"

namespace velmora::cddb {
namespace {

// Each expected id follows the public CDDB rule. The top byte is the sum of the decimal digits of
// every track's start second, taken mod 255; the next two bytes are the disc length in seconds;
// the last byte is the track count. For frames 150, 300 and 450 with the lead-out at 600, the
// starts are 2, 4 and 6 s, so the digit sum is 12 (0x0c). The length is 8 - 2 = 6 s and there are
// 3 tracks, giving 0x0c000603.
TEST(CddbDiscId, MatchesKnownValuesOfThePublicAlgorithm) {
    struct Case {
        TocFrames toc;
        std::uint32_t id;
    };
    const Case cases[] = {
        // A 13-track disc as the public servers list it (length 3053 s).
        {{{15037, 33615, 47637, 64202, 80665, 99150, 112272, 129287, 150072, 167990, 187560, 199785, 218482}, 3053 * 75},
         0xa20b250d},
        // Three two-second tracks from the start of the disc.
        {{{150, 300, 450}, 600}, 0x0c000603},
        // One track: digit sum 2, 8 s long.
        {{{150}, 750}, 0x02000801},
    };
    for (const Case& c : cases) EXPECT_EQ(DiscIdOf(c.toc), c.id) << TocText(c.toc);
    // The query arguments are the id, the track count, each track's frame offset and the lead-out
    // in whole seconds (600 / 75 = 8).
    EXPECT_EQ(QueryArguments(cases[1].toc), "0c000603 3 150 300 450 8");
}

TEST(CddbTocText, RoundTripsAndRefusesWhatIsNoTable) {
    TocFrames toc;
    // The last number in TOC text is the lead-out; every number before it starts a track.
    ASSERT_TRUE(ParseTocText("150 300 450 600", toc));
    EXPECT_EQ(toc.TrackCount(), 3);
    EXPECT_EQ(toc.leadOut, 600u);
    EXPECT_EQ(TocText(toc), "150 300 450 600");
    // The inputs refused are: an empty string; a lone number with no track; offsets that fall or
    // repeat; text that is not a number; a negative value; a value too large for a frame count;
    // and a lead-out before the last track.
    for (const char* bad : {"", "150", "300 150 600", "150 150 600", "150 abc 600", "150 -3 600",
                            "150 99999999999 600", "150 300 200"}) {
        TocFrames t;
        EXPECT_FALSE(ParseTocText(bad, t)) << bad;
    }
    std::string hundred;
    // 101 numbers describe 100 tracks plus a lead-out, one track more than the 99 the parser
    // accepts.
    for (int i = 0; i < 101; ++i) hundred += std::to_string(150 + i * 100) + " ";
    EXPECT_FALSE(ParseTocText(hundred, toc)) << "100 tracks";
}

TEST(CddbQueryAnswer, ReadsEveryShape) {
    // A 200 answer carries its single match on the status line itself: category, disc id in hex,
    // then "artist / title".
    QueryAnswer exact = ParseQueryAnswer("200 rock 0c000603 Nightjar / Low Orbit\r\n");
    ASSERT_EQ(exact.result, QueryResult::Exact);
    EXPECT_EQ(exact.candidates[0].category, "rock");
    EXPECT_EQ(exact.candidates[0].discId, 0x0c000603u);
    EXPECT_EQ(exact.candidates[0].artist, "Nightjar");
    EXPECT_EQ(exact.candidates[0].title, "Low Orbit");

    QueryAnswer several = ParseQueryAnswer(
        "211 close matches found\r\nrock 0c000603 A / One\r\nmisc 0c000604 B / Two\r\njazz 0d000603 Three\r\n.\r\n");
    ASSERT_EQ(several.result, QueryResult::Several);
    ASSERT_EQ(several.candidates.size(), 3u);
    EXPECT_EQ(several.candidates[2].artist, "Three");  // no " / ": both parts are the whole
    EXPECT_EQ(several.candidates[2].title, "Three");

    struct Case {
        const char* answer;
        QueryResult result;
    };
    // Every answer that is not 200, 211 or 202 with a readable body comes back as Malformed or,
    // for an error code such as 403, as Error. This includes a list with no terminator, an id that
    // is not hex, a line with no code, a bare "200" with no fields and a four-digit code.
    const Case cases[] = {
        {"202 No match for disc ID 0c000603.\r\n", QueryResult::NoMatch},
        {"403 Database entry is corrupt.\r\n", QueryResult::Error},
        {"211 close matches found\r\nrock 0c000603 A / One\r\n", QueryResult::Malformed},  // no "."
        {"211 close matches\r\nrock zz A / One\r\n.\r\n", QueryResult::Malformed},
        {"hello\r\n", QueryResult::Malformed},
        {"", QueryResult::Malformed},
        {"200\r\n", QueryResult::Malformed},
        {"2000 rock 0c000603 x\r\n", QueryResult::Malformed},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseQueryAnswer(c.answer).result, c.result) << c.answer;
}

// Wraps an xmcd body in a 210 heading naming the given id, plus the terminating "." line, as a
// read answer arrives from the server.
std::string ReadAnswerText(std::uint32_t id, const std::string& xmcd) {
    char head[80];
    std::snprintf(head, sizeof head, "210 rock %08x CD database entry follows\r\n", id);
    return head + xmcd + ".\r\n";
}

TEST(CddbReadAnswer, JoinsSplitTitlesAndKeepsUtf8) {
    const std::string xmcd = test::XmcdRecordText(
        {150, 300, 450}, 8, 0x0c000603, "Nightjar / Low Orbit",
        {"TTITLE0=A title long enough to be continued ", "TTITLE0=on a second line", "TTITLE1=Ночной поезд \\u2014 東京 • Ἀθῆναι",
         "TTITLE2=Tab\\there"},
        "1998", "Ambient");
    // The second argument is the id the caller asked for; the parser checks it against both the
    // heading and the record's DISCID line.
    const ReadAnswer read = ParseReadAnswer(ReadAnswerText(0x0c000603, xmcd), 0x0c000603);
    ASSERT_EQ(read.result, ReadResult::Ok);
    const XmcdRecord& r = read.record;
    EXPECT_EQ(r.artist, "Nightjar");
    EXPECT_EQ(r.title, "Low Orbit");
    EXPECT_EQ(r.year, "1998");
    EXPECT_EQ(r.genre, "Ambient");
    EXPECT_EQ(r.revision, 3);
    EXPECT_EQ(r.offsets, (std::vector<std::uint32_t>{150, 300, 450}));
    EXPECT_EQ(r.lengthSeconds, 8u);
    ASSERT_EQ(r.trackTitles.size(), 3u);
    EXPECT_EQ(r.trackTitles[0], "A title long enough to be continued on a second line");
    EXPECT_EQ(r.trackTitles[1], "Ночной поезд \\u2014 東京 • Ἀθῆναι");
    EXPECT_EQ(r.trackTitles[2], "Tab here") << "an escaped tab becomes a blank in a one-line title";
    // The genre name from the record and the category together pick a numeric genre code, and a
    // name not in the table still yields a code.
    EXPECT_EQ(GenreCodeFor("rock", r.genre), "131");
    EXPECT_EQ(GenreCodeFor("jazz", "Unheard Of"), "105");
}

TEST(CddbReadAnswer, RefusesWrongDiscsAndBoundsWhatItKeeps) {
    const std::string xmcd = test::XmcdRecordText({150, 300, 450}, 8, 0x0c000603, "A / B", {"TTITLE0=x"});
    // First, the answer and record are right but the caller asked for a different disc.
    EXPECT_EQ(ParseReadAnswer(ReadAnswerText(0x0c000603, xmcd), 0x0d000603).result, ReadResult::WrongDisc);
    // Second, the heading names the requested disc, but the DISCID line inside the record still
    // says 0c000603.
    EXPECT_EQ(ParseReadAnswer(ReadAnswerText(0x0d000603, xmcd), 0x0d000603).result, ReadResult::WrongDisc)
        << "heading right, DISCID line wrong";
    EXPECT_EQ(ParseReadAnswer("401 rock 0c000603 No such CD entry in database.\r\n", 0x0c000603).result,
              ReadResult::NotFound);
    // Cutting at 200 bytes drops the closing "." line, so the record is incomplete.
    EXPECT_EQ(ParseReadAnswer(ReadAnswerText(0x0c000603, xmcd).substr(0, 200), 0x0c000603).result, ReadResult::Malformed)
        << "cut short";
    EXPECT_EQ(ParseReadAnswer(ReadAnswerText(0x0c000603, "garbage without keywords\r\n"), 0x0c000603).result,
              ReadResult::Malformed);

    // A 99-track disc reads whole; titles past track 99, overlong lines and fields are
    // cut, never an overrun.
    std::vector<std::uint32_t> offsets;
    std::vector<std::string> titles;
    for (int i = 0; i < 99; ++i) {
        // Offsets 150, 1150, … 98150; the lead-out is 5000 frames after the last start, at 104150
        // frames, which is 1388 whole seconds.
        offsets.push_back(150 + i * 1000);
        titles.push_back("TTITLE" + std::to_string(i) + "=Track " + std::to_string(i + 1));
    }
    // TTITLE150 is past the last track, and TTITLE4294967295 is the largest 32-bit index; both
    // must be dropped without resizing the title list.
    titles.push_back("TTITLE150=beyond");
    titles.push_back("TTITLE4294967295=far beyond");
    // One 10000-byte line and ten 3000-byte continuations of TTITLE1 both exceed kMaxFieldBytes,
    // so each field must come back truncated.
    titles.push_back("TTITLE0=" + std::string(10000, 'y'));
    for (int i = 0; i < 10; ++i) titles.push_back("TTITLE1=" + std::string(3000, 'z'));
    const std::uint32_t id = DiscIdOf(TocFrames{offsets, 150 + 99 * 1000 + 5000});
    const ReadAnswer big = ParseReadAnswer(
        ReadAnswerText(id, test::XmcdRecordText(offsets, (150 + 99 * 1000 + 5000) / 75, id, "V / W", titles)), id);
    ASSERT_EQ(big.result, ReadResult::Ok);
    ASSERT_EQ(big.record.trackTitles.size(), 99u);
    EXPECT_EQ(big.record.offsets.size(), 99u);
    EXPECT_EQ(big.record.trackTitles[98], "Track 99");
    EXPECT_LE(big.record.trackTitles[0].size(), kMaxFieldBytes);
    EXPECT_LE(big.record.trackTitles[1].size(), kMaxFieldBytes);
}

TEST(CddbXmcdWriter, WritesBoundedLinesThatReadBack) {
    XmcdRecord r;
    r.offsets = {150, 300, 450};
    r.lengthSeconds = 8;
    r.discIds = {0x0c000603};
    // Forty ids do not fit on one DISCID line, so the writer must spread them over several lines;
    // only the first one is checked on read-back.
    for (std::uint32_t i = 1; i < 40; ++i) r.discIds.push_back(0x0c000603 + i);  // more than a line holds
    r.artist = "Nightjar";
    // A 300-byte run followed by multibyte UTF-8 forces a line split near characters that must not
    // be cut in half.
    r.title = std::string(300, 'a') + " — Ἀθῆναι";
    r.year = "2001";
    r.genre = "Rock";
    // The track titles hold a literal backslash, a backslash sitting where a 400-byte title is
    // likely to be cut, and 300 two-byte Cyrillic letters (600 bytes).
    r.trackTitles = {"One\\Two", std::string(200, 'b') + "\\" + std::string(200, 'c'), "Трёхсотый " + [] {
                         std::string d;
                         for (int i = 0; i < 300; ++i) d += "д";
                         return d;
                     }()};
    // The newline and tab must be written as escapes and turned back into the same characters on
    // read-back.
    r.extd = "line1\nline2\ttab";
    const std::string text = WriteXmcd(r, "Velmora 0.1.0");
    std::vector<std::string> lines = AnswerLines(text);
    // Every written line, including the key, stays within kXmcdLineBytes.
    for (const std::string& line : lines) EXPECT_LE(line.size(), kXmcdLineBytes) << line;
    XmcdRecord back;
    ASSERT_TRUE(ParseXmcd(lines, 0, back));
    EXPECT_EQ(back.offsets, r.offsets);
    EXPECT_EQ(back.lengthSeconds, 8u);
    ASSERT_FALSE(back.discIds.empty());
    EXPECT_EQ(back.discIds.front(), 0x0c000603u);
    EXPECT_EQ(back.artist, r.artist);
    EXPECT_EQ(back.title, r.title);
    EXPECT_EQ(back.trackTitles, r.trackTitles);
    EXPECT_EQ(back.extd, r.extd);
}

TEST(CddbXmcdWriter, CutsLinesOutsideEscapesAndKeepsArtistsApartFromTitles) {
    // An escape right before a run of bytes that is not UTF-8 once split the escape itself
    // over two lines, which read back as a literal backslash and letter.
    const std::string invalid(300, '\x80');
    struct Case {
        std::string artist, title;     // what is written
        std::string readArtist, readTitle;  // what reads back
    };
    const Case dtitles[] = {
        {"Nightjar", "\\" + invalid, "Nightjar", "\\" + invalid},
        {"Nightjar", "x\\" + invalid, "Nightjar", "x\\" + invalid},
        {"Nightjar", "Mono / Stereo", "Nightjar", "Mono / Stereo"},  // a title keeps the separator
        {"AC /", "Live", "AC/", "Live"},                              // an artist cannot end in it
        {"Ann / Bo", "Duets", "Ann/ Bo", "Duets"},
    };
    for (const Case& c : dtitles) {
        XmcdRecord r;
        r.offsets = {150};
        r.lengthSeconds = 4;
        r.discIds = {0x02000201};
        r.artist = c.artist;
        r.title = c.title;
        r.trackTitles = {c.title};
        // The newline escape is placed directly before 300 bytes that are not UTF-8, so the line
        // cut must fall outside the two-character escape.
        r.extd = "\n" + invalid;  // a line break: written as the escape "\\n"
        const std::vector<std::string> lines = AnswerLines(WriteXmcd(r, "test"));
        for (const std::string& line : lines) EXPECT_LE(line.size(), kXmcdLineBytes);
        XmcdRecord back;
        ASSERT_TRUE(ParseXmcd(lines, 0, back));
        EXPECT_EQ(back.artist, c.readArtist) << c.artist;
        EXPECT_EQ(back.title, c.readTitle) << c.artist;
        EXPECT_EQ(back.trackTitles, r.trackTitles);
        EXPECT_EQ(back.extd, r.extd);
    }
}

TEST(CddbAnswers, AnswersThatAreNotUtf8AreReadAsLatin1) {
    // Bytes that are not valid UTF-8 are taken as Latin-1, one character per byte: 0xe9 becomes
    // the two bytes c3 a9.
    EXPECT_EQ(AnswerAsUtf8("Caf\xe9 M\xfcller"), "Caf\xc3\xa9 M\xc3\xbcller");
    EXPECT_EQ(AnswerAsUtf8("Café Müller ✓"), "Café Müller ✓") << "valid UTF-8 stays as it is";
    // A lone lead byte 0xc3 has no continuation byte, so it is read as the Latin-1 character Ã and
    // re-encoded as c3 83.
    EXPECT_EQ(AnswerAsUtf8("\xc3"), "\xc3\x83") << "a sequence cut short is not UTF-8";
    EXPECT_EQ(AnswerAsUtf8(""), "");
}

TEST(CddbStatusText, FollowsTheTableAndNamesUnknownCodes) {
    // A known status code maps to its table text inside the failure sentence, and an unknown code
    // is shown in hex after "Unknown error".
    EXPECT_EQ(FailedCompletionText(static_cast<std::int32_t>(0x82FC0007U)),
              "Command completed with FAILED result: no active command.");
    EXPECT_EQ(FailedCompletionText(static_cast<std::int32_t>(0x80004005U)),
              "Command completed with FAILED result: Unknown error,Code:(80004005).");
    EXPECT_EQ(StatusMessage(static_cast<std::int32_t>(0x82FA0007U)), "couldn\u2019t initialize network communications.");
    EXPECT_EQ(StatusMessage(status::kCancelled), "command cancelled before completion");
    EXPECT_NE(GenreByCode(kDefaultGenreCode), nullptr) << "the code offered by default names a genre";
}

TEST(CddbCache, ClearRemovesOnlyItsOwnFiles) {
    test::TempHome home;
    // The cache gets its own subfolder, velmora-cddb, inside the configured folder; the user's
    // file sits beside it and another file is placed inside it, to see what Clear touches.
    const std::string folder = home.path("cache").string();
    std::filesystem::create_directories(folder);
    test::WriteFile(home.path("cache/mine.txt"), "the user's");
    CddbCache cache;
    cache.SetFolder(folder + "/");
    ASSERT_TRUE(cache.Put(CddbCache::ReadKey("rock", 0x0c000603), "210 rock 0c000603 x\r\n.\r\n"));
    ASSERT_TRUE(cache.Put(CddbCache::QueryKey("150 300 450 600"), "200 rock 0c000603 A / B\r\n"));
    test::WriteFile(home.path("cache/velmora-cddb/notes.txt"), "kept");
    EXPECT_EQ(cache.Get(CddbCache::ReadKey("rock", 0x0c000603)).value_or(""), "210 rock 0c000603 x\r\n.\r\n");
    // A key that would climb out of the cache folder is refused instead of being written.
    EXPECT_FALSE(cache.Put("../escape", "x")) << "a key never becomes a path outside the cache";
    // An answer older than the cache keeps them is not served.
    const std::string old = home.path("cache/velmora-cddb").string() + "/" + CddbCache::QueryKey("150 300 450 600") + ".cddb";
    // The query answer's file is backdated one day past kMaxAgeDays, so Get must treat it as
    // missing.
    const auto age = std::chrono::hours(24 * (CddbCache::kMaxAgeDays + 1));
    std::filesystem::last_write_time(old, std::filesystem::file_time_type::clock::now() - age);
    EXPECT_FALSE(cache.Get(CddbCache::QueryKey("150 300 450 600")));
    // Clear still counts the stale file: it removes the two .cddb files it wrote, and neither the
    // user's file nor notes.txt.
    EXPECT_EQ(cache.Clear(), 2);
    EXPECT_FALSE(cache.Get(CddbCache::ReadKey("rock", 0x0c000603)));
    EXPECT_TRUE(std::filesystem::exists(home.path("cache/mine.txt")));
    EXPECT_TRUE(std::filesystem::exists(home.path("cache/velmora-cddb/notes.txt")));
}

TEST(CddbNames, ATitleFromTheServerStaysInsideTheOutputFolder) {
    test::TempHome home;
    const ReadAnswer read = ParseReadAnswer(
        ReadAnswerText(0x0c000603, test::XmcdRecordText({150, 300, 450}, 8, 0x0c000603, "../../x / ../../x",
                                                        {"TTITLE0=../../x", "TTITLE1=/etc/passwd", "TTITLE2=..\\..\\x"})),
        0x0c000603);
    ASSERT_EQ(read.result, ReadResult::Ok);
    const std::string folder = home.path("out").string() + "/";
    // The naming rule uses backslashes as folder separators, so each field from the server becomes
    // one path component.
    Settings().NamingRule = "<artist>\\<album>\\<title>";
    for (const std::string& title : read.record.trackTitles) {
        RipTrack track;
        track.Title = title;
        track.Info.Title = title;
        track.Info.Artist = read.record.artist;
        track.Info.Album = read.record.title;
        const std::string path = BuildOutputPath(track, ".MP3", folder);
        // Three checks: the path begins with the output folder, contains no "/../" step, and still
        // lies inside the folder after canonical resolution.
        EXPECT_EQ(path.rfind(folder, 0), 0u) << path;
        EXPECT_EQ(path.find("/../"), std::string::npos) << path;
        EXPECT_EQ(std::filesystem::weakly_canonical(path).string().rfind(std::filesystem::weakly_canonical(folder).string(), 0), 0u)
            << path;
    }
    // Settings() is shared by the whole process, so it is reset for the tests that run after this
    // one.
    Settings() = AppSettings{};
}

}  // namespace
}  // namespace velmora::cddb
