#pragma once
// The ID3 genre names, indices 0..125, as tags, the info dialogs and the CDDB pages use
// them. The table ends with an empty name; every consumer stops there.
#include <array>
#include <string_view>

namespace velmora {

inline constexpr int kGenreCount = 126;
inline constexpr int kGenreOther = 12;

extern const std::array<const char*, kGenreCount + 1> kGenreTable;

// Index of the name by exact, case-sensitive comparison; 12 ("Other") when the name is
// not in the table, also for the empty name.
int GenreIndexOf(std::string_view name);

}  // namespace velmora
