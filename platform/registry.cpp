#include "platform/registry.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/file_handle.h"
#include "platform/files.h"

namespace velmora::platform {
namespace {

// ---------------------------------------------------------------------------------------
// The store file. Each root is one text file:
//
//   # velmora registry 1
//   key SoftWare\Quenby\Corvane
//   bin CustomColor 00ff0000ffff0000...
//   key AudioCD\Shell
//   str @ Play
//
// A "key" line opens a key (full path as first written); "str" and "bin" lines below it
// hold its values (name, then the text or the bytes in hex). Names, paths and texts are
// percent-encoded so a line always splits on blanks: bytes up to the blank, DEL, '%'
// and '@' become %XX; an empty token is written as "@" (the unnamed value).
// ---------------------------------------------------------------------------------------

constexpr std::string_view kHeader = "# velmora registry 1";
// A store file larger than this is not ours; it reads as empty.
constexpr std::size_t kMaxStoreFileSize = 16 * 1024 * 1024;

enum class ValueType { String, Binary };

struct Value {
    std::string name;  // as written; matched without case
    ValueType type = ValueType::String;
    std::string bytes;
};

struct Key {
    std::string path;  // as first created, components joined by '\'
    std::vector<Value> values;
};

// Keys by their folded path; sub-keys of "a\b" are the entries starting with "a\b\".
using KeyMap = std::map<std::string, Key>;

struct Store {
    KeyMap keys;
    bool corrupt = false;  // the file existed but could not be read as a store
};

char FoldChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Fold(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), FoldChar);
    return out;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return FoldChar(x) == FoldChar(y); });
}

