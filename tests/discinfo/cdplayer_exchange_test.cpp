/*
 * Tests the exchange of disc data with a Cdplayer.ini file: where the file lives, how import fills
 * the disc record and track titles, which keys export writes and in what order, and how an empty
 * volume ID is refused. Each test gets its own home through the fixture's TempHome and collects
 * shown messages through MessageRecorder. Disc sets up a DiscInfo and a row list as a refresh
 * leaves them, and each row's item data holds its zero-based track index, which import follows to
 * find the row for a track.
 */
#include "discinfo/cdplayer_exchange.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/message_recorder.h"
#include "tests/support/temp_home.h"

namespace velmora {
namespace {

using test::ReadFile;
using test::WriteFile;

// A disc of `tracks` tracks as the refresh leaves it: rows in track order, item data = index.
struct Disc {
    // Count is tracks + 1 because Records[0] holds the disc fields and Records[1..tracks] the
    // tracks.
    explicit Disc(int tracks) {
        info.Count = tracks + 1;
        for (int i = 0; i < tracks; ++i) {
            info.Records[i + 1].Title = "Track " + std::to_string(i + 1);
            rows.AppendRow(TrackRow{"", info.Records[i + 1].Title, "", "", i, false});
        }
    }
    DiscInfo info;
    MemoryTrackList rows;
};

class CdPlayerExchangeTest : public ::testing::Test {
protected:
    test::TempHome home;
    test::MessageRecorder messages;
};

TEST_F(CdPlayerExchangeTest, FileLivesInTheConfigFolder) {
    // The first expectation holds in the environment the fixture sets up; with XDG_CONFIG_HOME
    // empty, the path falls back to HOME/.config.
    EXPECT_EQ(CdPlayerIniPath(), (home.root() / "config" / "Cdplayer.ini").string());
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("XDG_CONFIG_HOME", "", 1);
    setenv("HOME", home.root().c_str(), 1);
    EXPECT_EQ(CdPlayerIniPath(), (home.root() / ".config" / "Cdplayer.ini").string());
    // HOME is restored so that later tests see its earlier value.
    if (oldHome) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
}

TEST_F(CdPlayerExchangeTest, ImportWithoutTrackKeysChangesOnlyTheDisc) {
    // The file's Title key maps to the disc's Album field.
    WriteFile(CdPlayerIniPath(), "[2200FC28]\nArtist=Band\nTitle=Debut\nYear=\n");
    Disc disc(2);
    disc.info.Records[0].Year = "1980";
    ASSERT_TRUE(ImportFromCdPlayerIni("2200FC28", disc.info, disc.rows));
    EXPECT_EQ(disc.info.Records[0].Artist, "Band");
    EXPECT_EQ(disc.info.Records[0].Album, "Debut");
    EXPECT_EQ(disc.info.Records[0].Year, "1980");  // an empty value changes nothing
    EXPECT_EQ(disc.info.Records[1].Title, "Track 1");
    EXPECT_EQ(disc.rows.TitleText(1), "Track 2");
}

TEST_F(CdPlayerExchangeTest, ImportTakesTitlesByTrackIndexOnly) {
    WriteFile(CdPlayerIniPath(),
              "[ABC]\r\n0=Zero\r\n1=\r\n2=Two\r\n3=Beyond the disc\r\n"
              "[Other]\r\n1=Wrong disc\r\n");
    Disc disc(3);
    // The rows were moved: the last track is shown first.
    disc.rows.Clear();
    // The rows now show tracks 2, 0, 1, while each row's item data still carries its own track
    // index.
    for (int d : {2, 0, 1}) disc.rows.AppendRow(TrackRow{"", disc.info.Records[d + 1].Title, "", "", d, false});

    ASSERT_TRUE(ImportFromCdPlayerIni("abc", disc.info, disc.rows));  // sections match without case
    // Key n names track index n, stored in Records[n + 1]; the empty "1=" keeps "Track 2".
    EXPECT_EQ(disc.info.Records[1].Title, "Zero");
    EXPECT_EQ(disc.info.Records[2].Title, "Track 2");
    EXPECT_EQ(disc.info.Records[3].Title, "Two");
    EXPECT_EQ(disc.info.Records[4].Title, "");  // key "3" ignored on a three-track disc
    // Row 0 holds track 2, so it receives the "Two" from key 2.
    EXPECT_EQ(disc.rows.TitleText(0), "Two");
    EXPECT_EQ(disc.rows.TitleText(1), "Zero");
    EXPECT_EQ(disc.rows.TitleText(2), "Track 2");
}

TEST_F(CdPlayerExchangeTest, ImportCutsValuesAt254Characters) {
    WriteFile(CdPlayerIniPath(), "[ABC]\nArtist=" + std::string(300, 'a') + "\n");
    Disc disc(1);
    ASSERT_TRUE(ImportFromCdPlayerIni("ABC", disc.info, disc.rows));
    // The 300 characters are cut to 254.
    EXPECT_EQ(disc.info.Records[0].Artist, std::string(254, 'a'));
}

TEST_F(CdPlayerExchangeTest, ExportOfTwelveTracksWritesThePlayersKeysInOrder) {
    // Removing the folder checks that export creates it.
    std::filesystem::remove_all(home.root() / "config");  // a fresh account: folder made on export
    Disc disc(12);
    disc.info.Records[0].Artist = "Band";
    disc.info.Records[0].Album = "Debut";
    ASSERT_TRUE(ExportToCdPlayerIni("2200FC28", disc.info, disc.rows));
    std::string expected = "[2200FC28]\nEntryType=1\nArtist=Band\nTitle=Debut\nNumTracks=12\n";
    for (int i = 0; i < 12; ++i) expected += std::to_string(i) + "=Track " + std::to_string(i + 1) + "\n";
    // Track keys run 0..11 by index, followed by numplay and an empty Year.
    expected += "numplay=12\nYear=\n";
    EXPECT_EQ(ReadFile(CdPlayerIniPath()), expected);
}

TEST_F(CdPlayerExchangeTest, ExportThenImportKeepsEverything) {
    WriteFile(CdPlayerIniPath(), "[11111111]\nArtist=Someone else\n");
    Disc disc(3);
    disc.info.Records[0].Artist = "Band";
    disc.info.Records[0].Album = "Debut";
    disc.info.Records[0].Year = "1999";
    disc.info.Records[2].Title = "Song";
    ASSERT_TRUE(ExportToCdPlayerIni("2200FC28", disc.info, disc.rows));

    Disc back(3);
    ASSERT_TRUE(ImportFromCdPlayerIni("2200FC28", back.info, back.rows));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.info.Records[i].Artist, disc.info.Records[i].Artist);
        EXPECT_EQ(back.info.Records[i].Album, disc.info.Records[i].Album);
        EXPECT_EQ(back.info.Records[i].Year, disc.info.Records[i].Year);
        EXPECT_EQ(back.info.Records[i].Title, disc.info.Records[i].Title);
    }
    EXPECT_EQ(back.rows.TitleText(1), "Song");
    // Export leaves other discs' sections in the file.
    EXPECT_NE(ReadFile(CdPlayerIniPath()).find("[11111111]\nArtist=Someone else\n"), std::string::npos);
}

TEST_F(CdPlayerExchangeTest, EmptyVolumeIdShowsMessageAndChangesNothing) {
    WriteFile(CdPlayerIniPath(), "[]\nArtist=Nameless\n0=Nameless\n");
    const std::string before = ReadFile(CdPlayerIniPath());
    Disc disc(1);
    // With an empty ID both calls fail and show the message, even though the file has a "[]"
    // section.
    EXPECT_FALSE(ImportFromCdPlayerIni("", disc.info, disc.rows));
    EXPECT_FALSE(ExportToCdPlayerIni("", disc.info, disc.rows));
    EXPECT_EQ(disc.info.Records[0].Artist, "");
    EXPECT_EQ(disc.rows.TitleText(0), "Track 1");
    // The file stays byte for byte as it was.
    EXPECT_EQ(ReadFile(CdPlayerIniPath()), before);
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>(2, "Error while reading CD volume ID")));
}

}  // namespace
}  // namespace velmora
