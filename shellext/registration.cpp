#include "shellext/registration.h"

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <sys/stat.h>

#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/file_handle.h"
#include "platform/message_box.h"
#include "platform/process_start.h"
#include "platform/registry.h"

namespace velmora::shell {
namespace {

using platform::RegistryRoot;
constexpr RegistryRoot kClasses = RegistryRoot::ClassesRoot;

constexpr const char* kClassId = CORVANE_CLSID_CONTEXT_MENU;
constexpr const char* kTypeLibId = "{B17213E3-499E-11D4-9FC1-5254ABDF26FA}";
constexpr const char* kInterfaceId = "{B17213F2-499E-11D4-9FC1-5254ABDF26FA}";
constexpr const char* kClassName = "CorvaneContextMenu Class";
constexpr const char* kProgId = "CorvaneExt.CorvaneContextMenu.1";
constexpr const char* kIndependentProgId = "CorvaneExt.CorvaneContextMenu";
const std::string kClassKey = std::string("CLSID\\") + kClassId;
const std::string kTypeLibKey = std::string("TypeLib\\") + kTypeLibId;
const std::string kInterfaceKey = std::string("Interface\\") + kInterfaceId;

// The file types whose menus get the entry, in registration order.
constexpr const char* kFileTypes[] = {".cda", ".mp3", ".wav"};
constexpr const char* kMenuHandlers = "\\shellex\\ContextMenuHandlers\\CorvaneExt";
constexpr const char* kDropHandler = "Directory\\shellex\\DragDropHandlers\\CorvaneExt";

struct KeyValue {
    std::string key;
    std::string name;  // "" = the default value; empty value text = a key only
    std::string value;
};

bool WriteValue(const KeyValue& kv) {
    if (!platform::RegistryCreateKey(kClasses, kv.key)) return false;
    return kv.value.empty() && kv.name.empty() ? true : platform::RegistrySetString(kClasses, kv.key, kv.name, kv.value);
}

// The class's own keys: what removing the class takes away again, whole.
std::vector<KeyValue> ClassKeys(const std::string& modulePath) {
    std::string moduleFolder = modulePath.substr(0, modulePath.rfind('/') + 1);
    return {
        {kProgId, "", kClassName},
        {std::string(kProgId) + "\\CLSID", "", kClassId},
        {kIndependentProgId, "", kClassName},
        {std::string(kIndependentProgId) + "\\CLSID", "", kClassId},
        {std::string(kIndependentProgId) + "\\CurVer", "", kProgId},
        {kClassKey, "", kClassName},
        {kClassKey + "\\ProgID", "", kProgId},
        {kClassKey + "\\VersionIndependentProgID", "", kIndependentProgId},
        {kClassKey + "\\Programmable", "", ""},
        {kClassKey + "\\InprocServer32", "", modulePath},
        {kClassKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {kClassKey + "\\TypeLib", "", kTypeLibId},
        // The type library: its name, where it lives, and its one interface.
        {kTypeLibKey + "\\1.0", "", "CorvaneExt 1.0 Type Library"},
        {kTypeLibKey + "\\1.0\\FLAGS", "", "0"},
        {kTypeLibKey + "\\1.0\\0\\linux", "", modulePath},
        {kTypeLibKey + "\\1.0\\HELPDIR", "", moduleFolder},
        {kInterfaceKey, "", "ICorvaneContextMenu Interface"},
        {kInterfaceKey + "\\TypeLib", "", kTypeLibId},
        {kInterfaceKey + "\\TypeLib", "Version", "1.0"},
    };
}

// Keys removed whole on unregistration; "CLSID" itself always stays.
const std::vector<std::string> kRemovedKeys = {kProgId, kIndependentProgId, kClassKey, kTypeLibKey, kInterfaceKey};

bool DeleteIfPresent(const std::string& key) {
    // "Not found" is no failure: unregistering twice finds nothing the second time.
    return platform::RegistryDeleteKey(kClasses, key) || !platform::RegistryKeyExists(kClasses, key);
}

// ---- the file managers' actions ----

struct ActionFile {
    const char* path;      // below $XDG_DATA_HOME
    const char* mimeType;  // "" for the Files script, which offers itself for any file
    const char* label;
    const char* comment;   // how a comment line starts and ends in the file's format
    const char* commentEnd;
};
constexpr ActionFile kActions[] = {
    {"nautilus/scripts/Velmora", "", "", "# ", ""},
    {"kio/servicemenus/velmora-extract.desktop", "application/x-cda", "Extract with Velmora", "# ", ""},
    {"kio/servicemenus/velmora-encode.desktop", "audio/x-wav;audio/wav", "Encode with Velmora", "# ", ""},
    {"kio/servicemenus/velmora-decode.desktop", "audio/mpeg", "Decode with Velmora", "# ", ""},
    // The desktops know no type for track files; without one the extract action never shows.
    {"mime/packages/velmora-cda.xml", "application/x-cda", "", "<!-- ", " -->"},
};
constexpr const char* kMimeFolder = "mime";

// The line that marks a file as written by this registration: only such files are
// replaced or removed, never a file of the user's that happens to have the name.
// No double hyphen: the mark is also an XML comment.
constexpr const char* kOwnMark = "Velmora file-manager action, written when corvane-shell registers";

bool IsTypeDefinition(const ActionFile& action) { return std::string_view(action.path).ends_with(".xml"); }

std::string MarkLine(const ActionFile& action) {
    return std::string(action.comment) + kOwnMark + action.commentEnd;
}

// A path in single quotes for a POSIX shell.
std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A path as one argument of a desktop entry's Exec key.
std::string ExecQuoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += "\\\\";
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

std::string ActionText(const ActionFile& action, const std::string& hostPath) {
    const std::string mark = MarkLine(action) + "\n";
    if (IsTypeDefinition(action))
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + mark +
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"" + action.mimeType + "\">\n"
               "    <comment>CD audio track</comment>\n"
               "    <glob pattern=\"*.cda\"/>\n"
               "  </mime-type>\n"
               "</mime-info>\n";
    if (!*action.mimeType)
        return "#!/bin/sh\n" + mark + "# Hands the selected files to Velmora.\nexec " + ShellQuoted(hostPath) +
               " -- \"$@\"\n";
    return mark + "[Desktop Entry]\nType=Service\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\n" +
           "MimeType=" + action.mimeType + ";\nActions=velmora;\n\n[Desktop Action velmora]\nName=" + action.label +
           "\nIcon=media-optical-audio\nExec=" + ExecQuoted(hostPath) + " -- %F\n";
}

enum class Slot { Free, Ours, Foreign };

// What stands at an action's path: nothing, a file of ours (it carries the mark line), or
// anything else: the user's own file, a link (never followed or replaced), a folder.
Slot SlotOf(const std::string& path, const ActionFile& action) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Slot::Free : Slot::Foreign;
    if (!S_ISREG(st.st_mode)) return Slot::Foreign;
    File file;
    std::string text;
    if (!file.OpenRegularForReading(path) || !file.ReadToEnd(text, 1 << 20)) return Slot::Foreign;
    const std::string mark = MarkLine(action);
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        if (std::string_view(text).substr(pos, end - pos) == mark) return Slot::Ours;
        pos = end + 1;
    }
    return Slot::Foreign;
}

void Say(const std::string& text) { std::fprintf(stderr, "Velmora: %s\n", text.c_str()); }

// Makes the desktop read the type definitions again; without the tool the definition is
// in place but takes effect only when the desktop next rebuilds its database.
void RefreshMimeDatabase() {
    const std::string folder = platform::DataFolder() + kMimeFolder;
    if (!platform::RunProgram("update-mime-database", {folder}).ok)
        Say("could not run update-mime-database " + folder + "; the .cda file type shows after the next update");
}

}  // namespace

