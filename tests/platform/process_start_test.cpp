/*
 * Checks SplitShellWords against command lines paired with the words a POSIX shell reads from
 * them. Blanks separate words, double quotes still honour backslash before a quote or dollar,
 * single quotes take everything literally, and an unclosed quote or a trailing backslash keeps its
 * text.
 */
#include "platform/process_start.h"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

TEST(SplitShellWords, QuotesAndEscapesAsAShellReadsThem) {
    using Words = std::vector<std::string>;
    const std::pair<const char*, Words> cases[] = {
        {"vlc --started-from-file \"%1\"", {"vlc", "--started-from-file", "%1"}},
        {"  a\t b  ", {"a", "b"}},
        {"\"/opt/My Player/bin/player\" --enqueue", {"/opt/My Player/bin/player", "--enqueue"}},
        {"'/opt/it''s here'/x", {"/opt/its here/x"}},
        {"'a \"b\" \\c'", {"a \"b\" \\c"}},
        {"\"say \\\"hi\\\" \\$HOME \\n\"", {"say \"hi\" $HOME \\n"}},
        {"My\\ Player --x=\"\"", {"My Player", "--x="}},
        {"\"\" ''", {"", ""}},
        {"\"unclosed quote", {"unclosed quote"}},
        {"trailing\\", {"trailing\\"}},
        {"", {}},
    };
    for (const auto& [command, words] : cases) EXPECT_EQ(SplitShellWords(command), words) << command;
}

}  // namespace
}  // namespace velmora::platform
