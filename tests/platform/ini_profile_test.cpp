#include "platform/ini_profile.h"

#include <gtest/gtest.h>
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
    EXPECT_EQ(doc.Serialize(), "; keep me\n[A]\nOne=uno\nThree=3\n\n[B]\ntwo=2\n\n[C]\nFour= four \n");
    EXPECT_EQ(doc.Get("c", "four"), "four");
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

}  // namespace
}  // namespace velmora::platform
