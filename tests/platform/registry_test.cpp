/*
 * Checks the registry emulation through its public calls: values kept per root in a store file
 * under config/velmora/registry, key and value names compared without regard to case, and damaged
 * or foreign store files read as empty and set aside on the next write. For the classes root, a
 * file type such as .mp3 and its open command are answered from the desktop's mimeapps.list and
 * .desktop files unless the store has its own entries. The fixture points the XDG search paths
 * into the temporary home, so no data of the machine running the tests can change the answers.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/temp_home.h"

namespace velmora::platform {
namespace {

using test::ReadFile;
using test::WriteFile;

// Short names in the style of the Windows root keys.
constexpr auto HKCU = RegistryRoot::CurrentUser;
constexpr auto HKCR = RegistryRoot::ClassesRoot;

// A private XDG tree: the store under config/, and the desktop's application data
// (mimeapps.list, .desktop files) only where a test puts it.
class RegistryTest : public ::testing::Test {
protected:
    // XDG_CONFIG_DIRS and XDG_DATA_DIRS are saved first and then pointed into the temporary home,
    // so mimeapps.list and .desktop files installed on the machine are never found.
    void SetUp() override {
        Keep("XDG_CONFIG_DIRS", savedConfigDirs_);
        Keep("XDG_DATA_DIRS", savedDataDirs_);
        setenv("XDG_CONFIG_DIRS", home_.path("etc-xdg").c_str(), 1);
        setenv("XDG_DATA_DIRS", home_.path("usr-share").c_str(), 1);
    }
    // Puts each variable back as it was, removing it again if it was not set before the test.
    void TearDown() override {
        Restore("XDG_CONFIG_DIRS", savedConfigDirs_);
        Restore("XDG_DATA_DIRS", savedDataDirs_);
    }

    // Each root has its own file under config/velmora/registry, named after the root.
    std::filesystem::path StoreFile(const char* root) const { return home_.path("config/velmora/registry") / root; }

    // Leaves `saved` empty when the variable is unset, so Restore can tell a missing variable from
    // an empty one.
    static void Keep(const char* name, std::optional<std::string>& saved) {
        if (const char* v = std::getenv(name)) saved = v;
    }
    static void Restore(const char* name, const std::optional<std::string>& saved) {
        if (saved) setenv(name, saved->c_str(), 1);
        else unsetenv(name);
    }

    test::TempHome home_;
    std::optional<std::string> savedConfigDirs_, savedDataDirs_;
};

TEST_F(RegistryTest, StringValuesRoundTripWithCaseInsensitiveKeysAndNames) {
    // Setting a value fails while its key does not exist; it never creates the key.
    EXPECT_FALSE(RegistrySetString(HKCR, "AudioCD\\Shell", "", "Play")) << "value of a missing key";
    ASSERT_TRUE(RegistryCreateKey(HKCR, "AudioCD\\Shell"));
    EXPECT_TRUE(RegistryKeyExists(HKCR, "AudioCD")) << "parents are created";
    EXPECT_EQ(RegistryGetString(HKCR, "AudioCD\\Shell", ""), std::nullopt) << "no default value yet";

    // An empty string is a value of its own, not the same as a missing default value.
    ASSERT_TRUE(RegistrySetString(HKCR, "AudioCD\\Shell", "", ""));
    // Key paths match without regard to case, and a trailing or leading backslash is ignored.
    EXPECT_EQ(RegistryGetString(HKCR, "audiocd\\SHELL\\", ""), "");
    ASSERT_TRUE(RegistrySetString(HKCR, "\\AUDIOCD\\shell", "", "Play"));
    EXPECT_EQ(RegistryGetString(HKCR, "AudioCD\\Shell", ""), "Play");

    // Text that needs care in the file: blanks, '%', '@', newlines, UTF-8, an empty name.
    const std::string tricky = " a%20b @ c\nd\te\xc3\xa9 ";
    // The value name is also matched without regard to case, and the text must come back byte for
    // byte, UTF-8 included.
    ASSERT_TRUE(RegistrySetString(HKCR, "AudioCD\\Shell", "Odd Name@%", tricky));
    EXPECT_EQ(RegistryGetString(HKCR, "audiocd\\shell", "odd name@%"), tricky);
    EXPECT_EQ(RegistryGetString(HKCR, "AudioCD\\Shell", ""), "Play");

    // The roots are separate files.
    EXPECT_FALSE(RegistryKeyExists(HKCU, "AudioCD\\Shell"));
    EXPECT_EQ(RegistryGetString(HKCU, "AudioCD\\Shell", ""), std::nullopt);

    struct stat st {};
    // The store file for a root is created with mode 0600.
    ASSERT_EQ(::stat(StoreFile("HKEY_CLASSES_ROOT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A binary read returns at most the requested number of bytes: 48 of the 64 stored gives the first
// 48, and 1000 gives all 64.
TEST_F(RegistryTest, BinaryValuesHonourTheReadLimit) {
    const std::string key = "SoftWare\\Quenby\\Corvane\\";
    ASSERT_TRUE(RegistryCreateKey(HKCU, key));
    std::vector<std::uint8_t> colours(64);
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<std::uint8_t>(i * 7);
    colours[5] = 0;  // zero bytes are data, not an end
    ASSERT_TRUE(RegistrySetBinary(HKCU, key, "CustomColor", colours));

    auto first48 = RegistryGetBinary(HKCU, "software\\quenby\\corvane", "customcolor", 48);
    ASSERT_TRUE(first48);
    EXPECT_EQ(*first48, std::vector<std::uint8_t>(colours.begin(), colours.begin() + 48));
    EXPECT_EQ(RegistryGetBinary(HKCU, key, "CustomColor", 1000), colours);
    EXPECT_EQ(RegistryGetBinary(HKCU, key, "Missing", 48), std::nullopt);

    // An empty binary value reads as an empty vector, not as a missing value.
    ASSERT_TRUE(RegistrySetBinary(HKCU, key, "Empty", {}));
    EXPECT_EQ(RegistryGetBinary(HKCU, key, "Empty", 48), std::vector<std::uint8_t>{});
}

TEST_F(RegistryTest, DeleteKeyTakesSubKeysButNotSiblings) {
    // P\shellexSibling shares the text prefix of P\shellex, so deleting P\shellex must only take
    // keys below a backslash boundary.
    ASSERT_TRUE(RegistryCreateKey(HKCR, "P\\shellex\\ContextMenuHandlers\\CorvaneExt"));
    ASSERT_TRUE(RegistryCreateKey(HKCR, "P\\shellexSibling"));
    ASSERT_TRUE(RegistrySetString(HKCR, "P\\shellex\\ContextMenuHandlers\\CorvaneExt", "", "{id}"));

    EXPECT_TRUE(RegistryDeleteKey(HKCR, "p\\SHELLEX"));
    EXPECT_FALSE(RegistryKeyExists(HKCR, "P\\shellex"));
    EXPECT_FALSE(RegistryKeyExists(HKCR, "P\\shellex\\ContextMenuHandlers\\CorvaneExt"));
    EXPECT_TRUE(RegistryKeyExists(HKCR, "P\\shellexSibling"));
    EXPECT_TRUE(RegistryKeyExists(HKCR, "P"));
    EXPECT_FALSE(RegistryDeleteKey(HKCR, "P\\shellex")) << "second delete finds nothing";

    ASSERT_TRUE(RegistrySetString(HKCR, "P", "a", "1"));
    // Value names are matched without regard to case when deleting too; a second delete reports
    // nothing removed.
    EXPECT_TRUE(RegistryDeleteValue(HKCR, "P", "A"));
    EXPECT_FALSE(RegistryDeleteValue(HKCR, "P", "a"));
    EXPECT_EQ(RegistryGetString(HKCR, "P", "a"), std::nullopt);
}

// A FIFO without a writer in place of a store would block an ordinary open for ever: it
// reads as a store that is not ours, and the next write keeps it aside.
TEST_F(RegistryTest, FifoInPlaceOfTheStoreNeitherHangsNorIsLost) {
    // A FIFO with no writer takes the place of the classes root store.
    std::filesystem::create_directories(StoreFile("HKEY_CLASSES_ROOT").parent_path());
    ASSERT_EQ(::mkfifo(StoreFile("HKEY_CLASSES_ROOT").c_str(), 0600), 0);
    // Reading must not block on the FIFO; the store reads as empty.
    EXPECT_FALSE(RegistryKeyExists(HKCR, "AudioCD\\Shell"));
    ASSERT_TRUE(RegistryCreateKey(HKCR, "AudioCD\\Shell"));
    EXPECT_TRUE(RegistryKeyExists(HKCR, "AudioCD\\Shell"));
    // The FIFO is moved to the .corrupt name unopened, and a fresh store takes its place.
    EXPECT_TRUE(std::filesystem::is_fifo(home_.path("config/velmora/registry/HKEY_CLASSES_ROOT.corrupt")));
}

TEST_F(RegistryTest, CorruptStoreReadsEmptyAndIsKeptAsideOnWrite) {
    // The explicit length of 19 keeps the leading zero byte, which a C string would end at.
    const std::string garbage("\x00\xff garbage\nkey\n[x]\n", 19);
    WriteFile(StoreFile("HKEY_CURRENT_USER"), garbage);
    EXPECT_FALSE(RegistryKeyExists(HKCU, "x"));
    EXPECT_EQ(RegistryGetBinary(HKCU, "x", "", 10), std::nullopt);

    ASSERT_TRUE(RegistryCreateKey(HKCU, "Fresh"));
    EXPECT_TRUE(RegistryKeyExists(HKCU, "Fresh"));
    // The damaged file is kept aside byte for byte, not deleted.
    EXPECT_EQ(ReadFile(home_.path("config/velmora/registry/HKEY_CURRENT_USER.corrupt")), garbage);

    // Damaged lines inside a store are skipped; the good ones still read.
    WriteFile(StoreFile("HKEY_CURRENT_USER"),
              "# velmora registry 1\nstr orphan value\nkey Good\nstr v ok\nbin w 0g\nbin x 123\nstr y %4\nbogus\n");
    // A value line before any key line and a line of unknown kind are skipped; v still reads "ok",
    // while the data of w ("0g") and of y ("%4") do not decode, so those values read as missing.
    EXPECT_EQ(RegistryGetString(HKCU, "Good", "v"), "ok");
    EXPECT_EQ(RegistryGetBinary(HKCU, "Good", "w", 10), std::nullopt);
    EXPECT_EQ(RegistryGetString(HKCU, "Good", "y"), std::nullopt);
}

// A desktop whose default audio/mpeg player is set in mimeapps.list, plus a second
// application that only declares the type.
void WriteDesktopFixture(const test::TempHome& home) {
    // The default list names missing.desktop first, which has no file, so the lookup has to go on
    // to vendor-player.desktop.
    WriteFile(home.path("config/mimeapps.list"),
              "[Added Associations]\naudio/mpeg=other.desktop;\n"
              "[Default Applications]\naudio/mpeg=missing.desktop;vendor-player.desktop;\n");
    // A file in the vendor subfolder has the desktop id vendor-player.desktop, as XDG desktop ids
    // join subfolders with a dash.
    WriteFile(home.path("data/applications/vendor/player.desktop"),
              "[Desktop Entry]\nType=Application\nName=Player\n"
              "Exec=\"/opt/My Player/bin/player\" --enqueue %U %i %%k\nMimeType=audio/mpeg;\n");
    // other.desktop lies in a folder of XDG_DATA_DIRS rather than in the user's own data folder.
    WriteFile(home.path("usr-share/applications/other.desktop"),
              "[Desktop Entry]\nType=Application\nExec=other %f\nMimeType=audio/x-wav;audio/mpeg;\n");
}

TEST_F(RegistryTest, Mp3TypeAndOpenCommandComeFromTheDesktopDefault) {
    // With no desktop data the type is the MIME type, and there is nothing to open it with.
    EXPECT_EQ(RegistryGetString(HKCR, ".mp3", ""), "audio/mpeg");
    // With no application for the type there is no open command key.
    EXPECT_FALSE(RegistryKeyExists(HKCR, "audio/mpeg\\shell\\open\\command"));

    WriteDesktopFixture(home_);
    EXPECT_TRUE(RegistryKeyExists(HKCR, ".mp3"));
    auto type = RegistryGetString(HKCR, ".MP3", "");
    ASSERT_EQ(type, "vendor-player.desktop");
    // The desktop id answers as a class key, with shell\open below it.
    EXPECT_TRUE(RegistryKeyExists(HKCR, *type + "\\shell\\open"));
    // The Exec line becomes a command: %U becomes "%1" in quotes, %i is dropped and %%k becomes a
    // literal %k.
    EXPECT_EQ(RegistryGetString(HKCR, *type + "\\shell\\open\\command\\", ""),
              "\"/opt/My Player/bin/player\" --enqueue \"%1\" %k");
    EXPECT_EQ(RegistryGetString(HKCU, ".mp3", ""), std::nullopt) << "only the classes root";
    // A string read as raw data comes back with its terminating zero byte.
    auto raw = RegistryGetBinary(HKCR, ".mp3", "", 255);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->back(), 0) << "read as raw data, text carries its zero";
}

TEST_F(RegistryTest, Mp3FallsBackToAddedAssociationsThenToAnyDeclaringApplication) {
    WriteDesktopFixture(home_);
    // Without a usable default, the added association answers.
    std::filesystem::remove(home_.path("data/applications/vendor/player.desktop"));
    EXPECT_EQ(RegistryGetString(HKCR, ".mp3", ""), "other.desktop");
    // %f of other.desktop also becomes "%1" in quotes.
    EXPECT_EQ(RegistryGetString(HKCR, "other.desktop\\shell\\open\\command", ""), "other \"%1\"");

    // Without any mimeapps.list, the first application declaring the type.
    std::filesystem::remove(home_.path("config/mimeapps.list"));
    // This file also declares audio/mpeg but carries Hidden=true, and the answer stays
    // other.desktop.
    WriteFile(home_.path("usr-share/applications/a-hidden.desktop"),
              "[Desktop Entry]\nType=Application\nHidden=true\nExec=x\nMimeType=audio/mpeg;\n");
    EXPECT_EQ(RegistryGetString(HKCR, ".mp3", ""), "other.desktop");
}

TEST_F(RegistryTest, StoreEntriesWinOverTheDesktop) {
    WriteDesktopFixture(home_);
    // A stored .mp3 key hides the desktop's answer even without a default value, so the read gives
    // nothing rather than the desktop's type.
    ASSERT_TRUE(RegistryCreateKey(HKCR, ".mp3"));
    EXPECT_EQ(RegistryGetString(HKCR, ".mp3", ""), std::nullopt) << "stored key without a default value";
    ASSERT_TRUE(RegistrySetString(HKCR, ".mp3", "", "vendor-player.desktop"));
    ASSERT_TRUE(RegistryCreateKey(HKCR, "vendor-player.desktop\\shell\\open\\command"));
    // The stored open command replaces the one built from the desktop's Exec line.
    ASSERT_TRUE(RegistrySetString(HKCR, "vendor-player.desktop\\shell\\open\\command", "", "mine \"%1\""));
    EXPECT_EQ(RegistryGetString(HKCR, "vendor-player.desktop\\shell\\open\\command", ""), "mine \"%1\"");
}

}  // namespace
}  // namespace velmora::platform
