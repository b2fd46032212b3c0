#pragma once
// The control's genres: each has a numeric code (the notation the disc information keeps
// in GenreId), a name for display, and the server category a submission files it under.
#include <string>
#include <string_view>
#include <vector>

namespace velmora::cddb {

struct Genre {
    const char* code;
    const char* name;
    const char* category;
};

// The genre list, in display order.
const std::vector<Genre>& GenreList();
// The code a disc without a genre is offered under.
inline constexpr const char* kDefaultGenreCode = "120";

// The genre of a code; nullptr for an unknown or empty code.
const Genre* GenreByCode(std::string_view code);
// The code for what a record says: its DGENRE name when it names one of the list (case
// does not matter), otherwise the code of its category; "" when neither is known.
std::string GenreCodeFor(std::string_view category, std::string_view dgenre);

}  // namespace velmora::cddb
