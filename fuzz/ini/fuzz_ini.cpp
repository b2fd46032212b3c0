// Fuzzing entry point for the INI reader and writer: any bytes parse; a value written to
// any key of the parsed file reads back exactly (line breaks as blanks), the writing
// changes no other key, and a file written back unchanged reads the same.
//
// Input: [selector byte] [value length byte] [value bytes] [file text...]

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ini_profile.h"

namespace {

using velmora::platform::IniDocument;

// Sections and keys the harness writes and watches, in several spellings of case.
constexpr std::string_view kSections[] = {"S", "s", "TRACKS", "Misc", "New"};
constexpr std::string_view kKeys[] = {"a", "A", "01", "02", "NamingRule", "k"};

std::string Expected(std::string_view value) {
    std::string out(value);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

// Names match without regard to ASCII case.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] + 32) : a[i];
        const char y = (b[i] >= 'A' && b[i] <= 'Z') ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const unsigned selector = data[0];
    const std::size_t valueSize = data[1] <= size - 2 ? data[1] : size - 2;
    const std::string_view value(reinterpret_cast<const char*>(data) + 2, valueSize);
    const std::string_view text(reinterpret_cast<const char*>(data) + 2 + valueSize, size - 2 - valueSize);

    IniDocument doc = IniDocument::Parse(text);

    const std::string_view section = kSections[selector % std::size(kSections)];
    const std::string_view key = kKeys[(selector / std::size(kSections)) % std::size(kKeys)];
    std::optional<std::string> before[std::size(kSections)][std::size(kKeys)];
    for (std::size_t s = 0; s < std::size(kSections); ++s)
        for (std::size_t k = 0; k < std::size(kKeys); ++k) before[s][k] = doc.Get(kSections[s], kKeys[k]);

    // A file written back unchanged reads the same.
    const IniDocument same = IniDocument::Parse(doc.Serialize());
    for (std::size_t s = 0; s < std::size(kSections); ++s)
        for (std::size_t k = 0; k < std::size(kKeys); ++k)
            if (same.Get(kSections[s], kKeys[k]) != before[s][k]) std::abort();

    doc.Set(section, key, value);
    const IniDocument back = IniDocument::Parse(doc.Serialize());
    if (back.Get(section, key) != Expected(value)) std::abort();
    if (doc.Get(section, key) != Expected(value)) std::abort();
    // Every other key reads as before the write.
    for (std::size_t s = 0; s < std::size(kSections); ++s) {
        for (std::size_t k = 0; k < std::size(kKeys); ++k) {
            if (SameName(kSections[s], section) && SameName(kKeys[k], key)) continue;
            if (back.Get(kSections[s], kKeys[k]) != before[s][k]) std::abort();
        }
    }
    return 0;
}
