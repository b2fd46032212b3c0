/*
 * Tests how the desktop's autorun ignore list is edited to switch audio-CD autoplay off or on,
 * including the GVariant string-array parsing and printing behind that edit. A last test checks
 * that with VELMORA_DESKTOP_HOOKS set to 0 no gsettings process is started.
 */
#include "platform/desktop_autoplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace velmora::platform {
namespace {

TEST(DesktopAutoplayTest, IgnoreListEditing) {
    struct Case {
        const char* current;
        bool play;
        std::optional<std::string> expected;  // nullopt: leave the setting alone
    } cases[] = {
        {"@as []\n", false, "['x-content/audio-cdda']"},
        {"@as []", true, std::nullopt},
        {"['x-content/audio-cdda']\n", true, "@as []"},
        {"['x-content/audio-cdda']", false, std::nullopt},
        {"['x-content/unix-software', 'x-content/audio-cdda', 'x-content/video-dvd']", true,
         "['x-content/unix-software', 'x-content/video-dvd']"},
        {"['x-content/unix-software']", false, "['x-content/unix-software', 'x-content/audio-cdda']"},
        {"[\"it's\", 'a\\\\b']", false, "['it\\'s', 'a\\\\b', 'x-content/audio-cdda']"},
        {"['x-content/audio-cdda', 'x-content/audio-cdda']", true, "@as []"},
        {"", false, std::nullopt},
        {"['unterminated", false, std::nullopt},
        {"['a' 'b']", false, std::nullopt},
        {"['a'] trailing", false, std::nullopt},
        {"[1, 2]", false, std::nullopt},
    };
    // Play true removes every 'x-content/audio-cdda' entry and play false appends one. Nullopt
    // comes back when nothing would change or the text does not parse. An emptied list prints as
    // "@as []", and double-quoted items are reprinted single-quoted with escapes.
    for (const auto& c : cases) EXPECT_EQ(EditAutorunIgnoreList(c.current, c.play), c.expected) << c.current;
}

TEST(DesktopAutoplayTest, StringArrayTextRoundTrips) {
    const std::vector<std::string> items{"plain", "quote'and\"double", "back\\slash", "new\nline", "\xc3\xa9", ""};
    // Printing then parsing gives back each item, including quotes, backslashes, a newline,
    // non-ASCII bytes and an empty string.
    auto parsed = ParseGVariantStringArray(PrintGVariantStringArray(items));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, items);
    EXPECT_EQ(ParseGVariantStringArray("['\\u00e9\\t']"), std::vector<std::string>{"\xc3\xa9\t"});
    EXPECT_EQ(ParseGVariantStringArray("['\\u00']"), std::nullopt);
}

TEST(DesktopAutoplayTest, SwitchedOffHooksLeaveTheDesktopAlone) {
    // With hooks off, no gsettings is ever started: a fake one on PATH would leave a mark.
    const char* oldPath = std::getenv("PATH");
    std::string savedPath = oldPath ? oldPath : "";
    std::string dir = testing::TempDir() + "velmora-fake-gsettings";
    std::string mark = dir + "/ran";
    // Removes any old mark and writes an executable shell script named gsettings that only creates
    // the mark.
    ASSERT_EQ(std::system(("mkdir -p " + dir + " && rm -f " + mark + " && printf '#!/bin/sh\\ntouch " + mark +
                           "\\n' > " + dir + "/gsettings && chmod +x " + dir + "/gsettings")
                              .c_str()),
              0);
    // The fake folder goes first on PATH so any lookup of gsettings finds the script.
    setenv("PATH", (dir + ":" + savedPath).c_str(), 1);
    setenv("VELMORA_DESKTOP_HOOKS", "0", 1);
    SetDesktopAudioCdAutoplay(false);
    SetDesktopAudioCdAutoplay(true);
    EXPECT_NE(access(mark.c_str(), F_OK), 0);
    // Only PATH is restored; VELMORA_DESKTOP_HOOKS stays set to 0.
    setenv("PATH", savedPath.c_str(), 1);
}

}  // namespace
}  // namespace velmora::platform
