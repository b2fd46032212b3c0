/*
 * Turns the desktop's audio CD autoplay on or off by editing the GNOME media-handling ignore list
 * through the gsettings program. The current value is fetched as GVariant text and parsed into a
 * string vector. The audio CD content type is then removed from it (play) or added to it (no
 * play), and the list is printed back and set. The edit step returns nothing when no change is
 * needed, so nothing is written in that case. Parser and printer agree on single-quoted strings,
 * C-like escapes and the @as form of the empty array.
 */
#include "platform/desktop_autoplay.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/process_start.h"

extern char** environ;

namespace velmora::platform {
namespace {

constexpr const char* kSchema = "org.gnome.desktop.media-handling";
constexpr const char* kIgnoreKey = "autorun-x-content-ignore";

// ---------------------------------------------------------------------------------------
// The GVariant text form of a string array
// ---------------------------------------------------------------------------------------

void SkipBlanks(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
        ++pos;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
    // Standard UTF-8 encoding chosen by code point range; U+00E9 becomes the two bytes C3 A9.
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

std::optional<std::uint32_t> ParseHex(std::string_view digits) {
    std::uint32_t value = 0;
    for (char c : digits) {
        int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0) return std::nullopt;
        // At most eight digits reach here, so the value always fits in 32 bits.
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return value;
}

// One quoted string at `pos` (single or double quotes, C-like escapes).
std::optional<std::string> ParseQuoted(std::string_view text, std::size_t& pos) {
    if (pos >= text.size() || (text[pos] != '\'' && text[pos] != '"')) return std::nullopt;
    // Either quote may open a string, but only the same quote closes it; the other quote is
    // ordinary text inside.
    char quote = text[pos++];
    std::string out;
    while (pos < text.size()) {
        char c = text[pos++];
        if (c == quote) return out;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= text.size()) return std::nullopt;
        char e = text[pos++];
        switch (e) {
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case 'u':
        case 'U': {
            std::size_t n = e == 'u' ? 4 : 8;
            if (pos + n > text.size()) return std::nullopt;
            auto cp = ParseHex(text.substr(pos, n));
            if (!cp || *cp > 0x10FFFF) return std::nullopt;
            AppendUtf8(out, *cp);
            pos += n;
            break;
        }
        default: out += e; break;  // \\ \' \" and any other character stand for themselves
        }
    }
    return std::nullopt;  // no closing quote
}

std::string QuoteForGVariant(const std::string& item) {
    std::string out = "'";
    for (unsigned char c : item) {
        switch (c) {
        case '\'': out += "\\'"; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "'";
}

// Running gsettings: argv only, no shell; output bounded; a hung call is ended.

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/bin:/bin";
    std::size_t pos = 0;
    // The <= bound lets a trailing colon yield one last empty entry. With PATH "/usr/bin:" the
    // candidates are /usr/bin/gsettings and then ./gsettings.
    while (pos <= list.size()) {
        std::size_t end = list.find(':', pos);
        if (end == std::string::npos) end = list.size();
        // An empty entry means the current folder.
        std::string candidate = end > pos ? list.substr(pos, end - pos) + "/" + program : "./" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        pos = end + 1;
    }
    return false;
}

ProgramRun RunGsettings(const std::vector<std::string>& args) { return RunProgram("gsettings", args); }

bool HooksEnabled() {
    const char* v = std::getenv("VELMORA_DESKTOP_HOOKS");
    // Only the exact value "0" disables the hooks; unset or any other value leaves them on.
    return !(v && std::string_view(v) == "0");
}

}  // namespace

std::optional<std::vector<std::string>> ParseGVariantStringArray(std::string_view text) {
    std::size_t pos = 0;
    SkipBlanks(text, pos);
    // An optional type annotation: "@as [...]".
    if (text.substr(pos, 3) == "@as") {
        pos += 3;
        SkipBlanks(text, pos);
    }
    if (pos >= text.size() || text[pos] != '[') return std::nullopt;
    ++pos;
    std::vector<std::string> items;
    SkipBlanks(text, pos);
    // An empty list is accepted as [] with optional blanks inside. A trailing comma before ]
    // fails, because ParseQuoted then meets ] instead of a quote.
    if (pos < text.size() && text[pos] == ']') {
        ++pos;
    } else {
        for (;;) {
            SkipBlanks(text, pos);
            auto item = ParseQuoted(text, pos);
            if (!item) return std::nullopt;
            items.push_back(std::move(*item));
            SkipBlanks(text, pos);
            if (pos >= text.size()) return std::nullopt;
            if (text[pos] == ']') {
                ++pos;
                break;
            }
            if (text[pos] != ',') return std::nullopt;
            ++pos;
        }
    }
    SkipBlanks(text, pos);
    // Anything but blanks after the closing bracket rejects the text, so a trailing newline is
    // tolerated but trailing data is not.
    if (pos != text.size()) return std::nullopt;
    return items;
}

std::string PrintGVariantStringArray(const std::vector<std::string>& items) {
    // The empty array is printed with its type annotation, a form that ParseGVariantStringArray
    // also accepts.
    if (items.empty()) return "@as []";
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += QuoteForGVariant(items[i]);
    }
    return out + "]";
}

std::optional<std::string> EditAutorunIgnoreList(std::string_view current, bool play) {
    auto items = ParseGVariantStringArray(current);
    if (!items) return std::nullopt;
    auto isAudioCd = [](const std::string& s) { return s == kAudioCdContentType; };
    // Returning nothing when the list is already in the wanted state keeps the caller from writing
    // an unchanged value. remove_if drops every copy of the entry, not just the first.
    bool listed = std::any_of(items->begin(), items->end(), isAudioCd);
    if (play) {
        if (!listed) return std::nullopt;
        items->erase(std::remove_if(items->begin(), items->end(), isAudioCd), items->end());
    } else {
        if (listed) return std::nullopt;
        items->push_back(kAudioCdContentType);
    }
    return PrintGVariantStringArray(*items);
}

void SetDesktopAudioCdAutoplay(bool play) {
    // Each step bails out silently: hooks disabled, no gsettings on PATH, schema missing, a failed
    // read, or a value that cannot be parsed or needs no change.
    if (!HooksEnabled() || !OnPath("gsettings")) return;
    // "list-keys" fails when the schema is not installed.
    if (!RunGsettings({"list-keys", kSchema}).ok) return;
    ProgramRun current = RunGsettings({"get", kSchema, kIgnoreKey});
    if (!current.ok) return;
    // The outcome of the set call is not checked.
    if (auto edited = EditAutorunIgnoreList(current.output, play)) RunGsettings({"set", kSchema, kIgnoreKey, *edited});
}

}  // namespace velmora::platform
