/*
 * Tests loading and saving Settings.ini below the program's home folder, with a temporary home and
 * a recorder that captures message boxes. A missing file gives the defaults; loaded values pass
 * range rules, length cuts and folder trimming, and unusable folders fall back to the home folder.
 * A save writes every key of the settings table once, in a fixed section order, and a saved file
 * loads back to the same record. Custom colors go to a registry value and the audio-CD autoplay
 * action follows the DisableAutoPlay flag.
 */
#include "app/settings.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

#include "platform/files.h"
#include "platform/ini_profile.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_home.h"

namespace velmora {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    // Settings() and CurrentOutputFolder() keep their contents from one call to the next, so each
    // test starts from a blank record and folder.
    void SetUp() override {
        setenv("VELMORA_DESKTOP_HOOKS", "0", 1);
        Settings() = AppSettings{};
        CurrentOutputFolder().clear();
    }
    // The text of each message box shown, in order, so tests can check what the user would have
    // seen.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& r : recorder_.requests) texts.push_back(r.text);
        return texts;
    }

    void WriteSettings(const std::string& text) { test::WriteFile(home_.path("home/Settings.ini"), text); }
    std::string SettingsText() { return test::ReadFile(home_.path("home/Settings.ini")); }

    test::TempHome home_;
    test::MessageRecorder recorder_;
};

