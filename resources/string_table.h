#pragma once
// The program's user-visible texts, all in one table (strings.inc beside this file):
// numbered texts as the program's resources number them, unnumbered ones by name.
// Everything that shows or logs text takes it from here.
#include <string>

namespace velmora::res {

// The text of string `id`, or "" when the table has no such string.
const char* LoadString(unsigned id);

// Unnumbered texts, by name.
enum class Text {
#define VELMORA_TEXT(name, text) name,
#include "resources/texts.inc"
#undef VELMORA_TEXT
};
const char* GetText(Text name);

// The shell extension's own table (it links nothing of the program).
const char* LoadShellString(unsigned id);

}  // namespace velmora::res
