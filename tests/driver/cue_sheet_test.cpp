/*
 * Tests ParseCueSheet. It turns cue sheet text into a list of files and tracks, with indexes,
 * pregaps and postgaps counted in frames of 1/75 s. On failure it returns nothing and sets an
 * error of the form "line N: reason". The tests check accepted syntax, each rejection with its
 * line, the limits on line length and track count, and robustness. Random or damaged input must
 * yield either a consistent sheet or an error.
 */
#include <gtest/gtest.h>

#include <random>

#include "cue_sheet.h"

namespace corvane {
namespace {

TEST(CueSheet, ParsesFilesTracksIndexesAndGaps) {
    // Mixed CRLF and LF ends, lower-case commands and type names, a quoted name with a space, and
    // bytes before the first command all parse.
    const std::string text =
        "\xEF\xBB\xBFREM GENRE Rock\r\n"
        "PERFORMER \"Some Band\"\r\n"
        "FILE \"disc one.bin\" BINARY\r\n"
        "  TRACK 02 MODE1/2352\r\n"
        "    INDEX 01 00:00:00\r\n"
        "  TRACK 03 AUDIO\r\n"
        "    PREGAP 00:02:00\r\n"
        "    INDEX 01 01:02:03\r\n"
        "FILE \"b.wav\" wave\n"
        "  track 04 audio\n"
        "    INDEX 00 00:00:00\n"
        "    INDEX 01 00:01:00\n"
        "    INDEX 02 00:01:30\n"
        "    POSTGAP 00:00:10\n";
    std::string error;
    auto sheet = ParseCueSheet(text, &error);
    ASSERT_TRUE(sheet) << error;
    ASSERT_EQ(sheet->files.size(), 2u);
    EXPECT_EQ(sheet->files[0].path, "disc one.bin");
    EXPECT_EQ(sheet->files[1].kind, FileKind::Wave);
    ASSERT_EQ(sheet->tracks.size(), 3u);
    EXPECT_EQ(sheet->tracks[0].number, 2);
    EXPECT_EQ(sheet->tracks[0].mode, TrackMode::Mode1_2352);
    // PREGAP 00:02:00 is 2 seconds of 75 frames each: 150.
    EXPECT_EQ(sheet->tracks[1].pregap, 150u);
    // 01:02:03 is 62 seconds and 3 frames: 62 * 75 + 3 = 4653.
    EXPECT_EQ(sheet->tracks[1].indexes[0].frame, (62u * 75) + 3);
    EXPECT_EQ(sheet->tracks[2].indexes.size(), 3u);
    // An INDEX belongs to the last FILE line above it, so track 04's INDEX 01 names file 1, b.wav.
    EXPECT_EQ(sheet->tracks[2].indexes[1].file, 1u);
    // POSTGAP 00:00:10 is 10 frames.
    EXPECT_EQ(sheet->tracks[2].postgap, 10u);
}

TEST(CueSheet, RejectsBrokenSheetsWithLineAndReason) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "no TRACK in the sheet"},
        {"TRACK 01 AUDIO\n", "line 1: TRACK before any FILE"},
        {"FILE \"a.bin BINARY\n", "line 1: missing closing quote"},
        {"FILE a.mp3 MP3\n", "line 1: unsupported file type \"MP3\""},
        {"FILE a.bin BINARY\nTRACK 01 MODE2/2336\n", "line 2: unsupported track mode \"MODE2/2336\""},
        {"FILE a.bin BINARY\nTRACK 00 AUDIO\n", "line 2: track number must be 1 to 99"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 03 AUDIO\n", "line 4: track numbers must follow"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\nTRACK 02 AUDIO\n", "line 4: track 1 has no INDEX 01"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n", "line 3: bad time \"00:60:00\""},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n", "line 3: bad time"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 1:00\n", "line 3: bad time"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:10:00\nTRACK 02 AUDIO\nINDEX 01 00:05:00\n",
         "line 5: INDEX time goes backwards"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 02 00:00:00\n", "line 3: first INDEX of a track must be 00 or 01"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nPREGAP 00:02:00\n",
         "line 4: PREGAP must come before the track's INDEX lines"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nBOGUS 1\n", "line 4: unknown command \"BOGUS\""},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\n", "line 2: track 1 has no INDEX 01"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE b.bin BINARY\n", "line 4: FILE has no INDEX"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\x01\n", "line 3: control character"},
    };
    // Only a substring of the error must match, so a message may add detail after the reason.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseCueSheet(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << "sheet:\n" << c.text << "\nerror: " << error;
    }
}