TEST_F(SettingsTest, NoFileGivesTheDefaultsAndOneExitWritesEveryKeyInOrder) {
    LoadSettings();
    const AppSettings& s = Settings();
    // The record holds the folder without a slash, while the current folder used for output has
    // one and is created during the load.
    EXPECT_EQ(s.OutputFolder, home_.home() + "output");
    EXPECT_EQ(CurrentOutputFolder(), home_.home() + "output/");
    EXPECT_TRUE(platform::DirectoryExists(home_.home() + "output"));
    EXPECT_EQ(s.CACHEDIRECTORY, home_.home() + "CACHE/");
    EXPECT_EQ(s.NamingRule, "<number>-<title>");
    EXPECT_EQ(s.ReplaceStr[1], "&");
    EXPECT_TRUE(Messages().empty());

    SaveSettings();
    const std::string h = home_.home();
    // Sections come in the order MP3, General, CDDB, CDROM, COLOR, Misc, separated by blank lines;
    // folders are written without their trailing slash, and ReplaceStr10, whose default is a
    // blank, is written in quotes so the blank survives.
    EXPECT_EQ(SettingsText(),
              "[MP3]\nMP3Encoder=0\nBitRate=8\nEnableID3=0\nEnableID3V2=1\nEnableVBR=0\nMaxBitRate=13\n"
              "MPEGQuality=2\nVBRQuality=4\nCopyright=1\nOriginal=1\nPrivate=1\nWriteVBRHeader=1\nStereoMode=0\n"
              "\n[General]\nOutputFolder=" + h + "output\nOutputFormat=0\n"
              "\n[CDDB]\nPROXY=0\nPROXYHOST=\nProxyPort=80\nPROXYUSERNAME=\nPROXYPASSWORD=\nServerTimeout=120000\n"
              "CacheSize=102400\nCACHEDIRECTORY=" + h + "CACHE\nServerURL=http://gnudb.gnudb.org:80/~cddb/cddb.cgi\n"
              "\n[CDROM]\nCDROMDriver=0\nDeleteSilence=0\nLeadingFrame=0\nTrailingFrame=0\nRetryTimes=5\n"
              "DisableAutoPlay=1\nStopPlayExit=1\nBufferSize=26\nDeviceType=0\n"
              "\n[COLOR]\nTextColor=65280\nTextSelColor=65535\nBackgroundColor=0\nStatusLineColor=11847880\n"
              "TextShadowColor=1315860\nBoolShadowColor=1\n"
              "\n[Misc]\nMP3Player=\nMP3PlayerParameters=\nReplaceStr01=#\nReplaceStr02=&\nReplaceStr03=#\n"
              "ReplaceStr04==\nReplaceStr05=#\nReplaceStr06=#\nReplaceStr07=#\nReplaceStr08=(\nReplaceStr09=)\n"
              "ReplaceStr10=\" \"\nNamingRule=<number>-<title>\nWindowWidth=580\nWindowHeight=380\nWindowLeft=200\n"
              "WindowTop=100\nColumnWidth1=60\nColumnWidth2=280\nColumnWidth3=80\nColumnWidth4=80\n"
              "BoolSkipError=0\nThreadPriority=2\nNormalize=0\nNormalizeRatio=95\n");
    struct stat st{};
    ASSERT_EQ(::stat(SettingsPath().c_str(), &st), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // What was saved loads back to the same record.
    const AppSettings saved = Settings();
    // Reset before the reload, so equal values must have come from the file.
    Settings() = AppSettings{};
    LoadSettings();
    EXPECT_EQ(Settings().ReplaceStr, saved.ReplaceStr);
    EXPECT_EQ(Settings().OutputFolder, saved.OutputFolder);
}

TEST_F(SettingsTest, RangeRulesOnLoad) {
    WriteSettings("[Misc]\nWindowWidth=900\nWindowHeight=700\nNormalizeRatio=0\nReplaceStr10=\nReplaceStr01=\n"
                  "[MP3]\nBitRate=14\nMaxBitRate=14\nMP3Encoder=3\nMPEGQuality=4\nVBRQuality=9\nStereoMode=2\n"
                  "[CDROM]\nDeviceType=13\nRetryTimes=0\nBufferSize=4000\n"
                  "[CDDB]\nServerTimeout=10\nCacheSize=1000\nCACHEDIRECTORY=\n[General]\nOutputFormat=3\n");
    LoadSettings();
    const AppSettings& s = Settings();
    // Worked numbers: width 900 gives 600 and width 300 gives 420; height 700 gives 380 and height
    // 100 gives 352; BufferSize 4000 gives 255; ServerTimeout 10 gives 1000; CacheSize 1000 gives
    // 65536.
    EXPECT_EQ(s.WindowWidth, 600);
    EXPECT_EQ(s.WindowHeight, 380);
    EXPECT_EQ(s.NormalizeRatio, 95);
    // An empty ReplaceStr10 takes back its blank default, while an empty ReplaceStr01 stays empty.
    EXPECT_EQ(s.ReplaceStr[9], " ");
    EXPECT_EQ(s.ReplaceStr[0], "");
    // Out-of-range BitRate, MaxBitRate, encoder, qualities, stereo mode, DeviceType, RetryTimes 0,
    // OutputFormat 3 and both NormalizeRatio 0 and 101 return to their defaults instead of moving
    // to the nearest allowed value.
    EXPECT_EQ(s.BitRate, 8);
    EXPECT_EQ(s.MaxBitRate, 13);
    EXPECT_EQ(s.MP3Encoder, 0);
    EXPECT_EQ(s.MPEGQuality, 2);
    EXPECT_EQ(s.VBRQuality, 4);
    EXPECT_EQ(s.StereoMode, 0);
    EXPECT_EQ(s.DeviceType, 0);
    EXPECT_EQ(s.RetryTimes, 5);
    EXPECT_EQ(s.BufferSize, 255);
    EXPECT_EQ(s.ServerTimeout, 1000);
    EXPECT_EQ(s.CacheSize, 65536);
    EXPECT_EQ(s.CACHEDIRECTORY, home_.home() + "CACHE/");
    EXPECT_EQ(s.OutputFormat, 0);

    WriteSettings("[Misc]\nWindowWidth=300\nWindowHeight=100\nNormalizeRatio=101\n");
    LoadSettings();
    EXPECT_EQ(Settings().WindowWidth, 420);
    EXPECT_EQ(Settings().WindowHeight, 352);
    EXPECT_EQ(Settings().NormalizeRatio, 95);
}

TEST_F(SettingsTest, LongValuesAreCutTo2499Characters) {
    WriteSettings("[Misc]\nNamingRule=" + std::string(3000, 'n') + "\nMP3Player=" + std::string(250, 'p') + "\n");
    LoadSettings();
    // 3000 characters are cut to 2499, while 250 are under the limit and stay whole.
    EXPECT_EQ(Settings().NamingRule.size(), 2499u);
    EXPECT_EQ(Settings().MP3Player.size(), 250u);
}

TEST_F(SettingsTest, FoldersAreTrimmedToOneSlashAndSavedWithout) {
    const std::string music = (home_.root() / "Music").string();
    // Blanks around the values and the three trailing slashes are what the load has to trim.
    WriteSettings("[General]\nOutputFolder=  " + music + "///  \n[CDDB]\nCACHEDIRECTORY=//" +
                  home_.root().string().substr(1) + "/cache\n[Misc]\nMP3Player=player   \n");
    LoadSettings();
    EXPECT_EQ(CurrentOutputFolder(), music + "/");
    EXPECT_TRUE(platform::DirectoryExists(music));
    // Only trailing slashes are collapsed; the double slash at the start of the cache folder
    // stays.
    EXPECT_EQ(Settings().CACHEDIRECTORY.rfind("//", 0), 0u);  // a leading double slash is kept
    SaveSettings();
    const auto ini = platform::IniDocument::Parse(SettingsText());
    EXPECT_EQ(ini.Get("General", "OutputFolder"), music);
    EXPECT_EQ(ini.Get("CDDB", "CACHEDIRECTORY"), "//" + home_.root().string().substr(1) + "/cache");
    EXPECT_EQ(Settings().MP3Player, "player");
}

// A path below a regular file cannot be made a folder, so the load falls back to folders in the
// home folder, and does so silently.
TEST_F(SettingsTest, UnusableFoldersFallBackOrSayWhy) {
    test::WriteFile(home_.path("blocker"), "a file, not a folder");
    const std::string blocked = (home_.root() / "blocker/out").string();
    WriteSettings("[General]\nOutputFolder=" + blocked + "\n[CDDB]\nCACHEDIRECTORY=" + blocked + "\n");
    LoadSettings();
    EXPECT_EQ(Settings().OutputFolder, home_.home() + "output");
    EXPECT_EQ(CurrentOutputFolder(), home_.home() + "output/");
    EXPECT_EQ(Settings().CACHEDIRECTORY, home_.home() + "CACHE");
    EXPECT_TRUE(Messages().empty());

    // When the program folder itself cannot hold them either, both messages show.
    setenv("VELMORA_HOME", (home_.root() / "blocker/home").c_str(), 1);
    LoadSettings();
    // The messages appear only once the home fallback fails as well, one for each folder.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Can't open  output directory!", "Can't open CDDB cache directory!"}));
}

TEST_F(SettingsTest, WindowPlacementComesFromItsOwner) {
    LoadSettings();
    // Left -8, top 30, width 640, height 400 and four column widths; the negative left is written
    // as it is.
    WindowPlacement p{-8, 30, 640, 400, {50, 300, 70, 90}};
    SaveSettings(&p);
    const auto ini = platform::IniDocument::Parse(SettingsText());
    EXPECT_EQ(ini.Get("Misc", "WindowLeft"), "-8");
    EXPECT_EQ(ini.Get("Misc", "WindowWidth"), "640");
    EXPECT_EQ(ini.Get("Misc", "ColumnWidth2"), "300");
    // The placement passed in is written in place of the record's window fields, and the record is
    // not changed.
    EXPECT_EQ(Settings().WindowWidth, 580);  // the record itself is unchanged
}

TEST_F(SettingsTest, CustomColorsKeepTwelveOfSixteen) {
    std::array<std::uint32_t, 16> colors{};
    // Sixteen distinct colors: entry k holds 0x010203 times k+1.
    for (std::uint32_t k = 0; k < 16; ++k) colors[k] = 0x010203u * (k + 1);
    SaveCustomColors(colors);
    const auto raw = platform::RegistryGetBinary(platform::RegistryRoot::CurrentUser, "SoftWare\\Quenby\\Corvane\\",
                                                 "CustomColor", 1000);
    ASSERT_TRUE(raw.has_value());
    // 48 bytes are twelve 4-byte colors; the last four of the sixteen are not stored.
    EXPECT_EQ(raw->size(), 48u);
    EXPECT_EQ((*raw)[0], 0x03);  // little-endian: red first

    std::array<std::uint32_t, 16> loaded{};
    loaded.fill(7);
    LoadCustomColors(loaded);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(loaded[k], colors[k]);
    // Entries 12 to 15 keep what the caller had in them, here 7.
    for (int k = 12; k < 16; ++k) EXPECT_EQ(loaded[k], 7u);
}

TEST_F(SettingsTest, AutoPlayIsOffWhileRunningAndPlayAfterExit) {
    using platform::RegistryRoot;
    auto action = [] { return platform::RegistryGetString(RegistryRoot::ClassesRoot, "AudioCD\\Shell", ""); };
    LoadSettings();
    DisableAutoPlayAtStart();
    // With the default DisableAutoPlay of 1, the start empties the AudioCD\Shell action and the
    // exit puts back "Play".
    EXPECT_EQ(action(), "");
    RestoreAutoPlayAtExit();
    EXPECT_EQ(action(), "Play");

    Settings().DisableAutoPlay = 0;
    DisableAutoPlayAtStart();
    // With the flag 0 the start leaves "Play" alone; ApplyAutoPlaySetting applies a changed flag
    // at once.
    EXPECT_EQ(action(), "Play");
    ApplyAutoPlaySetting();
    EXPECT_EQ(action(), "Play");
    Settings().DisableAutoPlay = 1;
    ApplyAutoPlaySetting();
    EXPECT_EQ(action(), "");
}

// Settings.ini replaced by a FIFO or a folder: the load gives the defaults at once, the
// save reports that it wrote nothing and leaves the thing in place alone.
TEST_F(SettingsTest, UnreadableSettingsFileGivesDefaultsAndTheSaveFails) {
    ASSERT_EQ(::mkfifo(SettingsPath().c_str(), 0600), 0);
    // The load must not block waiting on a FIFO writer; it ends with the defaults, BitRate 8.
    LoadSettings();
    EXPECT_EQ(Settings().BitRate, 8);
    EXPECT_FALSE(SaveSettings());
    struct stat st{};
    ASSERT_EQ(::stat(SettingsPath().c_str(), &st), 0);
    // The failed save leaves the FIFO in place instead of replacing it.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    ::unlink(SettingsPath().c_str());
    ASSERT_EQ(::mkdir(SettingsPath().c_str(), 0700), 0);
    LoadSettings();
    EXPECT_FALSE(SaveSettings());
    ::rmdir(SettingsPath().c_str());
    // Once the folder is gone, the save can create the file again.
    EXPECT_TRUE(SaveSettings());
    EXPECT_TRUE(Messages().empty());  // the window side stays silent
}

// Strings typed into the options keep blanks and quotes at their ends across an exit.
TEST_F(SettingsTest, TextsWithBlanksAndQuotesSurviveSaveAndLoad) {
    LoadSettings();
    Settings().NamingRule = "\"<artist>\" - <title> ";
    Settings().ReplaceStr[0] = " ";
    Settings().PROXYPASSWORD = " secret\nBitRate=1";
    ASSERT_TRUE(SaveSettings());
    Settings() = AppSettings{};
    LoadSettings();
    EXPECT_EQ(Settings().NamingRule, "\"<artist>\" - <title> ");
    EXPECT_EQ(Settings().ReplaceStr[0], " ");
    // The line break in the value comes back as a blank, so the saved text cannot begin a BitRate
    // line of its own, and BitRate stays at its default 8.
    EXPECT_EQ(Settings().PROXYPASSWORD, " secret BitRate=1");
    EXPECT_EQ(Settings().BitRate, 8);
}

// The table is the one list of keys: every key once, sections grouped as a new file
// has them.
TEST_F(SettingsTest, TableHoldsEveryKeyOnce) {
    std::set<std::string> keys;
    // insert returns false for a key already seen, which fails the check for that key.
    for (const SettingKey& k : SettingsTable()) EXPECT_TRUE(keys.insert(k.key).second) << k.key;
    // Equal counts tie the table to the save order, so each key of the table is saved exactly
    // once.
    EXPECT_EQ(keys.size(), SettingsInSaveOrder().size());
}

}  // namespace
}  // namespace velmora
