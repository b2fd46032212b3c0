#pragma once
// Trimming the end of a text or a path in place: the one loop behind "drop the trailing
// blanks" and "drop the trailing separators" everywhere in the program.
#include <cstddef>
#include <string>

namespace velmora::platform {

// Blank as in the C locale, whatever locale the process runs in: bytes of UTF-8 text are
// never blanks.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
constexpr bool IsSlash(char c) { return c == '/'; }
// Folders typed or stored in the other form may end in a backslash as well.
constexpr bool IsSlashOrBackslash(char c) { return c == '/' || c == '\\'; }

// Drops the characters at the end of `text` for which `drop` holds, but never shortens it
// below `keep` characters (1 keeps the root "/" of a path).
template <class Drop>
void TrimTrailing(std::string& text, Drop drop, std::size_t keep = 0) {
    while (text.size() > keep && drop(text.back())) text.pop_back();
}

}  // namespace velmora::platform