std::vector<std::string> FileManagerActionPaths() {
    std::vector<std::string> paths;
    for (const ActionFile& a : kActions)
        if (!IsTypeDefinition(a)) paths.push_back(platform::DataFolder() + a.path);
    return paths;
}

std::string CdaTypeDefinitionPath() {
    for (const ActionFile& a : kActions)
        if (IsTypeDefinition(a)) return platform::DataFolder() + a.path;
    return {};
}

bool InstallFileManagerActions(const std::string& hostPath) {
    bool all = true;
    for (const ActionFile& a : kActions) {
        const std::string path = platform::DataFolder() + a.path;
        if (SlotOf(path, a) == Slot::Foreign) {
            Say(path + " exists and is not Velmora's (no line \"" + MarkLine(a) + "\"); left as it is");
            all = false;
            continue;
        }
        platform::ReplaceOptions options;
        // Both file managers run only actions their user may execute.
        options.newFileMode = IsTypeDefinition(a) ? 0644 : 0755;
        options.forceMode = true;
        int error = 0;
        if (!platform::CreateDirectoryPath(path.substr(0, path.rfind('/') + 1)) ||
            !platform::ReplaceFileAtomically(path, ActionText(a, hostPath), options, &error)) {
            Say("cannot write " + path + (error ? ": " + platform::SystemErrorText(error) : std::string()));
            all = false;
        }
    }
    RefreshMimeDatabase();
    return all;
}

