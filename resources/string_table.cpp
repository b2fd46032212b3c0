/*
 * Builds three constant tables at compile time from include files and answers lookups: numbered
 * and shell strings by binary search on id, unnumbered texts by position. The static_asserts keep
 * both id tables sorted, which the search needs.
 */
#include "resources/string_table.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace velmora::res {
namespace {

struct Entry {
    unsigned id;
    const char* text;
};

constexpr Entry kStrings[] = {
#define VELMORA_STRING(id, text) {id, text},
#include "resources/strings.inc"
#undef VELMORA_STRING
};

constexpr const char* kTexts[] = {
#define VELMORA_TEXT(name, text) text,
#include "resources/texts.inc"
#undef VELMORA_TEXT
};

constexpr Entry kShellStrings[] = {
#define VELMORA_SHELL_STRING(id, text) {id, text},
#include "resources/shellext_strings.inc"
#undef VELMORA_SHELL_STRING
};

template <std::size_t N>
constexpr bool SortedUnique(const Entry (&table)[N]) {
    // Ids must rise strictly: an equal neighbour fails too, so a repeated id breaks the build.
    for (std::size_t i = 1; i < N; ++i)
        if (table[i - 1].id >= table[i].id) return false;
    return true;
}
static_assert(SortedUnique(kStrings), "strings.inc must be sorted by id without repeats");
static_assert(SortedUnique(kShellStrings), "shellext_strings.inc must be sorted by id without repeats");

template <std::size_t N>
const char* Find(const Entry (&table)[N], unsigned id) {
    auto it = std::lower_bound(std::begin(table), std::end(table), id,
                               [](const Entry& e, unsigned key) { return e.id < key; });
    // Only an exact id match returns text; an absent id gives an empty string, not a neighbour's
    // text.
    return (it != std::end(table) && it->id == id) ? it->text : "";
}

}  // namespace

const char* LoadString(unsigned id) { return Find(kStrings, id); }
const char* LoadShellString(unsigned id) { return Find(kShellStrings, id); }
// Text is built from the same texts.inc in the same order, so a name's value is its index here.
const char* GetText(Text name) { return kTexts[static_cast<std::size_t>(name)]; }

}  // namespace velmora::res
