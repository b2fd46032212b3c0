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
//  - a value written with blanks or quotes at its ends is quoted, and line breaks in a
//    value are written as blanks, so a value reads back as written;
//  - the file is not held open between calls; a FIFO or other non-regular file in its
//    place reads as a missing file and is never written over.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora::platform {

// An INI file's lines held in memory. Readers and writers of many keys (the settings, the
// disc database, cdplayer.ini) load once, work on the document and store it once; the
// result is the same as key-by-key profile calls. Lookups go through an index of the
// sections and, built on a section's first lookup, of its keys, so a large file is not
// scanned again for every key. As lookups build that index, one document is used by one
// thread at a time.
class IniDocument {
public:
    // How a load went: a missing file is an ordinary empty document; one that exists but
    // cannot be read (not a regular file, larger than kMaxFileSize, a read error) reads as
    // empty too, but writing over it would lose what it holds.
    enum class LoadResult { Read, Missing, Unreadable };
    static constexpr std::size_t kMaxFileSize = 64 * 1024 * 1024;

    IniDocument() = default;
    static IniDocument Parse(std::string_view text);
    static IniDocument Load(const std::string& path, LoadResult* result = nullptr);
    // The document to change and store back: nullopt when the file exists but cannot be
    // read, so a write never replaces a file whose contents it could not keep.
    static std::optional<IniDocument> LoadForUpdate(const std::string& path);

    // The value of section/key, or nullopt when absent. The value is trimmed and
    // unquoted; at most bufferSize - 1 bytes are returned (the size of the reader's
    // buffer including its terminating zero), as the profile functions cut values, but
    // never part of a UTF-8 character: a cut inside one ends before it.
    std::optional<std::string> Get(std::string_view section, std::string_view key,
                                   std::size_t bufferSize = 65536) const;
    // The value read as an integer: the decimal digits at its start; a value that does
    // not start with a digit gives 0; a missing key gives defaultValue.
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
    // Writes the value so that Get gives it back as it is: a value that begins or ends
    // with a blank or a quote is written in quotes, and CR or LF (which would end the
    // line and start other keys) are written as blanks.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    bool HasSection(std::string_view section) const;

    std::string Serialize() const;
    // Writes the document back, replacing the file atomically. New files are created
    // with the given mode; an existing file keeps its mode unless forceMode is set (files
    // holding secrets are always 0600). A file that may not be written (read-only file or
    // folder, not a regular file) is left alone and false returned.
    bool Store(const std::string& path, unsigned mode = 0644, bool forceMode = false) const;

private:
    struct Line {
        std::string text;  // without the line ending
        enum class Kind : std::uint8_t { Other, Section, Entry } kind = Kind::Other;
        // Trimmed key and raw trimmed value of an entry, as offsets into text.
        std::uint32_t nameBegin = 0, nameSize = 0, valueBegin = 0, valueSize = 0;
        std::string_view Name() const { return std::string_view(text).substr(nameBegin, nameSize); }
        std::string_view Value() const { return std::string_view(text).substr(valueBegin, valueSize); }
    };
    // The lines before the first section header, or one section: its header line first.
    struct Block {
        std::vector<Line> lines;
        // Folded key -> index of its first entry line; built on the first lookup.
        mutable std::unordered_map<std::string, std::size_t> keys;
        mutable bool indexed = false;
    };
    std::vector<Block> blocks_;
    // Folded section name -> the first block of that name.
    std::unordered_map<std::string, std::size_t> sections_;
    bool crlf_ = false;
    bool finalNewline_ = true;

    void AddLine(Line line);
    const Block* FindSection(std::string_view section) const;
    Block* FindSection(std::string_view section);
    static const Line* FindEntry(const Block& block, std::string_view key);
    static void IndexKeys(const Block& block);
    bool LastLineBlank() const;
};

// Counts of the work INI reading has done in this process, for tests that show a large
// file is read once per load and not scanned per key.
struct IniWork {
    std::uint64_t filesRead = 0;
    std::uint64_t linesIndexed = 0;  // lines looked at to index a section's keys
};
IniWork IniWorkDone();

// The value cut to at most `limit` bytes, ending before a UTF-8 character the cut would
// split.
std::string_view CutOnCharacter(std::string_view text, std::size_t limit);

// Key-by-key profile calls: each reads (and a write rewrites) the whole file.
std::string GetProfileString(const std::string& path, std::string_view section, std::string_view key,
                             std::string_view defaultValue, std::size_t bufferSize);
int GetProfileInt(const std::string& path, std::string_view section, std::string_view key, int defaultValue);
// False, writing nothing, also when the file exists but cannot be read.
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value, unsigned newFileMode = 0644);

// The leading-decimal-digits rule on its own: "17abc" gives 17, "abc" and "" give 0.
int LeadingDecimal(std::string_view text);

}  // namespace velmora::platform
