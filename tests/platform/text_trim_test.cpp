/*
 * Checks TrimTrailing on a table of inputs, each with a predicate for the characters to drop, a
 * minimum length to keep and the expected result.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text_trim.h"

namespace velmora::platform {
namespace {

TEST(TextTrim, DropsOnlyTheTrailingRunAndKeepsTheRequestedMinimum) {
    struct Case {
        std::string in;
        bool (*drop)(char);
        std::size_t keep;
        std::string out;
    };
    // Only the trailing run goes; keep 1 leaves one slash of "///" and "/" as it is, an empty text
    // stays empty, and a blank after a backslash stops the trim. UTF-8 bytes such as a no-break
    // space are not blanks.
    const Case cases[] = {
        {"name \t\r\n", IsBlank, 0, "name"},
        {" a b ", IsBlank, 0, " a b"},
        {"   ", IsBlank, 0, ""},
        {"caf\xC3\xA9\xC2\xA0", IsBlank, 0, "caf\xC3\xA9\xC2\xA0"},  // UTF-8 bytes are no blanks
        {"/music//", IsSlash, 0, "/music"},
        {"///", IsSlash, 0, ""},
        {"///", IsSlash, 1, "/"},
        {"/", IsSlash, 1, "/"},
        {"", IsSlash, 1, ""},
        {"C:\\music\\/", IsSlashOrBackslash, 1, "C:\\music"},
        {"music\\ ", IsSlashOrBackslash, 1, "music\\ "},
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        TrimTrailing(text, c.drop, c.keep);
        EXPECT_EQ(text, c.out) << '"' << c.in << "\" keep " << c.keep;
    }
}

}  // namespace
}  // namespace velmora::platform
