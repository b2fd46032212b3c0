/*
 * Checks timestamped log lines and the log store. StampedLine prefixes a format with the local
 * time, and LogStore keeps appended lines in order until Clear.
 */
#include "pipeline/log_store.h"

#include <gtest/gtest.h>

#include <regex>

#include "resources/string_table.h"

namespace velmora {
namespace {

const std::string kTime = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";

TEST(LogLines, BothFamiliesStartWithTheLocalTime) {
    // String-table lines get the time in parentheses and built-in texts get it in square brackets.
    // A format passed directly keeps its own delimiters, and the time fills its first %s.
    const std::string table = StampedLine(res::LoadString(57714), "/home/me/Music/");
    EXPECT_TRUE(std::regex_match(table, std::regex(R"(\()" + kTime +
                                                   R"(\) Error: Not enough free disk space at disk: /home/me/Music/!)")))
        << table;
    const std::string builtIn = StampedLine(res::GetText(res::Text::LogCantReadFile), std::string("/tmp/a.wav"));
    EXPECT_TRUE(std::regex_match(builtIn, std::regex(R"(\[)" + kTime + R"(\] Error: Can't read file /tmp/a.wav!)")))
        << builtIn;
    EXPECT_TRUE(std::regex_match(StampedLine("(%s) %d of %s", 3, "x"), std::regex(R"(\()" + kTime + R"(\) 3 of x)")));
}

TEST(LogStore, KeepsLinesInOrderUntilCleared) {
    LogStore store;
    store.Append(StampedLine("(%s) Extracting %s ...", "Track 1"));
    // Lines are stored as formatted: the argument's newline stays before the ! and the trailing
    // newline is not stripped.
    store.Append(StampedLine("(%s) Error: %s!\n", "Input/output error\n"));
    ASSERT_EQ(store.Lines().size(), 2u);
    EXPECT_NE(store.Lines()[0].find("Extracting Track 1 ..."), std::string::npos);
    EXPECT_TRUE(store.Lines()[1].ends_with(") Error: Input/output error\n!\n"));
    store.Clear();
    EXPECT_TRUE(store.Lines().empty());
    store.Append("later");
    EXPECT_EQ(store.Lines(), std::vector<std::string>{"later"});
    // Log() returns the same store on every call.
    EXPECT_EQ(&Log(), &Log());
}

}  // namespace
}  // namespace velmora
