#pragma once
// Initialisation ("profile") files with the semantics programs written for the
// Windows profile functions rely on:
//  - "[section]" lines open sections; "key=value" lines hold values; lines starting
//    with ';' are comments; every other line is kept but never matched;
//  - sections and keys match without regard to case, the first match wins;
//  - blanks around section names, keys and values are ignored; one pair of matching
//    surrounding quotes (" or ') is removed from a value on read;
//  - LF and CRLF files read the same; bytes are 8-bit and pass through unchanged;
//  - a write replaces the value where the key stands, else appends the key after the
//    last key of its section, else appends the section at the end of the file;
//    every other line is kept as it was, with the file's own line endings;
//  - the file is not held open between calls.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

// An INI file's lines held in memory. Readers and writers of many keys (the disc
// database, cdplayer.ini) load once, work on the document and store it once; the
// result is the same as key-by-key profile calls.
class IniDocument {
public:
    IniDocument() = default;
    static IniDocument Parse(std::string_view text);
    // A missing or unreadable file gives an empty document.
    static IniDocument Load(const std::string& path);

    // The value of section/key, or nullopt when absent. The value is trimmed and
    // unquoted; at most bufferSize - 1 bytes are returned (the size of the reader's
    // buffer including its terminating zero), as the profile functions cut values.
    std::optional<std::string> Get(std::string_view section, std::string_view key,
                                   std::size_t bufferSize = 65536) const;
    // The value read as an integer: the decimal digits at its start; a value that does
    // not start with a digit gives 0; a missing key gives defaultValue.
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
    void Set(std::string_view section, std::string_view key, std::string_view value);
    bool HasSection(std::string_view section) const;

    std::string Serialize() const;
    // Writes the document back, replacing the file atomically. New files are created
    // with the given mode; an existing file keeps its mode unless forceMode is set (files
    // holding secrets are always 0600). A file that may not be written (read-only file or
    // folder) is left alone and false returned.
    bool Store(const std::string& path, unsigned mode = 0644, bool forceMode = false) const;

private:
    struct Line {
        std::string text;  // without the line ending
        enum class Kind { Other, Section, Entry } kind = Kind::Other;
        std::string name;  // section name or key, trimmed
        std::string value; // raw value text, trimmed
    };
    std::vector<Line> lines_;
    bool crlf_ = false;
    bool finalNewline_ = true;

    std::optional<std::size_t> FindSection(std::string_view section) const;
    std::optional<std::size_t> FindEntry(std::size_t sectionLine, std::string_view key) const;
    std::size_t SectionEnd(std::size_t sectionLine) const;
};

// Key-by-key profile calls: each reads (and a write rewrites) the whole file.
std::string GetProfileString(const std::string& path, std::string_view section, std::string_view key,
                             std::string_view defaultValue, std::size_t bufferSize);
int GetProfileInt(const std::string& path, std::string_view section, std::string_view key, int defaultValue);
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value, unsigned newFileMode = 0644);

// The leading-decimal-digits rule on its own: "17abc" gives 17, "abc" and "" give 0.
int LeadingDecimal(std::string_view text);

}  // namespace velmora::platform
