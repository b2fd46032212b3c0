#include "app/settings.h"

#include <cstdio>

#include "platform/desktop_autoplay.h"
#include "platform/files.h"
#include "platform/ini_profile.h"
#include "platform/little_endian.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "resources/string_table.h"

namespace velmora {
namespace {

using platform::IniDocument;

// Values are read through a 2,500-byte buffer, as the program always has.
constexpr std::size_t kStringBuffer = 2500;

constexpr const char* kReplaceKeys[10] = {"ReplaceStr01", "ReplaceStr02", "ReplaceStr03", "ReplaceStr04",
                                          "ReplaceStr05", "ReplaceStr06", "ReplaceStr07", "ReplaceStr08",
                                          "ReplaceStr09", "ReplaceStr10"};
constexpr const char* kColumnKeys[4] = {"ColumnWidth1", "ColumnWidth2", "ColumnWidth3", "ColumnWidth4"};

constexpr const char* kColorKey = "SoftWare\\Quenby\\Corvane\\";
constexpr const char* kAutoPlayKey = "AudioCD\\Shell";

std::string ReadString(const IniDocument& ini, const char* section, const char* key, const std::string& def) {
    return ini.Get(section, key, kStringBuffer).value_or(def);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string TrimBlanks(std::string s) {
    while (!s.empty() && IsBlank(s.back())) s.pop_back();
    std::size_t first = 0;
    while (first < s.size() && IsBlank(s[first])) ++first;
    return s.substr(first);
}

std::string TrimTrailingBlanks(std::string s) {
    while (!s.empty() && IsBlank(s.back())) s.pop_back();
    return s;
}

std::string StripTrailingSlashes(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

// Trimmed, without trailing separators, then exactly one appended.
std::string FolderWithSlash(const std::string& folder) { return StripTrailingSlashes(TrimBlanks(folder)) + "/"; }

// ProgramFolder() + name. (Built by appending: g++ 12 warns falsely about
// `temporary + literal` under -O2.)
std::string InProgramFolder(const char* name) {
    std::string path = platform::ProgramFolder();
    path.append(name);
    return path;
}

void Clamp(int& value, int low, int high, int replacement) {
    if (value < low || value > high) value = replacement;
}

void LoadKeys(const IniDocument& ini, AppSettings& s) {
    auto i = [&](const char* section, const char* key, int def) { return ini.GetInt(section, key, def); };
    auto color = [&](const char* key, std::uint32_t def) {
        return static_cast<std::uint32_t>(ini.GetInt("COLOR", key, static_cast<int>(def)));
    };
    const AppSettings d;

    s.MP3Encoder = i("MP3", "MP3Encoder", d.MP3Encoder);
    s.OutputFolder = ReadString(ini, "General", "OutputFolder", InProgramFolder("output"));
    s.OutputFormat = i("General", "OutputFormat", d.OutputFormat);
    s.BitRate = i("MP3", "BitRate", d.BitRate);
    s.EnableID3 = i("MP3", "EnableID3", d.EnableID3);
    s.EnableID3V2 = i("MP3", "EnableID3V2", d.EnableID3V2);
    s.Copyright = i("MP3", "Copyright", d.Copyright);
    s.Original = i("MP3", "Original", d.Original);
    s.Private = i("MP3", "Private", d.Private);
    s.EnableVBR = i("MP3", "EnableVBR", d.EnableVBR);
    s.MaxBitRate = i("MP3", "MaxBitRate", d.MaxBitRate);
    s.MPEGQuality = i("MP3", "MPEGQuality", d.MPEGQuality);
    s.VBRQuality = i("MP3", "VBRQuality", d.VBRQuality);
    s.WriteVBRHeader = i("MP3", "WriteVBRHeader", d.WriteVBRHeader);
    s.StereoMode = i("MP3", "StereoMode", d.StereoMode);

    s.PROXY = i("CDDB", "PROXY", d.PROXY);
    s.PROXYHOST = ReadString(ini, "CDDB", "PROXYHOST", "");
    s.ProxyPort = i("CDDB", "ProxyPort", d.ProxyPort);
    s.PROXYUSERNAME = ReadString(ini, "CDDB", "PROXYUSERNAME", "");
    s.PROXYPASSWORD = ReadString(ini, "CDDB", "PROXYPASSWORD", "");
    s.ServerTimeout = i("CDDB", "ServerTimeout", d.ServerTimeout);
    s.CacheSize = i("CDDB", "CacheSize", d.CacheSize);
    s.CACHEDIRECTORY = ReadString(ini, "CDDB", "CACHEDIRECTORY", InProgramFolder("CACHE"));

    s.CDROMDriver = i("CDROM", "CDROMDriver", d.CDROMDriver);
    s.DeleteSilence = i("CDROM", "DeleteSilence", d.DeleteSilence);
    s.LeadingFrame = i("CDROM", "LeadingFrame", d.LeadingFrame);
    s.TrailingFrame = i("CDROM", "TrailingFrame", d.TrailingFrame);
    s.RetryTimes = i("CDROM", "RetryTimes", d.RetryTimes);
    s.DisableAutoPlay = i("CDROM", "DisableAutoPlay", d.DisableAutoPlay);
    s.StopPlayExit = i("CDROM", "StopPlayExit", d.StopPlayExit);
    s.BufferSize = i("CDROM", "BufferSize", d.BufferSize);
    s.DeviceType = i("CDROM", "DeviceType", d.DeviceType);

    s.TextColor = color("TextColor", d.TextColor);
    s.TextSelColor = color("TextSelColor", d.TextSelColor);
    s.BackgroundColor = color("BackgroundColor", d.BackgroundColor);
    s.StatusLineColor = color("StatusLineColor", d.StatusLineColor);
    s.TextShadowColor = color("TextShadowColor", d.TextShadowColor);
    s.BoolShadowColor = i("COLOR", "BoolShadowColor", d.BoolShadowColor);

    s.MP3Player = ReadString(ini, "Misc", "MP3Player", "");
    s.MP3PlayerParameters = ReadString(ini, "Misc", "MP3PlayerParameters", "");
    for (int k = 0; k < 10; ++k) s.ReplaceStr[k] = ReadString(ini, "Misc", kReplaceKeys[k], d.ReplaceStr[k]);
    s.NamingRule = ReadString(ini, "Misc", "NamingRule", d.NamingRule);
    s.WindowWidth = i("Misc", "WindowWidth", d.WindowWidth);
    s.WindowHeight = i("Misc", "WindowHeight", d.WindowHeight);
    s.WindowLeft = i("Misc", "WindowLeft", d.WindowLeft);
    s.WindowTop = i("Misc", "WindowTop", d.WindowTop);
    for (int k = 0; k < 4; ++k) s.ColumnWidth[k] = i("Misc", kColumnKeys[k], d.ColumnWidth[k]);
    s.BoolSkipError = i("Misc", "BoolSkipError", d.BoolSkipError);
    s.ThreadPriority = i("Misc", "ThreadPriority", d.ThreadPriority);
    s.Normalize = i("Misc", "Normalize", d.Normalize);
    s.NormalizeRatio = i("Misc", "NormalizeRatio", d.NormalizeRatio);
}

void ApplyRanges(AppSettings& s) {
    const AppSettings d;
    if (s.MP3Encoder != 0) s.MP3Encoder = 0;
    Clamp(s.OutputFormat, 0, 2, d.OutputFormat);
    Clamp(s.BitRate, 0, 13, d.BitRate);
    Clamp(s.MaxBitRate, 0, 13, d.MaxBitRate);
    Clamp(s.MPEGQuality, 0, 3, d.MPEGQuality);
    Clamp(s.VBRQuality, 0, 8, d.VBRQuality);
    if (s.StereoMode > 1) s.StereoMode = d.StereoMode;
    if (s.ServerTimeout < 1000) s.ServerTimeout = 1000;
    if (s.CacheSize < 65536) s.CacheSize = 65536;
    if (s.CACHEDIRECTORY.empty()) s.CACHEDIRECTORY = InProgramFolder("CACHE");
    if (s.RetryTimes < 1) s.RetryTimes = d.RetryTimes;
    if (s.BufferSize < 1) s.BufferSize = d.BufferSize;
    // A read request carries the frame count in one byte.
    if (s.BufferSize > 255) s.BufferSize = 255;
    Clamp(s.DeviceType, 0, 12, d.DeviceType);
    if (s.ReplaceStr[9].empty()) s.ReplaceStr[9].assign(1, ' ');
    if (s.WindowWidth < 420) s.WindowWidth = 420;
    else if (s.WindowWidth > 800) s.WindowWidth = 600;
    if (s.WindowHeight < 352) s.WindowHeight = 352;
    else if (s.WindowHeight > 600) s.WindowHeight = 380;
    Clamp(s.NormalizeRatio, 1, 100, d.NormalizeRatio);
}

// The output folder, or the program's own "output" folder when it cannot be made. The
// current folder follows the fallback at once, and the fallback folder is created, so a
// job never starts in a folder known to be missing.
void SettleOutputFolder(AppSettings& s) {
    const std::string wanted = FolderWithSlash(s.OutputFolder);
    if (platform::CreateDirectoryPath(wanted)) {
        CurrentOutputFolder() = wanted;
        return;
    }
    const std::string fallback = InProgramFolder("output");
    if (platform::CreateDirectoryPath(fallback)) {
        s.OutputFolder = fallback;
        CurrentOutputFolder() = fallback + "/";
        return;
    }
    CurrentOutputFolder() = wanted;
    platform::ShowMessage(res::LoadString(57706));
}

void SettleCacheFolder(AppSettings& s) {
    s.CACHEDIRECTORY = FolderWithSlash(s.CACHEDIRECTORY);
    if (platform::CreateDirectoryPath(s.CACHEDIRECTORY)) return;
    const std::string fallback = InProgramFolder("CACHE");
    if (platform::CreateDirectoryPath(fallback)) {
        s.CACHEDIRECTORY = fallback;
        return;
    }
    platform::ShowMessage(res::LoadString(57707));
}

std::string Decimal(long long v) { return std::to_string(v); }
std::string Decimal(std::uint32_t color) { return std::to_string(static_cast<std::int32_t>(color)); }

void SetAutoPlayAction(const char* action) {
    using platform::RegistryRoot;
    if (!platform::RegistryKeyExists(RegistryRoot::ClassesRoot, kAutoPlayKey)) return;
    platform::RegistrySetString(RegistryRoot::ClassesRoot, kAutoPlayKey, "", action);
    platform::SetDesktopAudioCdAutoplay(std::string(action) == "Play");
}

}  // namespace

AppSettings& Settings() {
    static AppSettings settings;
    return settings;
}

std::string& CurrentOutputFolder() {
    static std::string folder;
    return folder;
}

std::string SettingsPath() { return platform::ProgramFolder() + "Settings.ini"; }

void LoadSettings() {
    AppSettings& s = Settings();
    const IniDocument ini = IniDocument::Load(SettingsPath());
    LoadKeys(ini, s);
    ApplyRanges(s);
    SettleOutputFolder(s);
    SettleCacheFolder(s);
}

std::vector<SettingEntry> SettingsInSaveOrder(const WindowPlacement* placement) {
    const AppSettings& s = Settings();
    std::vector<SettingEntry> out;
    auto put = [&](const char* section, const char* key, const std::string& value) {
        out.push_back({section, key, value, false});
    };
    auto num = [&](const char* section, const char* key, long long value) {
        out.push_back({section, key, Decimal(value), true});
    };
    auto color = [&](const char* key, std::uint32_t value) { out.push_back({"COLOR", key, Decimal(value), true}); };

    num("MP3", "MP3Encoder", s.MP3Encoder);
    put("General", "OutputFolder", StripTrailingSlashes(s.OutputFolder));
    num("General", "OutputFormat", s.OutputFormat);
    num("MP3", "BitRate", s.BitRate);
    num("MP3", "EnableID3", s.EnableID3);
    num("MP3", "EnableID3V2", s.EnableID3V2);
    num("MP3", "EnableVBR", s.EnableVBR);
    num("MP3", "MaxBitRate", s.MaxBitRate);
    num("MP3", "MPEGQuality", s.MPEGQuality);
    num("MP3", "VBRQuality", s.VBRQuality);
    num("MP3", "Copyright", s.Copyright);
    num("MP3", "Original", s.Original);
    num("MP3", "Private", s.Private);
    num("MP3", "WriteVBRHeader", s.WriteVBRHeader);
    num("MP3", "StereoMode", s.StereoMode);

    num("CDDB", "PROXY", s.PROXY);
    put("CDDB", "PROXYHOST", s.PROXYHOST);
    num("CDDB", "ProxyPort", s.ProxyPort);
    put("CDDB", "PROXYUSERNAME", s.PROXYUSERNAME);
    put("CDDB", "PROXYPASSWORD", s.PROXYPASSWORD);
    num("CDDB", "ServerTimeout", s.ServerTimeout);
    num("CDDB", "CacheSize", s.CacheSize);
    put("CDDB", "CACHEDIRECTORY", StripTrailingSlashes(s.CACHEDIRECTORY));

    num("CDROM", "CDROMDriver", s.CDROMDriver);
    num("CDROM", "DeleteSilence", s.DeleteSilence);
    num("CDROM", "LeadingFrame", s.LeadingFrame);
    num("CDROM", "TrailingFrame", s.TrailingFrame);
    num("CDROM", "RetryTimes", s.RetryTimes);
    num("CDROM", "DisableAutoPlay", s.DisableAutoPlay);
    num("CDROM", "StopPlayExit", s.StopPlayExit);
    num("CDROM", "BufferSize", s.BufferSize);
    num("CDROM", "DeviceType", s.DeviceType);

    color("TextColor", s.TextColor);
    color("TextSelColor", s.TextSelColor);
    color("BackgroundColor", s.BackgroundColor);
    color("StatusLineColor", s.StatusLineColor);
    color("TextShadowColor", s.TextShadowColor);
    num("COLOR", "BoolShadowColor", s.BoolShadowColor);

    put("Misc", "MP3Player", TrimTrailingBlanks(s.MP3Player));
    put("Misc", "MP3PlayerParameters", TrimTrailingBlanks(s.MP3PlayerParameters));
    for (int k = 0; k < 10; ++k) put("Misc", kReplaceKeys[k], s.ReplaceStr[k]);
    put("Misc", "NamingRule", s.NamingRule);
    const WindowPlacement own{s.WindowLeft, s.WindowTop, s.WindowWidth, s.WindowHeight, s.ColumnWidth};
    const WindowPlacement& p = placement ? *placement : own;
    num("Misc", "WindowWidth", p.width);
    num("Misc", "WindowHeight", p.height);
    num("Misc", "WindowLeft", p.left);
    num("Misc", "WindowTop", p.top);
    for (int k = 0; k < 4; ++k) num("Misc", kColumnKeys[k], p.columnWidths[k]);
    num("Misc", "BoolSkipError", s.BoolSkipError);
    num("Misc", "ThreadPriority", s.ThreadPriority);
    num("Misc", "Normalize", s.Normalize);
    num("Misc", "NormalizeRatio", s.NormalizeRatio);
    return out;
}

void SaveSettings(const WindowPlacement* placement) {
    AppSettings& s = Settings();
    // The save trims the two folders and the two player texts in the record too.
    s.OutputFolder = StripTrailingSlashes(s.OutputFolder);
    s.CACHEDIRECTORY = StripTrailingSlashes(s.CACHEDIRECTORY);
    s.MP3Player = TrimTrailingBlanks(s.MP3Player);
    s.MP3PlayerParameters = TrimTrailingBlanks(s.MP3PlayerParameters);

    const std::string path = SettingsPath();
    IniDocument ini = IniDocument::Load(path);
    for (const SettingEntry& e : SettingsInSaveOrder(placement)) ini.Set(e.section, e.key, e.value);
    // A settings file that cannot be written is left as it is, without a message.
    ini.Store(path, 0600, /*forceMode=*/true);
}

void LoadCustomColors(std::array<std::uint32_t, 16>& colors) {
    using platform::RegistryRoot;
    const auto bytes = platform::RegistryGetBinary(RegistryRoot::CurrentUser, kColorKey, "CustomColor", 48);
    if (!bytes) return;
    for (std::size_t k = 0; k < 12 && 4 * k + 4 <= bytes->size(); ++k)
        colors[k] = platform::GetLE32(bytes->data() + 4 * k);
}

void SaveCustomColors(const std::array<std::uint32_t, 16>& colors) {
    using platform::RegistryRoot;
    if (!platform::RegistryKeyExists(RegistryRoot::CurrentUser, kColorKey) &&
        !platform::RegistryCreateKey(RegistryRoot::CurrentUser, kColorKey))
        return;
    std::vector<std::uint8_t> bytes(48);
    for (std::size_t k = 0; k < 12; ++k) platform::PutLE32(bytes.data() + 4 * k, colors[k]);
    platform::RegistrySetBinary(RegistryRoot::CurrentUser, kColorKey, "CustomColor", bytes);
}

void DisableAutoPlayAtStart() {
    using platform::RegistryRoot;
    // A desktop has an audio-CD action from the first day; the store starts with that
    // default ("Play") so the switch below and the restore at exit have a key to act on.
    if (!platform::RegistryKeyExists(RegistryRoot::ClassesRoot, kAutoPlayKey)) {
        if (!platform::RegistryCreateKey(RegistryRoot::ClassesRoot, kAutoPlayKey)) return;
        platform::RegistrySetString(RegistryRoot::ClassesRoot, kAutoPlayKey, "", "Play");
    }
    const auto current = platform::RegistryGetString(RegistryRoot::ClassesRoot, kAutoPlayKey, "");
    if (current && Settings().DisableAutoPlay) SetAutoPlayAction("");
}

void RestoreAutoPlayAtExit() { SetAutoPlayAction("Play"); }

void ApplyAutoPlaySetting() { SetAutoPlayAction(Settings().DisableAutoPlay ? "" : "Play"); }

}  // namespace velmora
