#include "platform/ini_profile.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <sys/stat.h>

#include "tests/support/temp_home.h"

namespace velmora::platform {
namespace {

// A file as Windows programs and people leave them: CRLF, odd case, blanks around '=',
// quotes, comments, a repeated section and key, a value with UTF-8 bytes.
constexpr const char* kWindowsFile =
    "; written by hand\r\n"
    "[Misc]\r\n"
    "  NamingRule =  <artist>\\<title>  \r\n"
    "MP3Player=\"C:\\Program Files\\player.exe\"\r\n"
    "Quoted=' spaced '\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "Title=Caf\xc3\xa9\r\n"
    "\r\n"
    "[ mp3 ]\r\n"
    "BitRate=17abc\r\n"
    "Neg=-5\r\n"
    "Word=abc\r\n"
    "Huge=99999999999999\r\n"
    "[misc]\r\n"
    "NamingRule=second section never wins\r\n";

TEST(IniProfile, ReadsWindowsWrittenFilesAsWindowsDoes) {
    const IniDocument doc = IniDocument::Parse(kWindowsFile);
    struct Case { const char* section; const char* key; std::optional<std::string> want; };
    const Case cases[] = {
        {"MISC", "namingrule", "<artist>\\<title>"},
        {"Misc", "MP3Player", "C:\\Program Files\\player.exe"},
        {"Misc", "Quoted", " spaced "},
        {"Misc", "Half", "\"open"},
        {"Misc", "Empty", ""},
        {"Misc", "NoEquals", std::nullopt},
        {"Misc", "Title", "Caf\xc3\xa9"},
        {"MP3", "BitRate", "17abc"},
        {"MP3", "Missing", std::nullopt},
        {"Nowhere", "BitRate", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(doc.Get(c.section, c.key), c.want) << c.section << "/" << c.key;

    EXPECT_EQ(doc.GetInt("mp3", "BitRate", 8), 17);
    EXPECT_EQ(doc.GetInt("mp3", "Neg", 8), 0);
    EXPECT_EQ(doc.GetInt("mp3", "Word", 8), 0);
    EXPECT_EQ(doc.GetInt("mp3", "Huge", 8), 2147483647);
    EXPECT_EQ(doc.GetInt("mp3", "Missing", 8), 8);
    EXPECT_EQ(doc.GetInt("Misc", "Empty", 8), 0);
}

TEST(IniProfile, ValuesAreCutToTheReadersBuffer) {
    const std::string long300(300, 'x');
    const IniDocument doc = IniDocument::Parse("[s]\nk=" + long300 + "\n");
    EXPECT_EQ(doc.Get("s", "k", 254)->size(), 253u);
    EXPECT_EQ(doc.Get("s", "k", 255)->size(), 254u);
    EXPECT_EQ(doc.Get("s", "k", 2500)->size(), 300u);
}

TEST(IniProfile, WritesInPlaceAppendAtSectionEndAndNewSectionsLast) {
    IniDocument doc = IniDocument::Parse("; keep me\n[A]\nOne=1\n\n[B]\ntwo=2\n");
    doc.Set("a", "ONE", "uno");       // replaced where it stands, key spelling kept
    doc.Set("A", "Three", "3");       // appended after the last key of A, before the blank line
    doc.Set("C", "Four", " four ");   // a new section at the end
    EXPECT_EQ(doc.Serialize(), "; keep me\n[A]\nOne=uno\nThree=3\n\n[B]\ntwo=2\n\n[C]\nFour=\" four \"\n");
    EXPECT_EQ(doc.Get("c", "four"), " four ");
}

TEST(IniProfile, KeepsCrlfLineEndingsOfTheFile) {
    IniDocument doc = IniDocument::Parse("[A]\r\nx=1\r\n");
    doc.Set("A", "y", "2");
    EXPECT_EQ(doc.Serialize(), "[A]\r\nx=1\r\ny=2\r\n");
}

TEST(IniProfile, ProfileCallsCreateReadAndRewriteTheFile) {
    test::TempHome home;
    const std::string path = home.path("p.ini").string();
    EXPECT_EQ(GetProfileString(path, "S", "k", " dflt ", 2500), "dflt");
    ASSERT_TRUE(WriteProfileString(path, "S", "k", "v"));
    ASSERT_TRUE(WriteProfileString(path, "S", "k2", "w"));
    EXPECT_EQ(test::ReadFile(path), "[S]\nk=v\nk2=w\n");
    EXPECT_EQ(GetProfileString(path, "s", "K2", "", 2500), "w");
    EXPECT_EQ(GetProfileInt(path, "S", "missing", 42), 42);
}

TEST(IniProfile, SecretFilesAreForcedTo0600) {
    test::TempHome home;
    const std::string secret = home.path("secret.ini").string();
    test::WriteFile(secret, "[S]\nk=1\n");
    ::chmod(secret.c_str(), 0644);
    IniDocument::Parse("[S]\nk=2\n").Store(secret, 0600, true);
    struct stat st{};
    ASSERT_EQ(::stat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(IniProfile, ReadOnlyFilesAreLeftAlone) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
    test::TempHome home;
    const std::string locked = home.path("locked.ini").string();
    test::WriteFile(locked, "[S]\nk=1\n");
    ::chmod(locked.c_str(), 0444);
    EXPECT_FALSE(WriteProfileString(locked, "S", "k", "2"));
    EXPECT_EQ(test::ReadFile(locked), "[S]\nk=1\n");
}

TEST(IniProfile, LeadingDecimal) {
    const std::pair<const char*, int> cases[] = {{"17abc", 17}, {"abc", 0}, {"", 0}, {" 5", 0}, {"007", 7}, {"-3", 0}};
    for (const auto& [text, want] : cases) EXPECT_EQ(LeadingDecimal(text), want) << text;
}

TEST(IniProfile, ArbitraryBytesNeverBreakTheParser) {
    std::string text;
    unsigned seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        text.clear();
        const int length = static_cast<int>(seed % 200);
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            const char alphabet[] = "[]=;\"' \r\n\tab\0\xff";
            text += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
        }
        IniDocument doc = IniDocument::Parse(text);
        doc.Set("a", "b", "c");
        EXPECT_EQ(IniDocument::Parse(doc.Serialize()).Get("a", "b"), "c");
    }
}

// Values the profile read rules would change are written so they come back as they
// were; line breaks, which would start other keys, become blanks.
TEST(IniProfile, WrittenValuesReadBackUnchanged) {
    struct Case { const char* value; const char* readBack; };
    const Case cases[] = {
        {"\"Heroes\"", "\"Heroes\""},
        {"'single'", "'single'"},
        {"  leading", "  leading"},
        {"trailing\t", "trailing\t"},
        {" ", " "},
        {"\"", "\""},
        {"plain \"inner\" text", "plain \"inner\" text"},
        {"", ""},
        {"Intro\n02=Overwritten", "Intro 02=Overwritten"},
        {"a\r\nb\r", "a  b "},
    };
    for (const Case& c : cases) {
        IniDocument doc = IniDocument::Parse("[TRACKS]\n01=old\n02=Second\n");
        doc.Set("TRACKS", "01", c.value);
        const IniDocument back = IniDocument::Parse(doc.Serialize());
        EXPECT_EQ(back.Get("TRACKS", "01"), c.readBack) << c.value;
        EXPECT_EQ(back.Get("TRACKS", "02"), "Second") << c.value;  // no other key changes
    }
    // Plain values are written as they are, so other programs read the file as before.
    IniDocument doc;
    doc.Set("S", "k", "Caf\xc3\xa9 = ok");
    EXPECT_EQ(doc.Serialize(), "[S]\nk=Caf\xc3\xa9 = ok\n");
}

TEST(IniProfile, CutsNeverSplitAUtf8Character) {
    const std::string euro = "\xe2\x82\xac";   // three bytes
    const std::string clef = "\xf0\x9d\x84\x9e";  // four bytes
    struct Case { std::string value; std::size_t buffer; std::string want; };
    const Case cases[] = {
        {"Caf\xc3\xa9", 5, "Caf"},             // cut after the lead byte
        {"Caf\xc3\xa9", 6, "Caf\xc3\xa9"},     // fits exactly
        {"ab" + euro, 4, "ab"},                // cut after the lead byte
        {"ab" + euro, 5, "ab"},                // cut inside, after two of three bytes
        {"a" + clef, 5, "a"},                  // cut after three of four bytes
        {"a" + clef + "b", 6, "a" + clef},     // cut on the boundary
        {"caf\xe9x", 5, "caf\xe9"},            // 8-bit text that is not UTF-8 is cut as bytes
    };
    for (const Case& c : cases) {
        const IniDocument doc = IniDocument::Parse("[s]\nk=" + c.value + "\n");
        EXPECT_EQ(doc.Get("s", "k", c.buffer), c.want) << c.value << " / " << c.buffer;
    }
    EXPECT_EQ(GetProfileString("/nonexistent/x.ini", "s", "k", "ab" + euro, 5), "ab");
}

// A FIFO in place of an INI file reads as a missing file without hanging, and no write
// replaces it: the FIFO stays what it is.
TEST(IniProfile, FifoInPlaceOfTheFileReadsAsMissingAndIsNotWritten) {
    test::TempHome home;
    const std::string pipe = home.path("pipe.ini").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    IniDocument::LoadResult result;
    EXPECT_FALSE(IniDocument::Load(pipe, &result).HasSection("S"));
    EXPECT_EQ(result, IniDocument::LoadResult::Unreadable);
    EXPECT_EQ(GetProfileString(pipe, "S", "k", "default", 2500), "default");
    EXPECT_EQ(GetProfileInt(pipe, "S", "k", 7), 7);
    EXPECT_FALSE(WriteProfileString(pipe, "S", "k", "v"));
    struct stat st{};
    ASSERT_EQ(::stat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    IniDocument::Load(home.path("missing.ini").string(), &result);
    EXPECT_EQ(result, IniDocument::LoadResult::Missing);
}

// Many lookups in a large document cost one pass over each section they touch, not one
// pass over the file per key.
TEST(IniProfile, LookupsInALargeFileDoNotRescanIt) {
    std::string text = "[Filler]\n";
    while (text.size() < 10'000'000) text += "Key" + std::to_string(text.size()) + "=some value of the filler\n";
    text += "[Wanted]\n";
    for (int k = 0; k < 1000; ++k) text += "k" + std::to_string(k) + "=" + std::to_string(k) + "\n";
    text += "[Filler2]\n" + text.substr(9, 1'000'000);
    IniDocument doc = IniDocument::Parse(text);
    const IniWork before = IniWorkDone();
    for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < 1000; ++k) {
            ASSERT_EQ(doc.GetInt("WANTED", "K" + std::to_string(k), -1), k);
            ASSERT_FALSE(doc.Get("Filler", "absent" + std::to_string(k)).has_value());
            doc.Set("Filler2", "new" + std::to_string(k), "v");
        }
    }
    const IniWork after = IniWorkDone();
    const std::uint64_t lines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    EXPECT_LE(after.linesIndexed - before.linesIndexed, lines);
    EXPECT_EQ(doc.Get("filler2", "NEW999"), "v");
}

}  // namespace
}  // namespace velmora::platform