TEST(CueSheet, LimitsLineLengthAndTrackCount) {
    std::string error;
    EXPECT_FALSE(ParseCueSheet("REM " + std::string(5000, 'x') + "\n", &error));
    EXPECT_EQ(error, "line 1: line too long");

    std::string text = "FILE a.bin BINARY\n";
    // 99 tracks, each starting one minute after the last: track t starts at t - 1 minutes, so
    // times keep increasing.
    for (int t = 1; t <= 99; ++t) {
        char line[64];
        std::snprintf(line, sizeof line, "TRACK %02d AUDIO\nINDEX 01 %02d:00:00\n", t, t - 1);
        text += line;
    }
    ASSERT_TRUE(ParseCueSheet(text, &error)) << error;
    // A 100th track is refused.
    EXPECT_FALSE(ParseCueSheet(text + "TRACK 100 AUDIO\n", &error));
}

// Random, truncated and mutated sheets must give a result or an error, never a crash.
TEST(CueSheet, SurvivesRandomAndDamagedInput) {
    const std::string valid =
        "FILE \"a.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 00 00:00:00\r\n    INDEX 01 00:02:00\r\n"
        "  TRACK 02 MODE1/2048\r\n    PREGAP 00:01:00\r\n    INDEX 01 03:00:00\r\n"
        "FILE \"b.wav\" WAVE\r\n  TRACK 03 AUDIO\r\n    INDEX 01 00:00:00\r\n    POSTGAP 00:00:05\r\n";
    // A fixed seed makes every run apply the same edits.
    std::mt19937 random(12345);
    std::string error;
    // Parses every prefix of the valid sheet, from empty to whole. Results are ignored; only a
    // crash would fail the test.
    for (std::size_t cut = 0; cut <= valid.size(); ++cut) ParseCueSheet(valid.substr(0, cut), &error);
    const std::string alphabet = "FILETRACKINDEXPREGAP0123456789:\" \r\n/AUDIOMODEBINARYWAVE\t\x00\xFF";
    for (int round = 0; round < 3000; ++round) {
        std::string text = valid;
        // Each round applies 1 to 8 edits: an insertion from the alphabet, a deletion, or an
        // overwrite with any byte.
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            const std::size_t pos = random() % (text.size() + 1);
            switch (random() % 3) {
                case 0: text.insert(pos, 1, alphabet[random() % alphabet.size()]); break;
                case 1: if (pos < text.size()) text.erase(pos, 1); break;
                default: if (pos < text.size()) text[pos] = static_cast<char>(random() % 256); break;
            }
        }
        auto sheet = ParseCueSheet(text, &error);
        if (sheet) {
            // An accepted sheet must have a track, and every index must name a file that exists in
            // it.
            EXPECT_FALSE(sheet->tracks.empty());
            for (const auto& track : sheet->tracks)
                for (const auto& index : track.indexes) EXPECT_LT(index.file, sheet->files.size());
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
    for (int round = 0; round < 500; ++round) {
        // Up to 599 random bytes, checked only for not crashing.
        std::string noise(random() % 600, '\0');
        for (char& c : noise) c = static_cast<char>(random() % 256);
        ParseCueSheet(noise, &error);
    }
}

}  // namespace
}  // namespace corvane
