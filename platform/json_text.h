#pragma once
// Text from outside (disc data, file names, drive identities) on its way to a reader that
// cannot take just any bytes: JSON string literals for the --json output of the
// command-line tools, and text that is safe to print on a terminal. Header-only, so the
// driver's command can use it without linking anything of the program.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace velmora::platform {

// One step through UTF-8 text: the code point at text[at] and its length in bytes. A byte
// that does not start a well-formed sequence (stray continuation, overlong form, surrogate,
// beyond U+10FFFF, cut short) is a single invalid byte.
struct Utf8Step {
    char32_t codePoint = 0;
    std::size_t bytes = 1;
    bool valid = false;
};

inline Utf8Step NextUtf8(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length;
    char32_t cp, minimum;
    if ((lead & 0xE0) == 0xC0) length = 2, cp = lead & 0x1F, minimum = 0x80;
    else if ((lead & 0xF0) == 0xE0) length = 3, cp = lead & 0x0F, minimum = 0x800;
    else if ((lead & 0xF8) == 0xF0) length = 4, cp = lead & 0x07, minimum = 0x10000;
    else return {};
    if (at + length > text.size()) return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {};
        cp = (cp << 6) | (byte(at + i) & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
    return {cp, length, true};
}

// C0 controls, DEL and the C1 controls: what a terminal may take for a command.
inline bool IsControlCodePoint(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// A JSON string literal: always valid JSON. Invalid UTF-8 bytes become U+FFFD, control
// characters are escaped (DEL and C1 too, so the output is also safe on a terminal).
inline std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Step step = NextUtf8(text, i);
        const char32_t cp = step.codePoint;
        if (!step.valid) {
            out += "\\ufffd";
        } else if (cp == '"') {
            out += "\\\"";
        } else if (cp == '\\') {
            out += "\\\\";
        } else if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (IsControlCodePoint(cp)) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
            out += buf;
        } else {
            out.append(text, i, step.bytes);
        }
        i += step.bytes;
    }
    return out + "\"";
}

// Text to print on a terminal: control characters are shown as "\x1b" (C0, DEL) or
// "\u009b" (C1) and invalid UTF-8 bytes as "\xff", so no escape sequence reaches the
// terminal. With `keepNewlines` a line feed stays, for multi-line log text.
inline std::string TerminalText(const std::string& text, bool keepNewlines = false) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Step step = NextUtf8(text, i);
        char buf[8];
        if (!step.valid) {
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(text[i]));
            out += buf;
        } else if (IsControlCodePoint(step.codePoint) && !(keepNewlines && step.codePoint == '\n')) {
            std::snprintf(buf, sizeof buf, step.codePoint < 0x80 ? "\\x%02x" : "\\u%04x",
                          static_cast<unsigned>(step.codePoint));
            out += buf;
        } else {
            out.append(text, i, step.bytes);
        }
        i += step.bytes;
    }
    return out;
}

}  // namespace velmora::platform