void RemoveFileManagerActions() {
    for (const ActionFile& a : kActions) {
        const std::string path = platform::DataFolder() + a.path;
        switch (SlotOf(path, a)) {
            case Slot::Ours:
                if (std::remove(path.c_str()) != 0) Say("cannot remove " + path);
                break;
            case Slot::Foreign: Say(path + " is not Velmora's; left as it is"); break;
            case Slot::Free: break;
        }
    }
    RefreshMimeDatabase();
}

CorvaneResult RegisterServer(const std::string& modulePath, const std::string& hostPath) {
    bool registered = true;
    for (const KeyValue& kv : ClassKeys(modulePath)) registered = WriteValue(kv) && registered;
    CorvaneResult status = registered ? CORVANE_S_OK : CORVANE_E_FAIL;

    // Actions that could not be put in place fail the registration: nothing would show.
    const bool actions = hostPath.empty() || InstallFileManagerActions(hostPath);
    const auto result = [&] { return actions ? status : CORVANE_E_FAIL; };

    for (const char* type : kFileTypes) {
        // A type the system does not know ends the registration quietly.
        const auto progId = platform::RegistryGetString(kClasses, type, "");
        if (!progId) return result();
        if (!CORVANE_SUCCEEDED(status)) continue;
        const KeyValue handlers[] = {{*progId + kMenuHandlers, "", kClassId}, {kDropHandler, "", kClassId}};
        WriteValue(handlers[0]);
        status = WriteValue(handlers[1]) ? CORVANE_S_OK : CORVANE_E_FAIL;
    }
    return result();
}

CorvaneResult UnregisterServer() {
    bool removed = true;
    for (const std::string& key : kRemovedKeys) removed = DeleteIfPresent(key) && removed;
    CorvaneResult status = removed ? CORVANE_S_OK : CORVANE_E_FAIL;

    RemoveFileManagerActions();

    for (const char* type : kFileTypes) {
        if (!platform::RegistryKeyExists(kClasses, type)) {
            platform::ShowMessage("RegOpenKeyEx registry error!", platform::MessageButtons::Ok,
                                  platform::MessageIcon::None, "Test");
            return status;
        }
        const auto progId = platform::RegistryGetString(kClasses, type, "");
        if (!progId) {
            platform::ShowMessage("RegQueryValueEx registry error!", platform::MessageButtons::Ok,
                                  platform::MessageIcon::None, "Test");
            return status;
        }
        if (!CORVANE_SUCCEEDED(status)) continue;
        if (!DeleteIfPresent(*progId + kMenuHandlers) || !DeleteIfPresent(kDropHandler)) return CORVANE_E_FAIL;
    }
    return status;
}

}  // namespace velmora::shell
