/*
 * Tests three edits of disc info. ConvertTitleCase changes whole characters of any script to
 * upper, lower or capitalized form. ApplyTitleCase applies that conversion to each row title of a
 * track list and to the matching record titles. CopyDiscInfoToTracks copies the disc record's
 * shared fields into a given number of track records.
 */
#include "discinfo/info_editing.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct CaseRow {
    const char* title;
    TitleCase mode;
    const char* expected;
};

TEST(TitleCaseTest, ConvertsWholeCharactersOfAnyScript) {
    // Capitalize upper-cases the first letter of the text and any letter after a blank or an
    // opening bracket, and lower-cases the rest. So "{x}a-b" keeps a and b, "o'neil" keeps n, and
    // "1st" keeps the s after the digit.
    const CaseRow rows[] = {
        {"the END of (the) [world] {x}a-b o'neil", TitleCase::Capitalize, "The End Of (The) [World] {X}a-b O'neil"},
        {"a <b>c", TitleCase::Capitalize, "A <B>c"},
        {"1st song", TitleCase::Capitalize, "1st Song"},
        {" intro", TitleCase::Capitalize, " Intro"},
        {"élan", TitleCase::Capitalize, "Élan"},
        {"ÉTÉ", TitleCase::Capitalize, "Été"},
        {"ÉTÉ", TitleCase::Lower, "été"},
        {"élan vital", TitleCase::Upper, "ÉLAN VITAL"},
        {"don't stop 2 ŁÓDŹ", TitleCase::Lower, "don't stop 2 łódź"},
        {"don't stop 2 łódź", TitleCase::Upper, "DON'T STOP 2 ŁÓDŹ"},
        {"σ (ωμέγα)", TitleCase::Capitalize, "Σ (Ωμέγα)"},
        {"東京 (live)", TitleCase::Capitalize, "東京 (Live)"},
        {"", TitleCase::Upper, ""},
        {"", TitleCase::Capitalize, ""},
    };
    for (const CaseRow& row : rows) EXPECT_EQ(ConvertTitleCase(row.title, row.mode), row.expected) << row.title;
}

TEST(TitleCaseTest, ConvertsEveryRowAndItsRecordTitleOnly) {
    MemoryTrackList list;
    DiscInfo info;
    info.Count = 3;
    // The list is in a moved order; records follow the row position, as the list shows them.
    list.AppendRow({"02", "élan", "0:02", "1 MB", 1, false});
    list.AppendRow({"01", "o'neil", "0:02", "1 MB", 0, false});
    info.Records[1].Title = "élan";
    info.Records[1].Artist = "low artist";
    info.Records[2].Title = "o'neil";
    // Record 3 has no row and must stay as it is.
    info.Records[3].Title = "beyond the list";

    // Only titles change: record 1's artist keeps its case.
    ApplyTitleCase(TitleCase::Upper, list, info);
    EXPECT_EQ(list.Row(0).title, "ÉLAN");
    EXPECT_EQ(list.Row(1).title, "O'NEIL");
    EXPECT_EQ(info.Records[1].Title, "ÉLAN");
    EXPECT_EQ(info.Records[2].Title, "O'NEIL");
    EXPECT_EQ(info.Records[3].Title, "beyond the list");
    EXPECT_EQ(info.Records[1].Artist, "low artist");

    // With no rows, no record title is converted.
    MemoryTrackList empty;
    DiscInfo untouched = info;
    ApplyTitleCase(TitleCase::Lower, empty, untouched);
    EXPECT_EQ(untouched.Records[1].Title, "ÉLAN");
}

TEST(CopyDiscInfoTest, CopiesTheDiscFieldsButNotTitlesOrGenreNumbers) {
    DiscInfo info;
    TrackInfo& disc = info.Records[0];
    // The disc record with every field set, including Genre 17 and GenreId "17".
    disc = {"Album Title", "Artist", "Album", "1999", "Comment", "17", "Rock", 17,
            "Composer", "Orig", "(c)", "https://example.org", "Me"};
    info.Records[1].Title = "One";
    info.Records[1].GenreId = "3";
    info.Records[1].Genre = 3;
    info.Records[3].Artist = "beyond";

    // Copies only to records 1 and 2. Record 3 lies past the given count and keeps its artist.
    CopyDiscInfoToTracks(info, 2);
    for (int t : {1, 2}) {
        const TrackInfo& track = info.Records[t];
        EXPECT_EQ(track.Artist, "Artist");
        EXPECT_EQ(track.Album, "Album");
        EXPECT_EQ(track.Year, "1999");
        EXPECT_EQ(track.Comment, "Comment");
        EXPECT_EQ(track.GenreName, "Rock");
        EXPECT_EQ(track.Composer, "Composer");
        EXPECT_EQ(track.OrigArtist, "Orig");
        EXPECT_EQ(track.Copyright, "(c)");
        EXPECT_EQ(track.URL, "https://example.org");
        EXPECT_EQ(track.EncodedBy, "Me");
    }
    // Title, GenreId and Genre belong to each track and are not overwritten.
    EXPECT_EQ(info.Records[1].Title, "One");
    EXPECT_EQ(info.Records[1].GenreId, "3");
    EXPECT_EQ(info.Records[1].Genre, 3);
    EXPECT_EQ(info.Records[3].Artist, "beyond");
}

}  // namespace
}  // namespace velmora
