/*
 * Tests the ID3 tag writer and genre lookup by the raw bytes left in a file. Each TagTest starts
 * from silent MP3 frames and calls WriteTags. It then reads the result with local parsers: ReadV2
 * walks the version 2.3 frames through DecodeText and AppendUtf8, and V1Field slices the 128-byte
 * version 1 trailer. Global settings are saved and restored around each test because tests change
 * the ID3 switches.
 */
#include "pipeline/id3_tags.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>

#include "app/settings.h"
#include "pipeline/genre_table.h"
#include "tests/support/temp_home.h"

namespace velmora {
namespace {

// An empty name ends the table, so counting up to it gives the number of genres. The odd spellings
// pinned here must be kept exactly.
TEST(GenreTable, HoldsTheNamesInOrderAndEndsEmpty) {
    int count = 0;
    while (kGenreTable[count][0] != '\0') ++count;
    EXPECT_EQ(count, 126);
    const std::map<int, std::string> spellings{
        {0, "Blues"}, {12, "Other"}, {17, "Rock"}, {40, "AlternRock"}, {67, "Psychadelic"},
        {79, "Hard Rock"}, {81, "Folk/Rock"}, {85, "Bebob"}, {123, "Acapella"}, {125, "Dance Hall"}};
    for (const auto& [index, name] : spellings) EXPECT_EQ(kGenreTable[index], name) << index;
}

// Lookup is exact and case-sensitive: another case, a trailing blank, an empty string or another
// spelling all fall back to 12, Other.
TEST(GenreTable, LooksNamesUpExactly) {
    const std::pair<const char*, int> cases[] = {
        {"Blues", 0}, {"Rock", 17}, {"Dance Hall", 125}, {"Folk/Rock", 81},
        {"rock", 12}, {"", 12},     {"Rock ", 12},       {"Psychedelic", 12},
    };
    for (const auto& [name, index] : cases) EXPECT_EQ(GenreIndexOf(name), index) << name;
}

// ---- Tags -------------------------------------------------------------------------

// A few silent MPEG-1 layer III frames (128 kbit/s, 44.1 kHz): enough for players to take
// the file for an MP3.
std::string SilentMp3() {
    // By ParseHeader's rules this reads as MPEG-1 layer III without CRC, at 44100 Hz and 128
    // kbit/s. Its frame length is 144 * 128000 / 44100 = 417 bytes, so the 20 copies form an
    // unbroken run.
    std::string frame(417, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    frame[3] = '\x00';
    std::string out;
    for (int i = 0; i < 20; ++i) out += frame;
    return out;
}

// Writes 1, 2, 3 or 4 bytes for code points below 0x80, 0x800, 0x10000 and above. For example,
// U+00E9 becomes C3 A9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Text of encoding `enc` (0 Latin-1, 1 UTF-16 with byte-order mark) up to its terminator
// or the end of `data`, as UTF-8; `used` gets the bytes consumed including the terminator.
std::string DecodeText(int enc, const std::string& data, std::size_t* used = nullptr) {
    std::string out;
    std::size_t i = 0;
    if (enc == 0) {
        // Latin-1 bytes are their own code points. used counts the NUL unless the text ran to the
        // end.
        for (; i < data.size() && data[i]; ++i) AppendUtf8(out, static_cast<unsigned char>(data[i]));
        if (used) *used = std::min(i + 1, data.size());
        return out;
    }
    // Any two leading bytes are taken as the byte-order mark and skipped. FF FE means
    // little-endian; anything else means big-endian.
    bool little = true;
    if (data.size() >= 2) {
        little = static_cast<unsigned char>(data[0]) == 0xFF && static_cast<unsigned char>(data[1]) == 0xFE;
        i = 2;
    }
    auto unit = [&](std::size_t at) {
        const auto a = static_cast<unsigned char>(data[at]), b = static_cast<unsigned char>(data[at + 1]);
        return static_cast<char32_t>(little ? a | (b << 8) : (a << 8) | b);
    };
    // Only whole 16-bit units are read, so an odd last byte is ignored. A zero unit ends the text
    // and is counted in used.
    for (; i + 1 < data.size(); i += 2) {
        char32_t cp = unit(i);
        if (cp == 0) {
            i += 2;
            break;
        }
        // A high surrogate joins the next unit when four bytes remain. For example, D834 DD1E
        // gives 0x10000 + (0x34 << 10) + 0x11E = U+1D11E.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < data.size()) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        }
        AppendUtf8(out, cp);
    }
    if (used) *used = std::min(i, data.size());
    return out;
}

struct ReadFrame {
    int count = 0;     // frames with this id in the tag
    std::string text;  // UTF-8
    bool unicode = false;
};

// The version 2.3 tag at the start of the file, read straight from its bytes (no
// unsynchronisation, no extended header: the library writes neither here).
std::map<std::string, ReadFrame> ReadV2(const std::string& path) {
    std::map<std::string, ReadFrame> out;
    const std::string bytes = test::ReadFile(path);
    if (bytes.rfind("ID3", 0) != 0 || bytes.size() < 10) return out;
    const auto at = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
    // The tag size is syncsafe, seven bits per byte, and excludes the 10-byte header. Bytes 00 00
    // 02 01 give (2 << 7) | 1 = 257, so frames end at 267.
    const std::size_t tagEnd = 10 + ((at(6) << 21) | (at(7) << 14) | (at(8) << 7) | at(9));
    std::size_t pos = 10;
    // Stops at the tag end or where a zero byte starts the padding.
    while (pos + 10 <= tagEnd && bytes[pos] != '\0') {
        const std::string id = bytes.substr(pos, 4);
        // Version 2.3 frame sizes are plain big-endian, unlike the tag size. The two flag bytes
        // after the size are skipped.
        const std::size_t size = (at(pos + 4) << 24) | (at(pos + 5) << 16) | (at(pos + 6) << 8) | at(pos + 7);
        const std::string data = bytes.substr(pos + 10, size);
        pos += 10 + size;
        // Duplicates raise count, while text and unicode keep the last frame's values. Empty
        // frames are counted but keep empty text.
        ReadFrame& rf = out[id];
        ++rf.count;
        if (data.empty()) continue;
        const int enc = static_cast<unsigned char>(data[0]);
        rf.unicode = enc == 1;
        std::size_t used = 0;
        // COMM holds the encoding byte, a 3-byte language, a terminated description and then the
        // text. The first call only measures the description.
        if (id == "COMM") {
            DecodeText(enc, data.substr(4), &used);  // language, then the description
            rf.text = DecodeText(enc, data.substr(4 + used));
        } else if (id == "WXXX") {
            DecodeText(enc, data.substr(1), &used);
            rf.text = DecodeText(0, data.substr(1 + used));
        } else {
            rf.text = DecodeText(enc, data.substr(1));
        }
    }
    return out;
}

// Field `offset`/`width` of the trailing 128-byte version 1 tag, without its padding.
std::string V1Field(const std::string& bytes, std::size_t offset, std::size_t width) {
    // Offsets count from the trailer's start, so the file must be at least 128 bytes. The field
    // ends at its first NUL.
    std::string field = bytes.substr(bytes.size() - 128 + offset, width);
    return field.substr(0, field.find('\0'));
}

bool HasV1(const std::string& bytes) { return bytes.size() >= 128 && V1Field(bytes, 0, 3) == "TAG"; }
bool HasV2(const std::string& bytes) { return bytes.rfind("ID3", 0) == 0; }

class TagTest : public ::testing::Test {
protected:
    // Each test gets a fresh audio-only file in its temporary home.
    void SetUp() override {
        saved_ = Settings();
        path_ = home_.path("track.mp3").string();
        test::WriteFile(path_, SilentMp3());
    }
    void TearDown() override { Settings() = saved_; }

    // GenreName decides the genre, Rock giving 17 from the table. The numeric Genre is ignored.
    static TrackInfo FullInfo() {
        TrackInfo info;
        info.Title = "Highway Song";
        info.Artist = "The Band";
        info.Album = "Roads";
        info.Year = "1979";
        info.Comment = "first press";
        info.GenreName = "Rock";
        info.Genre = 3;  // the numeric field is not what the tag uses
        info.Composer = "A. Writer";
        info.OrigArtist = "Someone Else";
        info.Copyright = "1979 Label";
        info.URL = "http://example.org/roads";
        info.EncodedBy = "Velmora";
        return info;
    }

    test::TempHome home_;
    AppSettings saved_;
    std::string path_;
};

TEST_F(TagTest, BothVersionsCarryEveryFrameInOrder) {
    // The two flags request version 1 and version 2 tags. The two-argument form used later takes
    // them from Settings instead.
    WriteTags(path_, FullInfo(), true, true);
    const std::string bytes = test::ReadFile(path_);
    ASSERT_TRUE(HasV2(bytes));
    ASSERT_TRUE(HasV1(bytes));

    EXPECT_NE(bytes.find(SilentMp3()), std::string::npos);  // the audio is kept whole

    const auto frames = ReadV2(path_);
    // TCON puts the table number in parentheses before the name. All values are ASCII, so no frame
    // may be Unicode.
    const std::pair<std::string, std::string> expected[] = {
        {"TIT2", "Highway Song"},      {"TPE1", "The Band"},
        {"TALB", "Roads"},             {"TYER", "1979"},
        {"COMM", "first press"},     {"TCOM", "A. Writer"},
        {"TOPE", "Someone Else"}, {"TCOP", "1979 Label"},
        {"WXXX", "http://example.org/roads"}, {"TENC", "Velmora"},
        {"TCON", "(17)Rock"},
    };
    for (const auto& [id, text] : expected) {
        ASSERT_TRUE(frames.count(id)) << id;
        EXPECT_EQ(frames.at(id).count, 1) << id;
        EXPECT_EQ(frames.at(id).text, text) << id;
        EXPECT_FALSE(frames.at(id).unicode) << id;
    }
    // The frames are rendered in the order they were filled.
    const char* order[] = {"TIT2", "TPE1", "TALB", "TYER", "COMM", "TCOM",
                           "TOPE", "TCOP", "WXXX", "TENC", "TCON"};
    // find takes each id's first occurrence. Starting last at 0 also requires TIT2 to lie past the
    // tag header.
    std::size_t last = 0;
    for (const char* id : order) {
        const std::size_t at = bytes.find(id);
        ASSERT_NE(at, std::string::npos) << id;
        EXPECT_GT(at, last) << id;
        last = at;
    }

    // In version 1, title, artist and album take 30 bytes each from offset 3. The year takes 4
    // bytes at 93, the comment 28 at 97, and the genre number is the final byte.
    EXPECT_EQ(V1Field(bytes, 3, 30), "Highway Song");
    EXPECT_EQ(V1Field(bytes, 33, 30), "The Band");
    EXPECT_EQ(V1Field(bytes, 63, 30), "Roads");
    EXPECT_EQ(V1Field(bytes, 93, 4), "1979");
    EXPECT_EQ(V1Field(bytes, 97, 28), "first press");
    EXPECT_EQ(static_cast<unsigned char>(bytes.back()), 17);  // genre byte from "(17)"
}

TEST_F(TagTest, SettingsChooseTheVersions) {
    struct Case {
        int id3v1, id3v2;
    };
    for (const Case c : {Case{1, 0}, Case{0, 1}, Case{0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.id3v1 << c.id3v2);
        test::WriteFile(path_, SilentMp3());
        Settings().EnableID3 = c.id3v1;
        Settings().EnableID3V2 = c.id3v2;
        WriteTags(path_, FullInfo());
        const std::string bytes = test::ReadFile(path_);
        EXPECT_EQ(HasV1(bytes), c.id3v1 != 0);
        EXPECT_EQ(HasV2(bytes), c.id3v2 != 0);
        if (!c.id3v1 && !c.id3v2) {
            // With both switched off, the file must stay byte for byte the audio. With version 1
            // on, it grows by exactly the 128-byte trailer.
            EXPECT_EQ(bytes, SilentMp3());
        }
        if (c.id3v1) {
            EXPECT_EQ(bytes.size(), SilentMp3().size() + 128);
        }
    }
}

TEST_F(TagTest, EncodeOnlyJobWithDefaultSettingsTagsGenreOther) {
    // An empty TrackInfo leaves every text frame empty, and the genre falls back to 12 with no
    // name.
    WriteTags(path_, TrackInfo{});  // defaults: version 2 only
    const std::string bytes = test::ReadFile(path_);
    ASSERT_TRUE(HasV2(bytes));
    EXPECT_FALSE(HasV1(bytes));
    const auto frames = ReadV2(path_);
    ASSERT_TRUE(frames.count("TCON"));
    EXPECT_EQ(frames.at("TCON").text, "(12)");
    for (const auto& [id, frame] : frames)
        if (id != "TCON") {
            EXPECT_EQ(frame.text, "") << id;
        }
}

TEST_F(TagTest, NonAsciiTextIsUnicodeInVersion2AndLatin1InVersion1) {
    TrackInfo info = FullInfo();
    // This title mixes Latin-1 letters with characters outside Latin-1, so version 2 needs UTF-16.
    // Version 1 gets Latin-1 bytes with a ? for each character that has none.
    info.Title = "Café Ölmühle – 東京";
    info.Artist = "Sigur Rós";
    info.Comment = "Ünïcode";
    WriteTags(path_, info, true, true);

    const auto frames = ReadV2(path_);
    EXPECT_TRUE(frames.at("TIT2").unicode);
    EXPECT_EQ(frames.at("TIT2").text, info.Title);
    EXPECT_EQ(frames.at("TPE1").text, info.Artist);
    EXPECT_FALSE(frames.at("TALB").unicode);  // plain ASCII stays 8-bit
    EXPECT_EQ(frames.at("COMM").text, info.Comment);
    EXPECT_FALSE(frames.at("COMM").unicode);  // a Latin-1 comment stays 8-bit: see PlayersRead...

    const std::string bytes = test::ReadFile(path_);
    EXPECT_EQ(V1Field(bytes, 3, 30), "Caf\xE9 \xD6lm\xFChle ? ??");
    EXPECT_EQ(V1Field(bytes, 33, 30), "Sigur R\xF3s");
}

TEST_F(TagTest, TextThatIsNotUtf8IsTakenAsLatin1) {
    TrackInfo info;
    // Bytes that do not form UTF-8 are taken as Latin-1. So E9 comes back as é in version 2 and is
    // written unchanged into version 1.
    info.Title = "Caf\xE9";  // an 8-bit title from an older database
    WriteTags(path_, info, true, true);
    EXPECT_EQ(ReadV2(path_).at("TIT2").text, "Café");
    EXPECT_EQ(V1Field(test::ReadFile(path_), 3, 30), "Caf\xE9");
}

// A second write replaces frames rather than adding them. One TIT2 remains, its encoding follows
// the new text, and TCON follows the new genre, Jazz being 8.
TEST_F(TagTest, RewritingReusesTheFramesOfTheFile) {
    TrackInfo info = FullInfo();
    info.Title = "Ünïcode first";
    WriteTags(path_, info, false, true);
    info.Title = "Plain second";
    info.GenreName = "Jazz";
    WriteTags(path_, info, false, true);
    const auto frames = ReadV2(path_);
    EXPECT_EQ(frames.at("TIT2").count, 1);
    EXPECT_EQ(frames.at("TIT2").text, "Plain second");
    EXPECT_FALSE(frames.at("TIT2").unicode);
    EXPECT_EQ(frames.at("TCON").text, "(8)Jazz");
}

TEST_F(TagTest, MissingFileIsLeftAlone) {
    // The parent folder does not exist, and neither it nor the file may be created.
    const std::string missing = home_.path("nowhere/none.mp3").string();
    WriteTags(missing, FullInfo(), true, true);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// What a player reads: the stock media prober, when the machine has it.
TEST_F(TagTest, PlayersReadTheUnicodeTitle) {
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe not installed";
    TrackInfo info = FullInfo();
    info.Title = "Café Ölmühle – 東京";
    info.Comment = "Ünïcode";
    WriteTags(path_, info, true, true);
    const std::string command =
        "ffprobe -v error -show_entries format_tags=title,artist,genre,comment -of default=nw=1 '" + path_ +
        "' 2>&1";
    // pclose is the deleter, so the pipe closes on every exit path.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe.get())) output += buffer;
    EXPECT_NE(output.find("TAG:title=" + info.Title + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("TAG:artist=The Band\n"), std::string::npos) << output;
    EXPECT_NE(output.find("TAG:genre=Rock\n"), std::string::npos) << output;
    EXPECT_NE(output.find("TAG:comment=Ünïcode\n"), std::string::npos) << output;
    // rror matches both Error and error in stderr, which 2>&1 merges into the output.
    EXPECT_EQ(output.find("rror"), std::string::npos) << output;
}

}  // namespace
}  // namespace velmora
