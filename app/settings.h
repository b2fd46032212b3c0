#pragma once
// The process-wide settings record, loaded from Settings.ini in the program folder once
// at start and written back once at exit. Every field bears the name of its key.
#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// The public CDDB server, the ServerURL setting's default.
inline constexpr const char kDefaultCddbServerUrl[] = "http://gnudb.gnudb.org:80/~cddb/cddb.cgi";

struct AppSettings {
    // [MP3]
    int MP3Encoder = 0;
    int BitRate = 8;
    int EnableID3 = 0;
    int EnableID3V2 = 1;
    int EnableVBR = 0;
    int MaxBitRate = 13;
    int MPEGQuality = 2;
    int VBRQuality = 4;
    int Copyright = 1;
    int Original = 1;
    int Private = 1;
    int WriteVBRHeader = 1;
    int StereoMode = 0;
    // [General]
    std::string OutputFolder;  // default: ProgramFolder + "output"
    int OutputFormat = 0;
    // [CDDB]
    int PROXY = 0;
    std::string PROXYHOST;
    int ProxyPort = 80;
    std::string PROXYUSERNAME;
    std::string PROXYPASSWORD;
    int ServerTimeout = 120000;
    int CacheSize = 102400;
    std::string CACHEDIRECTORY;  // default: ProgramFolder + "CACHE"
    std::string ServerURL = kDefaultCddbServerUrl;  // cddb.cgi of the server; empty becomes the default
    // [CDROM]
    int CDROMDriver = 0;
    int DeleteSilence = 0;
    int LeadingFrame = 0;
    int TrailingFrame = 0;
    int RetryTimes = 5;
    int DisableAutoPlay = 1;
    int StopPlayExit = 1;
    int BufferSize = 26;
    int DeviceType = 0;
    // [COLOR] colours: red in the lowest byte, then green, then blue
    std::uint32_t TextColor = 65280;
    std::uint32_t TextSelColor = 65535;
    std::uint32_t BackgroundColor = 0;
    std::uint32_t StatusLineColor = 11847880;
    std::uint32_t TextShadowColor = 1315860;
    int BoolShadowColor = 1;
    // [Misc]
    std::string MP3Player;
    std::string MP3PlayerParameters;
    // ReplaceStr01 .. ReplaceStr10 for * : ? " | / \ < > and the blank
    std::array<std::string, 10> ReplaceStr{"#", "&", "#", "=", "#", "#", "#", "(", ")", " "};
    std::string NamingRule = "<number>-<title>";
    int WindowWidth = 580;
    int WindowHeight = 380;
    int WindowLeft = 200;
    int WindowTop = 100;
    std::array<int, 4> ColumnWidth{60, 280, 80, 80};
    int BoolSkipError = 0;
    int ThreadPriority = 2;
    int Normalize = 0;
    int NormalizeRatio = 95;
};

// The one record of the process.
AppSettings& Settings();
// The folder the next job writes into; ends in '/' after the load.
std::string& CurrentOutputFolder();

// The window geometry and column widths written by the save are taken from whoever owns
// them (the main window); without an owner, the record's own values are written.
struct WindowPlacement {
    int left = 0, top = 0, width = 0, height = 0;
    std::array<int, 4> columnWidths{};
};

// The one table of settings keys, in save order. Load, save and the command line's listing
// walk it; the options pages read and write the record's fields themselves.
enum class SettingType { Integer, Boolean, Color, Text };
// How the save writes a value; the same form is kept in the record after the save.
enum class SaveForm { AsIs, NoTrailingSlash, NoTrailingBlanks };
// A number outside low..high is replaced by ifBelow or ifAbove.
struct SettingRange {
    int low, ifBelow, high, ifAbove;
};
inline constexpr SettingRange kAnyValue{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
struct SettingKey {
    const char* section;
    const char* key;
    SettingType type;
    // The field of the record, by type: Integer and Boolean, Color, Text.
    int& (*number)(AppSettings&);
    std::uint32_t& (*color)(AppSettings&);
    std::string& (*text)(AppSettings&);
    // The default is the field of a default-constructed record, except for folders that
    // live in the program folder: ProgramFolder() + this name.
    const char* programFolderDefault;
    SettingRange range;
    // A text read as empty becomes this (the default folder when programFolderDefault).
    const char* emptyBecomes;
    SaveForm saveForm;
    // Window geometry and column widths: the save takes them from the main window.
    int (*placed)(const WindowPlacement&);
};
const std::vector<SettingKey>& SettingsTable();

// Reads Settings.ini into Settings() and derives CurrentOutputFolder(), showing the
// output and cache folder messages when both a folder and its fallback fail.
void LoadSettings();
// Writes every key back in the save order; the placement comes from the main window when
// given. Settings.ini is created with mode 0600 (it holds the proxy password). False
// when the file could not be written (the window says nothing; the command line does).
bool SaveSettings(const WindowPlacement* placement = nullptr);
// Every key with the text the save writes, in the save order; `number` marks integer,
// boolean and colour values.
struct SettingEntry {
    const char* section;
    const char* key;
    std::string value;
    bool number;
};
std::vector<SettingEntry> SettingsInSaveOrder(const WindowPlacement* placement = nullptr);
// Path of Settings.ini.
std::string SettingsPath();

// Custom colours of the colour chooser: the first twelve of sixteen are kept.
void LoadCustomColors(std::array<std::uint32_t, 16>& colors);
void SaveCustomColors(const std::array<std::uint32_t, 16>& colors);

// The audio-CD autoplay action: switched off at start when DisableAutoPlay is on,
// restored to "Play" at exit, and set after the options are confirmed.
void DisableAutoPlayAtStart();
void RestoreAutoPlayAtExit();
void ApplyAutoPlaySetting();

}  // namespace velmora