// "\a\\b\" and "a\b" name the same key: empty components are dropped.
std::string NormalizeKeyPath(std::string_view key) {
    std::string out;
    std::size_t pos = 0;
    while (pos <= key.size()) {
        std::size_t end = key.find('\\', pos);
        if (end == std::string_view::npos) end = key.size();
        if (end > pos) {
            if (!out.empty()) out += '\\';
            out.append(key.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return out;
}

bool NeedsEscape(unsigned char c) { return c <= 0x20 || c == 0x7f || c == '%' || c == '@'; }

std::string Encode(std::string_view text) {
    if (text.empty()) return "@";
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (NeedsEscape(c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> Decode(std::string_view token) {
    if (token == "@") return std::string();
    std::string out;
    out.reserve(token.size());
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (token[i] != '%') {
            out += token[i];
            continue;
        }
        if (i + 2 >= token.size()) return std::nullopt;
        int hi = HexDigit(token[i + 1]);
        int lo = HexDigit(token[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::string ToHex(std::string_view bytes) {
    if (bytes.empty()) return "@";
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

std::optional<std::string> FromHex(std::string_view token) {
    if (token == "@") return std::string();
    if (token.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(token.size() / 2);
    for (std::size_t i = 0; i < token.size(); i += 2) {
        int hi = HexDigit(token[i]);
        int lo = HexDigit(token[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

std::vector<std::string_view> SplitBlanks(std::string_view line) {
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && line[pos] == ' ') ++pos;
        if (pos >= line.size()) break;
        std::size_t end = line.find(' ', pos);
        if (end == std::string_view::npos) end = line.size();
        parts.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return parts;
}

// Adds the key and every missing parent; returns the key.
Key& AddKey(KeyMap& keys, const std::string& path) {
    std::size_t pos = 0;
    while ((pos = path.find('\\', pos)) != std::string::npos) {
        std::string parent = path.substr(0, pos);
        keys.try_emplace(Fold(parent), Key{parent, {}});
        ++pos;
    }
    return keys.try_emplace(Fold(path), Key{path, {}}).first->second;
}

// Parses a store file. Lines that make no sense are skipped; a file without the header
// is not a store at all and reads as empty.
Store ParseStore(std::string_view text) {
    Store store;
    std::size_t pos = 0;
    bool first = true;
    Key* current = nullptr;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            first = false;
            if (line != kHeader) {
                store.keys.clear();
                store.corrupt = true;
                return store;
            }
            continue;
        }
        auto parts = SplitBlanks(line);
        if (parts.empty() || parts[0].front() == '#') continue;
        if (parts[0] == "key" && parts.size() == 2) {
            auto path = Decode(parts[1]);
            current = path ? &AddKey(store.keys, NormalizeKeyPath(*path)) : nullptr;
        } else if ((parts[0] == "str" || parts[0] == "bin") && parts.size() == 3 && current) {
            auto name = Decode(parts[1]);
            bool binary = parts[0] == "bin";
            auto bytes = binary ? FromHex(parts[2]) : Decode(parts[2]);
            if (!name || !bytes) continue;
            auto& values = current->values;
            auto it = std::find_if(values.begin(), values.end(),
                                   [&](const Value& v) { return SameName(v.name, *name); });
            if (it != values.end()) continue;  // first one wins
            values.push_back({*name, binary ? ValueType::Binary : ValueType::String, *bytes});
        }
    }
    return store;
}

std::string SerializeStore(const KeyMap& keys) {
    std::string out(kHeader);
    out += '\n';
    for (const auto& [folded, key] : keys) {
        // The root itself ("@") is written only when someone gave it values.
        if (key.path.empty() && key.values.empty()) continue;
        out += "key " + Encode(key.path) + '\n';
        for (const auto& v : key.values) {
            bool binary = v.type == ValueType::Binary;
            out += binary ? "bin " : "str ";
            out += Encode(v.name) + ' ' + (binary ? ToHex(v.bytes) : Encode(v.bytes)) + '\n';
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------

std::string StoreFolder() { return ConfigFolder() + "velmora/registry/"; }

std::string StoreFile(RegistryRoot root) {
    return StoreFolder() + (root == RegistryRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_CLASSES_ROOT");
}

bool MakeFolders(const std::string& folder) {
    std::string path;
    for (std::size_t pos = 0; pos < folder.size();) {
        std::size_t end = folder.find('/', pos + 1);
        if (end == std::string::npos) end = folder.size();
        path = folder.substr(0, end);
        pos = end;
        if (path.empty() || path == "/") continue;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Store LoadStore(RegistryRoot root) {
    Store store;
    File file;
    std::string text;
    if (!file.OpenRegularForReading(StoreFile(root))) {
        // A FIFO, a device or a folder in place of the store is not ours: it reads as empty
        // and is kept aside on the next write. A missing file is simply empty.
        store.corrupt = file.LastError() == ENOTSUP;
        return store;
    }
    if (!file.ReadToEnd(text, kMaxStoreFileSize)) {
        store.corrupt = file.LastError() == EFBIG;
        return store;
    }
    return ParseStore(text);
}

// Replaces the root's file atomically, mode 0600. A file that read as corrupt is kept
// aside as "<file>.corrupt" rather than silently lost.
bool SaveStore(RegistryRoot root, const Store& store) {
    std::string folder = StoreFolder();
    if (!MakeFolders(folder)) return false;
    std::string file = StoreFile(root);
    if (store.corrupt) ::rename(file.c_str(), (file + ".corrupt").c_str());
    return ReplaceFileAtomically(file, SerializeStore(store.keys), ReplaceOptions{0600, true});
}

// Serialises changes within the process (mutex) and between processes (flock on a
// lock file beside the stores), so two writers never lose each other's keys.
class StoreLock {
public:
    StoreLock() : guard_(Mutex()) {
        std::string folder = StoreFolder();
        if (!MakeFolders(folder)) return;
        // Closing the file (when the lock goes) releases the flock.
        if (file_.Open(folder + ".lock", File::Mode::OpenOrCreate, 0600)) file_.LockExclusive();
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
    std::lock_guard<std::mutex> guard_;
    File file_;
};

const Key* FindKey(const Store& store, const std::string& path) {
    auto it = store.keys.find(Fold(path));
    return it == store.keys.end() ? nullptr : &it->second;
}

const Value* FindValue(const Key& key, const std::string& name) {
    for (const auto& v : key.values)
        if (SameName(v.name, name)) return &v;
    return nullptr;
}

// Loads, lets `change` edit, and stores when it reports a change.
template <typename Change>
bool Modify(RegistryRoot root, Change change) {
    StoreLock lock;
    Store store = LoadStore(root);
    bool changed = false;
    bool result = change(store.keys, changed);
    if (changed && !SaveStore(root, store)) return false;
    return result;
}

// ---------------------------------------------------------------------------------------
// The desktop's answer for ".mp3" and its open command (classes root only)
// ---------------------------------------------------------------------------------------

constexpr std::string_view kMp3Mime = "audio/mpeg";
constexpr std::size_t kMaxDesktopFileSize = 1024 * 1024;

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

std::string HomeFolder() { return EnvOr("HOME", ""); }

std::vector<std::string> SplitList(std::string_view text, char sep) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find(sep, pos);
        if (end == std::string_view::npos) end = text.size();
        if (end > pos) out.emplace_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

std::string ConfigHome() { return EnvOr("XDG_CONFIG_HOME", HomeFolder() + "/.config"); }
std::string DataHome() { return EnvOr("XDG_DATA_HOME", HomeFolder() + "/.local/share"); }
std::vector<std::string> ConfigDirs() { return SplitList(EnvOr("XDG_CONFIG_DIRS", "/etc/xdg"), ':'); }
std::vector<std::string> DataDirs() { return SplitList(EnvOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), ':'); }

std::vector<std::string> ApplicationFolders() {
    std::vector<std::string> folders{DataHome() + "/applications"};
    for (const auto& d : DataDirs()) folders.push_back(d + "/applications");
    return folders;
}

std::optional<std::string> ReadSmallFile(const std::string& path) {
    File file;
    std::string text;
    if (!file.OpenRegularForReading(path) || !file.ReadToEnd(text, kMaxDesktopFileSize)) return std::nullopt;
    return text;
}

std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

// The value of `key` in `[group]` of a key file (desktop entry or mimeapps.list).
std::optional<std::string> KeyFileValue(std::string_view text, std::string_view group, std::string_view key) {
    bool inGroup = false;
    for (const auto& raw : SplitList(text, '\n')) {
        std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            inGroup = line.size() == group.size() + 2 && line.compare(1, group.size(), group) == 0 && line.back() == ']';
            continue;
        }
        if (!inGroup) continue;
        std::size_t eq = line.find('=');
        if (eq != std::string::npos && Trim(std::string_view(line).substr(0, eq)) == key)
            return Trim(std::string_view(line).substr(eq + 1));
    }
    return std::nullopt;
}

bool ListContains(const std::string& list, std::string_view item) {
    for (const auto& entry : SplitList(list, ';'))
        if (Trim(entry) == item) return true;
    return false;
}

// The path of the desktop entry with this id: "vendor-app.desktop" may live as
// "vendor/app.desktop" below an applications folder.
std::optional<std::string> FindDesktopFile(const std::string& id) {
    if (id.empty() || id.find('/') != std::string::npos || id.find("..") != std::string::npos) return std::nullopt;
    for (const auto& folder : ApplicationFolders()) {
        std::string candidate = folder + "/" + id;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return candidate;
        // Each '-' may stand for a folder separator.
        for (std::size_t dash = id.find('-'); dash != std::string::npos; dash = id.find('-', dash + 1)) {
            std::string nested = folder + "/" + id.substr(0, dash) + "/" + id.substr(dash + 1);
            if (::stat(nested.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return nested;
        }
    }
    return std::nullopt;
}

bool UsableApplication(const std::string& text) {
    auto type = KeyFileValue(text, "Desktop Entry", "Type");
    auto hidden = KeyFileValue(text, "Desktop Entry", "Hidden");
    auto exec = KeyFileValue(text, "Desktop Entry", "Exec");
    return type && *type == "Application" && !(hidden && *hidden == "true") && exec && !exec->empty();
}

struct DesktopApp {
    std::string id;
    std::string exec;
};

std::optional<DesktopApp> LoadApp(const std::string& id) {
    auto path = FindDesktopFile(id);
    if (!path) return std::nullopt;
    auto text = ReadSmallFile(*path);
    if (!text || !UsableApplication(*text)) return std::nullopt;
    return DesktopApp{id, *KeyFileValue(*text, "Desktop Entry", "Exec")};
}

std::vector<std::string> MimeappsFiles() {
    std::vector<std::string> files{ConfigHome() + "/mimeapps.list"};
    for (const auto& d : ConfigDirs()) files.push_back(d + "/mimeapps.list");
    files.push_back(DataHome() + "/applications/mimeapps.list");
    for (const auto& d : DataDirs()) files.push_back(d + "/applications/mimeapps.list");
    return files;
}

// The first application of the desktop for audio/mpeg: the defaults of the mimeapps.list
// files in precedence order, then their added associations, then any installed entry
// whose MimeType lists the type.
std::optional<DesktopApp> DesktopMp3Application() {
    std::vector<std::string> texts;
    for (const auto& file : MimeappsFiles())
        if (auto text = ReadSmallFile(file)) texts.push_back(std::move(*text));
    for (const char* group : {"Default Applications", "Added Associations"}) {
        for (const auto& text : texts) {
            auto list = KeyFileValue(text, group, kMp3Mime);
            if (!list) continue;
            for (const auto& id : SplitList(*list, ';'))
                if (auto app = LoadApp(Trim(id))) return app;
        }
    }
    for (const auto& folder : ApplicationFolders()) {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (dirent* e = ::readdir(dir)) {
                std::string name = e->d_name;
                if (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0) names.push_back(name);
            }
            ::closedir(dir);
        }
        std::sort(names.begin(), names.end());
        for (const auto& name : names) {
            auto text = ReadSmallFile(folder + "/" + name);
            if (!text || !UsableApplication(*text)) continue;
            auto mime = KeyFileValue(*text, "Desktop Entry", "MimeType");
            if (mime && ListContains(*mime, kMp3Mime)) return DesktopApp{name, *KeyFileValue(*text, "Desktop Entry", "Exec")};
        }
    }
    return std::nullopt;
}

// Splits an Exec value into arguments by the desktop-entry quoting rules: double quotes
// group, and inside them a backslash escapes '"', '`', '$' and '\'.
std::vector<std::string> SplitExec(std::string_view exec) {
    std::vector<std::string> args;
    std::string current;
    bool inArg = false, quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size()) {
                current += exec[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == '"') {
            quoted = inArg = true;
        } else if (c == ' ' || c == '\t') {
            if (inArg) args.push_back(std::move(current));
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg) args.push_back(std::move(current));
    return args;
}

std::string QuoteIfNeeded(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    for (char c : arg) {
        if (c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A Windows-style command line from a desktop entry's Exec value: the file field codes
// (%f %F %u %U) become "%1", the other field codes are dropped, "%%" is a percent sign,
// and arguments with blanks are quoted.
std::string CommandLineFromExec(std::string_view exec) {
    std::string out;
    for (const auto& arg : SplitExec(exec)) {
        std::string piece;
        bool fileCode = false;
        for (std::size_t i = 0; i < arg.size(); ++i) {
            if (arg[i] != '%' || i + 1 >= arg.size()) {
                piece += arg[i];
                continue;
            }
            char code = arg[++i];
            if (code == '%') {
                piece += '%';
            } else if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
                fileCode = true;
            }
        }
        std::string word = fileCode ? std::string("\"%1\"") : (piece.empty() ? std::string() : QuoteIfNeeded(piece));
        if (word.empty()) continue;
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

// The answer the desktop gives for a classes-root key the store does not hold:
// ".mp3" has the desktop id of the audio/mpeg application as default value, and
// "<id>\shell\open\command" its command line. Keys on the way ("<id>", "<id>\shell",
// "<id>\shell\open") exist without values.
struct DesktopKey {
    bool exists = false;
    std::optional<std::string> defaultValue;
};

// The MIME type the desktop's MIME database (globs2 files, in precedence order) gives
// files named "*<extension>".
std::optional<std::string> GlobMimeType(const std::string& extension) {
    std::vector<std::string> folders{DataHome()};
    for (const auto& d : DataDirs()) folders.push_back(d);
    for (const auto& folder : folders) {
        auto text = ReadSmallFile(folder + "/mime/globs2");
        if (!text) continue;
        for (const auto& line : SplitList(*text, '\n')) {
            if (line.empty() || line[0] == '#') continue;
            auto fields = SplitList(line, ':');
            if (fields.size() >= 3 && Fold(fields[2]) == "*" + extension) return fields[1];
        }
    }
    return std::nullopt;
}

// The file types whose program id the desktop answers by MIME type, with the type used
// when the database has none (the CD track type is not in every database).
struct TypeAnswer {
    std::string_view extension;
    std::string_view fallback;
};
constexpr TypeAnswer kTypeAnswers[] = {{".wav", "audio/x-wav"}, {".cda", "application/x-cda"}};

DesktopKey DesktopClassesKey(const std::string& path) {
    std::string folded = Fold(path);
    for (const TypeAnswer& t : kTypeAnswers)
        if (folded == t.extension) return {true, GlobMimeType(folded).value_or(std::string(t.fallback))};
    bool isMp3 = folded == ".mp3";
    // Without a default player the MP3 type is still known, only with no open command.
    if (isMp3 && !DesktopMp3Application()) return {true, GlobMimeType(folded).value_or(std::string("audio/mpeg"))};
    // Cheap test first: only ".mp3" and keys below a desktop id are ours to answer.
    if (!isMp3 && folded.find(".desktop") == std::string::npos) return {};
    auto app = DesktopMp3Application();
    if (!app) return {};
    if (isMp3) return {true, app->id};
    std::string base = Fold(app->id);
    if (folded == base || folded == base + "\\shell" || folded == base + "\\shell\\open") return {true, std::nullopt};
    if (folded == base + "\\shell\\open\\command") return {true, CommandLineFromExec(app->exec)};
    return {};
}

}  // namespace

bool RegistryKeyExists(RegistryRoot root, const std::string& key) {
    std::string path = NormalizeKeyPath(key);
    if (path.empty()) return true;
    Store store = LoadStore(root);
    if (FindKey(store, path)) return true;
    return root == RegistryRoot::ClassesRoot && DesktopClassesKey(path).exists;
}

bool RegistryCreateKey(RegistryRoot root, const std::string& key) {
    std::string path = NormalizeKeyPath(key);
    if (path.empty()) return true;
    return Modify(root, [&](KeyMap& keys, bool& changed) {
        if (keys.count(Fold(path))) return true;
        AddKey(keys, path);
        changed = true;
        return true;
    });
}

bool RegistryDeleteKey(RegistryRoot root, const std::string& key) {
    std::string path = NormalizeKeyPath(key);
    if (path.empty()) return false;  // a root cannot be deleted
    return Modify(root, [&](KeyMap& keys, bool& changed) {
        std::string folded = Fold(path);
        auto it = keys.find(folded);
        if (it == keys.end()) return false;
        std::string prefix = folded + "\\";
        it = keys.erase(it);
        while (it != keys.end() && it->first.compare(0, prefix.size(), prefix) == 0) it = keys.erase(it);
        changed = true;
        return true;
    });
}

std::optional<std::string> RegistryGetString(RegistryRoot root, const std::string& key, const std::string& name) {
    std::string path = NormalizeKeyPath(key);
    Store store = LoadStore(root);
    if (const Key* k = FindKey(store, path)) {
        const Value* v = FindValue(*k, name);
        if (!v) return std::nullopt;
        // Binary data read as text ends at its first zero byte, as a C string would.
        if (v->type == ValueType::Binary) return v->bytes.substr(0, v->bytes.find('\0'));
        return v->bytes;
    }
    if (root == RegistryRoot::ClassesRoot && name.empty()) return DesktopClassesKey(path).defaultValue;
    return std::nullopt;
}

bool RegistrySetString(RegistryRoot root, const std::string& key, const std::string& name, const std::string& value) {
    std::string path = NormalizeKeyPath(key);
    return Modify(root, [&](KeyMap& keys, bool& changed) {
        auto it = keys.find(Fold(path));
        if (it == keys.end()) {
            if (!path.empty()) return false;
            it = keys.try_emplace(std::string(), Key{}).first;
        }
        auto& values = it->second.values;
        auto v = std::find_if(values.begin(), values.end(), [&](const Value& x) { return SameName(x.name, name); });
        if (v == values.end()) {
            values.push_back({name, ValueType::String, value});
        } else {
            v->type = ValueType::String;
            v->bytes = value;
        }
        changed = true;
        return true;
    });
}

std::optional<std::vector<std::uint8_t>> RegistryGetBinary(RegistryRoot root, const std::string& key,
                                                          const std::string& name, std::size_t limit) {
    std::string path = NormalizeKeyPath(key);
    Store store = LoadStore(root);
    std::string bytes;
    if (const Key* k = FindKey(store, path)) {
        const Value* v = FindValue(*k, name);
        if (!v) return std::nullopt;
        bytes = v->bytes;
        // A text value as raw data carries its terminating zero.
        if (v->type == ValueType::String) bytes += '\0';
    } else if (root == RegistryRoot::ClassesRoot && name.empty()) {
        auto text = DesktopClassesKey(path).defaultValue;
        if (!text) return std::nullopt;
        bytes = *text + '\0';
    } else {
        return std::nullopt;
    }
    std::size_t n = std::min(limit, bytes.size());
    return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

bool RegistrySetBinary(RegistryRoot root, const std::string& key, const std::string& name,
                       const std::vector<std::uint8_t>& value) {
    std::string path = NormalizeKeyPath(key);
    std::string bytes(value.begin(), value.end());
    return Modify(root, [&](KeyMap& keys, bool& changed) {
        auto it = keys.find(Fold(path));
        if (it == keys.end()) {
            if (!path.empty()) return false;
            it = keys.try_emplace(std::string(), Key{}).first;
        }
        auto& values = it->second.values;
        auto v = std::find_if(values.begin(), values.end(), [&](const Value& x) { return SameName(x.name, name); });
        if (v == values.end()) {
            values.push_back({name, ValueType::Binary, bytes});
        } else {
            v->type = ValueType::Binary;
            v->bytes = bytes;
        }
        changed = true;
        return true;
    });
}

bool RegistryDeleteValue(RegistryRoot root, const std::string& key, const std::string& name) {
    std::string path = NormalizeKeyPath(key);
    return Modify(root, [&](KeyMap& keys, bool& changed) {
        auto it = keys.find(Fold(path));
        if (it == keys.end()) return false;
        auto& values = it->second.values;
        auto v = std::find_if(values.begin(), values.end(), [&](const Value& x) { return SameName(x.name, name); });
        if (v == values.end()) return false;
        values.erase(v);
        changed = true;
        return true;
    });
}

}  // namespace velmora::platform
