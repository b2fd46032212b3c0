/*
 * Loads, checks and saves the program's settings through one table of SettingKey entries. Each
 * entry binds an INI section and key to a field of AppSettings through an accessor function.
 * LoadSettings reads every key into the Settings() record, applies range rules, and then makes
 * sure the output and cache folders exist, falling back to folders inside the program folder.
 * Saving normalises the text fields in the record and lists entries in table order, taking window
 * geometry from a WindowPlacement when one is given. It writes the file with mode 0600. Custom
 * colours and the audio-CD autoplay action are kept in the registry layer; the start, exit and
 * settings-change calls switch that action between "" and "Play".
 */
#include "app/settings.h"

#include <cstdio>

#include "platform/desktop_autoplay.h"
#include "platform/files.h"
#include "platform/ini_profile.h"
#include "platform/little_endian.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/text_trim.h"
#include "resources/string_table.h"

namespace velmora {
namespace {

using platform::IniDocument;

// Values are read through a 2,500-byte buffer, as the program always has.
constexpr std::size_t kStringBuffer = 2500;

// Registry paths: the first holds the block of custom colours, the second the audio-CD shell
// action whose default value controls autoplay.
constexpr const char* kColorKey = "SoftWare\\Quenby\\Corvane\\";
constexpr const char* kAutoPlayKey = "AudioCD\\Shell";

// When the document returns no value for the key, def is used.
std::string ReadString(const IniDocument& ini, const char* section, const char* key, const std::string& def) {
    return ini.Get(section, key, kStringBuffer).value_or(def);
}

// Removes blanks at both ends: trailing ones with the platform helper, leading ones by finding the
// first non-blank.
std::string TrimBlanks(std::string s) {
    platform::TrimTrailing(s, platform::IsBlank);
    std::size_t first = 0;
    while (first < s.size() && platform::IsBlank(s[first])) ++first;
    return s.substr(first);
}

std::string TrimTrailingBlanks(std::string s) {
    platform::TrimTrailing(s, platform::IsBlank);
    return s;
}

std::string StripTrailingSlashes(std::string s) {
    platform::TrimTrailing(s, platform::IsSlash);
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

// Accessors of the record's fields for the table: one function per field, so the table
// can hold plain function pointers to scalars and to members of the two arrays alike.
template <auto Member>
auto& Field(AppSettings& s) {
    // Each member gets its own instantiation, so each accessor has its own address and can be
    // stored in SettingKey as a plain function pointer. For example, Field<&S::BitRate> returns
    // the record's BitRate.
    return s.*Member;
}
template <auto Member, std::size_t Index>
auto& Element(AppSettings& s) {
    // Element<&S::ReplaceStr, 3> returns the fourth entry, which the table saves under the key
    // ReplaceStr04.
    return (s.*Member)[Index];
}
template <auto Member>
int Placed(const WindowPlacement& p) {
    return p.*Member;
}
template <std::size_t Index>
int PlacedColumn(const WindowPlacement& p) {
    return p.columnWidths[Index];
}

// A range replaces values below low with ifBelow and values above high with ifAbove. Outside(0,
// 13, 8) turns both -1 and 20 into 8. Below and Above leave one side open with an INT_MAX or
// INT_MIN bound that no int can pass.
constexpr SettingRange Outside(int low, int high, int replacement) { return {low, replacement, high, replacement}; }
constexpr SettingRange Below(int low, int replacement) { return {low, replacement, INT_MAX, INT_MAX}; }
constexpr SettingRange Above(int high, int replacement) { return {INT_MIN, INT_MIN, high, replacement}; }

// Fills only the integer accessor and leaves the colour and text accessors null. LoadKeys and the
// save code switch on type, so they only call the accessor that is set.
SettingKey Number(const char* section, const char* key, int& (*field)(AppSettings&),
                  SettingRange range = kAnyValue, SettingType type = SettingType::Integer) {
    return {section, key, type, field, nullptr, nullptr, nullptr, range, nullptr, SaveForm::AsIs, nullptr};
}
SettingKey Boolean(const char* section, const char* key, int& (*field)(AppSettings&)) {
    return Number(section, key, field, kAnyValue, SettingType::Boolean);
}
SettingKey Color(const char* key, std::uint32_t& (*field)(AppSettings&)) {
    return {"COLOR", key, SettingType::Color, nullptr, field, nullptr, nullptr, kAnyValue, nullptr, SaveForm::AsIs,
            nullptr};
}
SettingKey Text(const char* section, const char* key, std::string& (*field)(AppSettings&),
                SaveForm form = SaveForm::AsIs, const char* emptyBecomes = nullptr,
                const char* programFolderDefault = nullptr) {
    // When programFolderDefault is given, the default becomes a path inside the program folder
    // instead of the record's default. emptyBecomes gives a fallback for an empty stored value.
    return {section, key, SettingType::Text, nullptr, nullptr, field, programFolderDefault, kAnyValue, emptyBecomes,
            form, nullptr};
}
SettingKey Geometry(const char* key, int& (*field)(AppSettings&), int (*placed)(const WindowPlacement&),
                    SettingRange range = kAnyValue) {
    // A geometry key is a Misc integer plus a placement reader, so saving can take the window's
    // current values instead of the record's.
    SettingKey k = Number("Misc", key, field, range);
    k.placed = placed;
    return k;
}

using S = AppSettings;
using P = WindowPlacement;

// Save order; a new file gets its sections in the order they first appear here.
std::vector<SettingKey> BuildTable() {
    // Ranges are applied only when loading. For example, BitRate 20 becomes 8, and StereoMode 3
    // becomes 0 while any lower value is kept. WindowWidth 300 becomes 420 and 900 becomes 600,
    // and BufferSize 0 becomes 26. MP3Encoder, bounded to 0..0 with 0 as the replacement, always
    // ends up 0.
    return {
        Number("MP3", "MP3Encoder", Field<&S::MP3Encoder>, Outside(0, 0, 0)),
        Text("General", "OutputFolder", Field<&S::OutputFolder>, SaveForm::NoTrailingSlash, nullptr, "output"),
        Number("General", "OutputFormat", Field<&S::OutputFormat>, Outside(0, 2, 0)),
        Number("MP3", "BitRate", Field<&S::BitRate>, Outside(0, 13, 8)),
        Boolean("MP3", "EnableID3", Field<&S::EnableID3>),
        Boolean("MP3", "EnableID3V2", Field<&S::EnableID3V2>),
        Boolean("MP3", "EnableVBR", Field<&S::EnableVBR>),
        Number("MP3", "MaxBitRate", Field<&S::MaxBitRate>, Outside(0, 13, 13)),
        Number("MP3", "MPEGQuality", Field<&S::MPEGQuality>, Outside(0, 3, 2)),
        Number("MP3", "VBRQuality", Field<&S::VBRQuality>, Outside(0, 8, 4)),
        Boolean("MP3", "Copyright", Field<&S::Copyright>),
        Boolean("MP3", "Original", Field<&S::Original>),
        Boolean("MP3", "Private", Field<&S::Private>),
        Boolean("MP3", "WriteVBRHeader", Field<&S::WriteVBRHeader>),
        Number("MP3", "StereoMode", Field<&S::StereoMode>, Above(1, 0)),

        Boolean("CDDB", "PROXY", Field<&S::PROXY>),
        Text("CDDB", "PROXYHOST", Field<&S::PROXYHOST>),
        Number("CDDB", "ProxyPort", Field<&S::ProxyPort>),
        Text("CDDB", "PROXYUSERNAME", Field<&S::PROXYUSERNAME>),
        Text("CDDB", "PROXYPASSWORD", Field<&S::PROXYPASSWORD>),
        Number("CDDB", "ServerTimeout", Field<&S::ServerTimeout>, Below(1000, 1000)),
        Number("CDDB", "CacheSize", Field<&S::CacheSize>, Below(65536, 65536)),
        Text("CDDB", "CACHEDIRECTORY", Field<&S::CACHEDIRECTORY>, SaveForm::NoTrailingSlash, "", "CACHE"),
        Text("CDDB", "ServerURL", Field<&S::ServerURL>, SaveForm::AsIs, kDefaultCddbServerUrl),

        Number("CDROM", "CDROMDriver", Field<&S::CDROMDriver>),
        Boolean("CDROM", "DeleteSilence", Field<&S::DeleteSilence>),
        Number("CDROM", "LeadingFrame", Field<&S::LeadingFrame>),
        Number("CDROM", "TrailingFrame", Field<&S::TrailingFrame>),
        Number("CDROM", "RetryTimes", Field<&S::RetryTimes>, Below(1, 5)),
        Boolean("CDROM", "DisableAutoPlay", Field<&S::DisableAutoPlay>),
        Boolean("CDROM", "StopPlayExit", Field<&S::StopPlayExit>),
        // A read request carries the frame count in one byte.
        Number("CDROM", "BufferSize", Field<&S::BufferSize>, {1, 26, 255, 255}),
        Number("CDROM", "DeviceType", Field<&S::DeviceType>, Outside(0, 12, 0)),

        Color("TextColor", Field<&S::TextColor>),
        Color("TextSelColor", Field<&S::TextSelColor>),
        Color("BackgroundColor", Field<&S::BackgroundColor>),
        Color("StatusLineColor", Field<&S::StatusLineColor>),
        Color("TextShadowColor", Field<&S::TextShadowColor>),
        Boolean("COLOR", "BoolShadowColor", Field<&S::BoolShadowColor>),

        Text("Misc", "MP3Player", Field<&S::MP3Player>, SaveForm::NoTrailingBlanks),
        Text("Misc", "MP3PlayerParameters", Field<&S::MP3PlayerParameters>, SaveForm::NoTrailingBlanks),
        Text("Misc", "ReplaceStr01", Element<&S::ReplaceStr, 0>),
        Text("Misc", "ReplaceStr02", Element<&S::ReplaceStr, 1>),
        Text("Misc", "ReplaceStr03", Element<&S::ReplaceStr, 2>),
        Text("Misc", "ReplaceStr04", Element<&S::ReplaceStr, 3>),
        Text("Misc", "ReplaceStr05", Element<&S::ReplaceStr, 4>),
        Text("Misc", "ReplaceStr06", Element<&S::ReplaceStr, 5>),
        Text("Misc", "ReplaceStr07", Element<&S::ReplaceStr, 6>),
        Text("Misc", "ReplaceStr08", Element<&S::ReplaceStr, 7>),
        Text("Misc", "ReplaceStr09", Element<&S::ReplaceStr, 8>),
        Text("Misc", "ReplaceStr10", Element<&S::ReplaceStr, 9>, SaveForm::AsIs, " "),
        Text("Misc", "NamingRule", Field<&S::NamingRule>),
        Geometry("WindowWidth", Field<&S::WindowWidth>, Placed<&P::width>, {420, 420, 800, 600}),
        Geometry("WindowHeight", Field<&S::WindowHeight>, Placed<&P::height>, {352, 352, 600, 380}),
        Geometry("WindowLeft", Field<&S::WindowLeft>, Placed<&P::left>),
        Geometry("WindowTop", Field<&S::WindowTop>, Placed<&P::top>),
        Geometry("ColumnWidth1", Element<&S::ColumnWidth, 0>, PlacedColumn<0>),
        Geometry("ColumnWidth2", Element<&S::ColumnWidth, 1>, PlacedColumn<1>),
        Geometry("ColumnWidth3", Element<&S::ColumnWidth, 2>, PlacedColumn<2>),
        Geometry("ColumnWidth4", Element<&S::ColumnWidth, 3>, PlacedColumn<3>),
        Boolean("Misc", "BoolSkipError", Field<&S::BoolSkipError>),
        Number("Misc", "ThreadPriority", Field<&S::ThreadPriority>),
        Boolean("Misc", "Normalize", Field<&S::Normalize>),
        Number("Misc", "NormalizeRatio", Field<&S::NormalizeRatio>, Outside(1, 100, 95)),
    };
}

std::string DefaultText(const SettingKey& k) {
    // A program-folder default wins. Otherwise the default comes from a freshly built AppSettings,
    // so the record's initialisers are the only source of text defaults.
    if (k.programFolderDefault) return InProgramFolder(k.programFolderDefault);
    AppSettings defaults;
    return k.text(defaults);
}

void ApplyRange(const SettingRange& r, int& value) {
    // At most one replacement happens, and the replacement is not checked again. For example, with
    // WindowHeight's range, 100 becomes 352 and 700 becomes 380.
    if (value < r.low) value = r.ifBelow;
    else if (value > r.high) value = r.ifAbove;
}

// Reads every key of the table from the loaded file: a missing key gives the default,
// then the key's range rule applies.
void LoadKeys(const IniDocument& ini, AppSettings& s) {
    // Defaults for missing keys come from a newly built record, not from the values already in s.
    AppSettings defaults;
    for (const SettingKey& k : SettingsTable()) {
        switch (k.type) {
            case SettingType::Integer:
            case SettingType::Boolean:
                // Booleans are stored and read as ints; their range is kAnyValue.
                k.number(s) = ini.GetInt(k.section, k.key, k.number(defaults));
                ApplyRange(k.range, k.number(s));
                break;
            case SettingType::Color:
                // Colours are read as signed ints and cast to 32 unsigned bits, the reverse of the
                // signed form the save writes.
                k.color(s) = static_cast<std::uint32_t>(
                    ini.GetInt(k.section, k.key, static_cast<int>(k.color(defaults))));
                break;
            case SettingType::Text: {
                std::string& value = k.text(s);
                value = ReadString(ini, k.section, k.key, DefaultText(k));
                // An empty value with emptyBecomes set falls back. Where there is a program-folder
                // default it uses that, so an empty CACHEDIRECTORY becomes the program's CACHE
                // folder. Otherwise it uses the given text: ReplaceStr10 becomes a single space
                // and ServerURL the default server address. OutputFolder has no emptyBecomes, so
                // an empty one stays empty here.
                if (value.empty() && k.emptyBecomes)
                    value = k.programFolderDefault ? DefaultText(k) : std::string(k.emptyBecomes);
                break;
            }
        }
    }
}

std::string SavedText(const SettingKey& k, const std::string& value) {
    switch (k.saveForm) {
        case SaveForm::AsIs: return value;
        case SaveForm::NoTrailingSlash: return StripTrailingSlashes(value);
        case SaveForm::NoTrailingBlanks: return TrimTrailingBlanks(value);
    }
    // Reached only when saveForm holds a value outside the enumeration.
    return value;
}

// The output folder, or the program's own "output" folder when it cannot be made. The
// current folder follows the fallback at once, and the fallback folder is created, so a
// job never starts in a folder known to be missing.
void SettleOutputFolder(AppSettings& s) {
    // The record keeps the user's text, while the current folder gets the normalised form ending
    // in exactly one slash. For example, " /music// " becomes "/music/".
    const std::string wanted = FolderWithSlash(s.OutputFolder);
    if (platform::CreateDirectoryPath(wanted)) {
        CurrentOutputFolder() = wanted;
        return;
    }
    const std::string fallback = InProgramFolder("output");
    if (platform::CreateDirectoryPath(fallback)) {
        // On fallback the record itself changes, so the next save writes the program's output
        // folder. The current folder gets the trailing slash the fallback path lacks.
        s.OutputFolder = fallback;
        CurrentOutputFolder() = fallback + "/";
        return;
    }
    // If neither folder can be created, jobs still aim at the wanted folder and the user is told.
    CurrentOutputFolder() = wanted;
    platform::ShowMessage(res::LoadString(res::kCantOpenOutputFolder));
}

void SettleCacheFolder(AppSettings& s) {
    // Unlike the output folder, the cache folder is stored normalised in the record itself; its
    // fallback is stored without a trailing slash.
    s.CACHEDIRECTORY = FolderWithSlash(s.CACHEDIRECTORY);
    if (platform::CreateDirectoryPath(s.CACHEDIRECTORY)) return;
    const std::string fallback = InProgramFolder("CACHE");
    if (platform::CreateDirectoryPath(fallback)) {
        s.CACHEDIRECTORY = fallback;
        return;
    }
    platform::ShowMessage(res::LoadString(res::kCantOpenCacheFolder));
}

void SetAutoPlayAction(const char* action) {
    using platform::RegistryRoot;
    // Nothing is created here; without the key, both the action and the desktop setting are left
    // alone.
    if (!platform::RegistryKeyExists(RegistryRoot::ClassesRoot, kAutoPlayKey)) return;
    platform::RegistrySetString(RegistryRoot::ClassesRoot, kAutoPlayKey, "", action);
    // The desktop's autoplay follows the action: only "Play" turns it on.
    platform::SetDesktopAudioCdAutoplay(std::string(action) == "Play");
}

}  // namespace

AppSettings& Settings() {
    // Function-local statics give the process one settings record and one current folder, each
    // built on first use.
    static AppSettings settings;
    return settings;
}

std::string& CurrentOutputFolder() {
    static std::string folder;
    return folder;
}

// The file sits directly in the program folder, joined without adding a separator.
std::string SettingsPath() { return platform::ProgramFolder() + "Settings.ini"; }

void LoadSettings() {
    AppSettings& s = Settings();
    const IniDocument ini = IniDocument::Load(SettingsPath());
    // Keys are read before the folders are settled, because settling uses the loaded OutputFolder
    // and CACHEDIRECTORY.
    LoadKeys(ini, s);
    SettleOutputFolder(s);
    SettleCacheFolder(s);
}

const std::vector<SettingKey>& SettingsTable() {
    // Built once, on the first call. Every entry's accessors point to per-member functions, so the
    // table stays valid for the whole run.
    static const std::vector<SettingKey> table = BuildTable();
    return table;
}

std::vector<SettingEntry> SettingsInSaveOrder(const WindowPlacement* placement) {
    AppSettings& s = Settings();
    std::vector<SettingEntry> out;
    out.reserve(SettingsTable().size());
    for (const SettingKey& k : SettingsTable()) {
        switch (k.type) {
            case SettingType::Integer:
            case SettingType::Boolean: {
                // With a placement, geometry keys take the window's current values. Other
                // integers, and all of them when there is no placement, come from the record.
                const int value = (placement && k.placed) ? k.placed(*placement) : k.number(s);
                out.push_back({k.section, k.key, std::to_string(value), true});
                break;
            }
            case SettingType::Color:
                // The decimal value of the colour's 32 bits, signed as the file has it.
                out.push_back({k.section, k.key, std::to_string(static_cast<std::int32_t>(k.color(s))), true});
                break;
            // Text entries go out in their saved form and are marked false; the other kinds are
            // marked true.
            case SettingType::Text: out.push_back({k.section, k.key, SavedText(k, k.text(s)), false}); break;
        }
    }
    return out;
}

bool SaveSettings(const WindowPlacement* placement) {
    AppSettings& s = Settings();
    // The save trims the two folders and the two player texts in the record too.
    for (const SettingKey& k : SettingsTable())
        if (k.type == SettingType::Text) k.text(s) = SavedText(k, k.text(s));

    const std::string path = SettingsPath();
    auto ini = IniDocument::LoadForUpdate(path);
    // If the file cannot be opened for update, nothing is written, but the text fields in the
    // record have already been normalised.
    if (!ini) return false;
    for (const SettingEntry& e : SettingsInSaveOrder(placement)) ini->Set(e.section, e.key, e.value);
    // Keys are set one at a time in table order, and the file is stored with mode 0600 and
    // forceMode set.
    return ini->Store(path, 0600, /*forceMode=*/true);
}

void LoadCustomColors(std::array<std::uint32_t, 16>& colors) {
    using platform::RegistryRoot;
    // Up to 48 bytes hold 12 little-endian colours. A shorter value fills only the whole colours
    // it contains: 20 bytes set colours 0 to 4. Entries 12 to 15 are never touched.
    const auto bytes = platform::RegistryGetBinary(RegistryRoot::CurrentUser, kColorKey, "CustomColor", 48);
    if (!bytes) return;
    for (std::size_t k = 0; k < 12 && 4 * k + 4 <= bytes->size(); ++k)
        colors[k] = platform::GetLE32(bytes->data() + 4 * k);
}

void SaveCustomColors(const std::array<std::uint32_t, 16>& colors) {
    using platform::RegistryRoot;
    // The key is created if it is missing; if that fails, the colours are not saved.
    if (!platform::RegistryKeyExists(RegistryRoot::CurrentUser, kColorKey) &&
        !platform::RegistryCreateKey(RegistryRoot::CurrentUser, kColorKey))
        return;
    std::vector<std::uint8_t> bytes(48);
    // Only the first 12 of the 16 colours are stored, matching what LoadCustomColors reads back.
    for (std::size_t k = 0; k < 12; ++k) platform::PutLE32(bytes.data() + 4 * k, colors[k]);
    platform::RegistrySetBinary(RegistryRoot::CurrentUser, kColorKey, "CustomColor", bytes);
}

void DisableAutoPlayAtStart() {
    using platform::RegistryRoot;
    // A desktop has an audio-CD action from the first day; the store starts with that
    // default ("Play") so the switch below and the restore at exit have a key to act on.
    if (!platform::RegistryKeyExists(RegistryRoot::ClassesRoot, kAutoPlayKey)) {
        // A newly created key gets "Play" as its value.
        if (!platform::RegistryCreateKey(RegistryRoot::ClassesRoot, kAutoPlayKey)) return;
        platform::RegistrySetString(RegistryRoot::ClassesRoot, kAutoPlayKey, "", "Play");
    }
    const auto current = platform::RegistryGetString(RegistryRoot::ClassesRoot, kAutoPlayKey, "");
    // Autoplay is switched off only when the action can be read and the setting asks for it;
    // otherwise the action stays as it is.
    if (current && Settings().DisableAutoPlay) SetAutoPlayAction("");
}

// Exit always sets "Play" when the key exists, whatever the action was before the program started.
void RestoreAutoPlayAtExit() { SetAutoPlayAction("Play"); }

// Applies a changed setting at once: "" turns autoplay off and "Play" turns it on.
void ApplyAutoPlaySetting() { SetAutoPlayAction(Settings().DisableAutoPlay ? "" : "Play"); }

}  // namespace velmora
