/*
 * Checks that texts looked up by number, in the program's table and in the separate shell
 * extension table, and texts looked up by name keep their exact wording, with doubled blanks,
 * tabs, newlines and backslashes. A number missing from a table, 0 included, gives an empty string
 * rather than a null pointer.
 */
#include "resources/string_table.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::res {
namespace {

TEST(StringTableTest, NumberedTextsStandExactlyAsTheProgramShowsThem) {
    EXPECT_STREQ(LoadString(57706), "Can't open  output directory!");  // two blanks
    EXPECT_STREQ(LoadString(57745),
                 "Naming rule string must contain one of the following variables:\n"
                 "<title> <number> <artist> <album> <year>");
    EXPECT_STREQ(LoadString(57708), "Velmora is already running!");
    EXPECT_STREQ(LoadString(0), "");
    EXPECT_STREQ(LoadString(99999), "");
}

TEST(StringTableTest, ShellExtensionTableIsItsOwn) {
    // 104 is found only in the shell table and 57706 only in the main table, so the two never
    // share lookups.
    EXPECT_STREQ(LoadShellString(104), "Not a valid cda file. RIFF format error.");
    EXPECT_STREQ(LoadShellString(57706), "");
    EXPECT_STREQ(LoadShellString(1), "");
}

TEST(StringTableTest, NamedTextsKeepBlanksTabsAndBackslashes) {
    EXPECT_STREQ(GetText(Text::LogCantReadFile), "[%s] Error: Can't read file %s!");
    EXPECT_STREQ(GetText(Text::DriveLabelFormat), "%c:  %s");
    EXPECT_STREQ(GetText(Text::MenuQueryCddb), "Query CDDB...\tCtrl+Q");
    EXPECT_STREQ(GetText(Text::NamingRuleArtistAlbumFolderTitle), "<artist>\\<album>\\<title>");
    EXPECT_STREQ(GetText(Text::Bitrate32), " 32  kbit/s");
}

}  // namespace
}  // namespace velmora::res
