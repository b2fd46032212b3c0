// The extension's class and its registration, called in this process as a host would.
#include "shellext/context_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "platform/registry.h"
#include "shellext/hand_over.h"
#include "shellext/registration.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_home.h"
#include "tests/support/virtual_drive.h"

namespace velmora::shell {
namespace {

namespace fs = std::filesystem;
using platform::RegistryRoot;

std::int32_t Count(void* c) { return static_cast<std::int32_t>(static_cast<std::vector<std::string>*>(c)->size()); }
std::int32_t Path(void* c, std::int32_t i, char* buffer, std::uint32_t size) {
    const std::string& p = static_cast<std::vector<std::string>*>(c)->at(static_cast<std::size_t>(i));
    std::snprintf(buffer, size, "%s", p.c_str());
    return static_cast<std::int32_t>(p.size());
}

class ContextMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        drives_ = home_.path("drives");
        fs::create_directories(drives_);
        setenv("CORVANE_DRIVES", drives_.c_str(), 1);
        // Each track is 150 sectors of 2352 bytes, which is two seconds at 75 sectors a second. So
        // the bin holds 3 × 150 × 2352 = 1,058,400 zero bytes, and the cue's INDEX 01 times
        // 00:00:00, 00:02:00 and 00:04:00 start the tracks back to back.
        test::WriteFile(home_.path("disc/disc.bin"), std::string(3 * 150 * 2352, '\0'));
        test::WriteFile(home_.path("disc/disc.cue"),
                        "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                        "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n  TRACK 03 AUDIO\n    INDEX 01 00:04:00\n");
        // The drive must be added before a disc can be inserted into it. An ASSERT in SetUp stops
        // the test body from running on a missing drive.
        ASSERT_EQ(test::CorvaneDrive("add E"), 0);
        ASSERT_EQ(test::CorvaneDrive("insert E " + home_.path("disc/disc.cue").string()), 0);
    }
    // The variable is process-wide, so it is cleared here to keep it out of tests that run later
    // in the same executable.
    void TearDown() override { unsetenv("CORVANE_DRIVES"); }

    // Builds a two-digit track name under drive E: Track(3) gives ".../drives/E/Track03.cda".
    std::string Track(int n) const {
        char name[32];
        std::snprintf(name, sizeof name, "Track%02d.cda", n);
        return (drives_ / "E" / name).string();
    }
    std::string File(const std::string& name, const std::string& bytes = "data") const {
        test::WriteFile(home_.path(name), bytes);
        return home_.path(name).string();
    }

    // paths_ is a member, so the vector outlives this call. The data object is a local that exists
    // only for the duration of Initialize, and its Count and Path callbacks read paths_ through
    // the context pointer.
    CorvaneResult Init(CorvaneContextMenu& menu, std::vector<std::string> paths, const char* folder = nullptr) {
        paths_ = std::move(paths);
        const CorvaneDataObject data{&paths_, Count, Path};
        return menu.Initialize(folder, &data);
    }

    test::TempHome home_;
    fs::path drives_;
    std::vector<std::string> paths_;
};

TEST_F(ContextMenuTest, SelectionsAcceptedAndRefused) {
    ASSERT_TRUE(fs::exists(Track(3)));
    // A copy with an upper-case name inside the drive folder is expected to count as a track, so
    // the name and extension are matched without regard to case.
    const std::string upper = (drives_ / "E" / "TRACK01.CDA").string();
    fs::copy_file(Track(1), upper);
    // The same bytes outside the drive folder are refused, so where the file lives decides whether
    // it is a track, not what it holds.
    const std::string outside = File("copy/Track01.cda", test::ReadFile(Track(1)));
    // Track09 does not exist on a three-track disc, so this FIFO is the only file by that name. It
    // is expected to be refused even though its name looks like a track.
    const std::string fifo = (drives_ / "E" / "Track09.cda").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string wav = File("a.wav"), wav2 = File("B.WAV"), mp3 = File("c.mp3");
    fs::create_directories(home_.path("folder.wav"));
    std::vector<std::string> many(101, wav);
    // 250 characters plus ".wav" is a 254-byte name, which still fits a single directory entry, so
    // the file exists. Only the length of the full path makes the selection fail.
    const std::string longPath = File(std::string(250, 'x') + ".wav");

    struct Case {
        const char* what;
        std::vector<std::string> paths;
        SelectionKind kind;  // None: refused
    };
    const Case cases[] = {
        {"tracks of a drive", {Track(3), upper, Track(2)}, SelectionKind::Extract},
        {"wav files", {wav, wav2}, SelectionKind::Encode},
        {"an mp3 file", {mp3}, SelectionKind::Decode},
        {"101 files", many, SelectionKind::None},
        {"no file", {}, SelectionKind::None},
        {"wav and mp3", {wav, mp3}, SelectionKind::None},
        {"a folder", {home_.path("folder.wav").string()}, SelectionKind::None},
        {"a track copied off the drive", {outside}, SelectionKind::None},
        {"a FIFO named like a track", {Track(1), fifo}, SelectionKind::None},
        {"another type", {File("notes.txt")}, SelectionKind::None},
        {"a path longer than the area holds", {longPath}, SelectionKind::None},
        {"a missing file", {home_.path("gone.wav").string()}, SelectionKind::None},
    };
    // Every case gets a fresh menu, so no state from an earlier case can accept or refuse a later
    // one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CorvaneContextMenu menu;
        const bool accepted = Init(menu, c.paths) == CORVANE_S_OK;
        EXPECT_EQ(accepted, c.kind != SelectionKind::None);
        EXPECT_EQ(menu.Valid(), accepted);
        std::string entry;
        // The host callback records the command id followed by the item text and reports one item
        // added.
        CorvaneMenu host{&entry, [](void* e, std::uint32_t, std::uint32_t id, const char* text) {
                             *static_cast<std::string*>(e) = std::to_string(id) + text;
                             return 1;
                         }};
        // The first command id is 7. An accepted selection adds one item and returns 1, making
        // entry "7" followed by the kind's menu text. A refused selection adds none, so the
        // callback never runs and entry stays empty.
        EXPECT_EQ(menu.QueryContextMenu(&host, 0, 7), accepted ? 1 : 0);
        EXPECT_EQ(entry, accepted ? "7" + std::string(MenuText(c.kind)) : "");
        if (accepted) {
            // Paths come back in the order they were selected, not sorted: Track03, TRACK01,
            // Track02 in the first case.
            EXPECT_EQ(menu.Paths(), c.paths);
        }
    }
    CorvaneContextMenu menu;
    ASSERT_EQ(Init(menu, {Track(2)}), CORVANE_S_OK);
    // The drive letter comes from the folder the track sits in, E here.
    EXPECT_EQ(menu.DriveLetter(), 'E');
    EXPECT_EQ(menu.Initialize(nullptr, nullptr), CORVANE_E_FAIL) << "no data object";
}

TEST_F(ContextMenuTest, HelpTextIsCutToTheBuffer) {
    CorvaneContextMenu menu;
    ASSERT_EQ(Init(menu, {File("a.mp3")}), CORVANE_S_OK);
    char small[10];
    std::memset(small, 'x', sizeof small);
    // The buffer is first filled with 'x' so that the result shows where the copy stopped. Ten
    // bytes take nine characters and a terminator, so the help text is cut to "Decode MP".
    EXPECT_EQ(menu.GetCommandString(0, CORVANE_GCS_HELPTEXTA, small, sizeof small), CORVANE_S_OK);
    EXPECT_EQ(std::string(small), "Decode MP");
    wchar_t wide[64];
    // For the wide variant the size is counted in wchar_t units, and 64 holds the whole text.
    EXPECT_EQ(menu.GetCommandString(0, CORVANE_GCS_HELPTEXTW, wide, 64), CORVANE_S_OK);
    EXPECT_EQ(std::wstring(wide), L"Decode MP3 to WAV with Velmora.");
    // Validation succeeds for command 0 without any buffer.
    EXPECT_EQ(menu.GetCommandString(0, CORVANE_GCS_VALIDATEA, nullptr, 0), CORVANE_S_OK);
    // Only command 0 exists, so command 1 is rejected. So is the unknown flag value 4 on the next
    // line.
    EXPECT_EQ(menu.GetCommandString(1, CORVANE_GCS_HELPTEXTA, small, sizeof small), CORVANE_E_INVALIDARG);
    EXPECT_EQ(menu.GetCommandString(0, 4, small, sizeof small), CORVANE_E_INVALIDARG);
}

TEST(ExtractCommandLine, AsTheProgramReadsIt) {
    // The format is "-A" with the track numbers in the given order, two spaces, then "-D" with the
    // drive letter. " -F" and the folder are appended only when the folder is not empty, and a -1
    // is passed through unchanged.
    EXPECT_EQ(ExtractCommandLine({3, 1, 7}, 'E', "/home/u/Rips"), "-A3,1,7  -DE -F/home/u/Rips");
    EXPECT_EQ(ExtractCommandLine({3, 1, 7}, 'E', ""), "-A3,1,7  -DE");
    EXPECT_EQ(ExtractCommandLine({-1}, 'F', ""), "-A-1  -DF");
}

class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No MIME database and no desktop applications unless a test writes them.
        setenv("XDG_DATA_DIRS", home_.path("usr-share").c_str(), 1);
    }
    void TearDown() override { unsetenv("XDG_DATA_DIRS"); }
    // Has and Value both look only under ClassesRoot, where the registration writes its keys.
    static bool Has(const std::string& key) { return platform::RegistryKeyExists(RegistryRoot::ClassesRoot, key); }
    static std::optional<std::string> Value(const std::string& key, const std::string& name = "") {
        return platform::RegistryGetString(RegistryRoot::ClassesRoot, key, name);
    }
    test::TempHome home_;
};

TEST_F(RegistrationTest, WritesAndRemovesTheClassTheHandlersAndTheFileManagerActions) {
    const std::string clsid = CORVANE_CLSID_CONTEXT_MENU;
    const std::string classKey = "CLSID\\" + clsid;
    const std::string handler = "\\shellex\\ContextMenuHandlers\\CorvaneExt";
    const std::string drop = "Directory\\shellex\\DragDropHandlers\\CorvaneExt";

    // Even without the desktop's MIME database every type is known, so every type gets
    // the handler.
    test::MessageRecorder messages;
    // With no globs2 file, the registration falls back to its own type names: application/x-cda,
    // audio/mpeg and audio/x-wav.
    EXPECT_EQ(RegisterServer("/opt/v/lib/libCorvaneExt.so", "/opt/v/bin/corvane-shell"), CORVANE_S_OK);
    EXPECT_EQ(Value(".cda"), "application/x-cda");
    EXPECT_EQ(Value(drop), clsid);
    for (const char* type : {"application/x-cda", "audio/mpeg", "audio/x-wav"}) EXPECT_EQ(Value(type + handler), clsid);

    // The MIME database's own names win.
    test::WriteFile(home_.path("usr-share/mime/globs2"), "50:audio/x-mp3:*.mp3\n50:audio/wav:*.wav\n");
    // Registering again after globs2 exists attaches the handler under the database's names
    // audio/x-mp3 and audio/wav.
    EXPECT_EQ(RegisterServer("/opt/v/lib/libCorvaneExt.so", "/opt/v/bin/corvane-shell"), CORVANE_S_OK);
    for (const char* type : {"audio/x-mp3", "audio/wav"}) EXPECT_EQ(Value(type + handler), clsid);
    const std::pair<std::string, std::string> expected[] = {
        {"CorvaneExt.CorvaneContextMenu.1", "CorvaneContextMenu Class"},
        {"CorvaneExt.CorvaneContextMenu.1\\CLSID", clsid},
        {"CorvaneExt.CorvaneContextMenu", "CorvaneContextMenu Class"},
        {"CorvaneExt.CorvaneContextMenu\\CLSID", clsid},
        {"CorvaneExt.CorvaneContextMenu\\CurVer", "CorvaneExt.CorvaneContextMenu.1"},
        {classKey, "CorvaneContextMenu Class"},
        {classKey + "\\ProgID", "CorvaneExt.CorvaneContextMenu.1"},
        {classKey + "\\VersionIndependentProgID", "CorvaneExt.CorvaneContextMenu"},
        {classKey + "\\InprocServer32", "/opt/v/lib/libCorvaneExt.so"},
        {classKey + "\\TypeLib", "{B17213E3-499E-11D4-9FC1-5254ABDF26FA}"},
        {"TypeLib\\{B17213E3-499E-11D4-9FC1-5254ABDF26FA}\\1.0", "CorvaneExt 1.0 Type Library"},
        {"Interface\\{B17213F2-499E-11D4-9FC1-5254ABDF26FA}", "ICorvaneContextMenu Interface"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(Value(key), value) << key;
    EXPECT_EQ(Value(classKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_TRUE(Has(classKey + "\\Programmable"));

    // Each action file must be mode 0755 and start the given host. The shell form passes "$@" and
    // the desktop-entry form passes %F, both after "--".
    for (const std::string& path : FileManagerActionPaths()) {
        SCOPED_TRACE(path);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0755u);
        const std::string text = test::ReadFile(path);
        const bool runsTheHost = text.find("exec '/opt/v/bin/corvane-shell' -- \"$@\"") != std::string::npos ||
                                 text.find("Exec=\"/opt/v/bin/corvane-shell\" -- %F") != std::string::npos;
        EXPECT_TRUE(runsTheHost) << text;
    }
    // The second action path is limited to track files by its MimeType line.
    EXPECT_NE(test::ReadFile(FileManagerActionPaths()[1]).find("MimeType=application/x-cda;"), std::string::npos);
    // Track files get their type, and the user's MIME database knows it.
    EXPECT_NE(test::ReadFile(CdaTypeDefinitionPath()).find("<glob pattern=\"*.cda\"/>"), std::string::npos);
    EXPECT_TRUE(fs::exists(home_.path("data/mime/application/x-cda.xml")));

    // The second round unregisters when nothing is left, which must also return S_OK and leave the
    // same state.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(UnregisterServer(), CORVANE_S_OK) << "nothing left to remove is no failure";
        for (const char* key : {"CorvaneExt.CorvaneContextMenu.1", "CorvaneExt.CorvaneContextMenu",
                                "TypeLib\\{B17213E3-499E-11D4-9FC1-5254ABDF26FA}"})
            EXPECT_FALSE(Has(key)) << key;
        EXPECT_FALSE(Has(classKey));
        // Only the extension's own subkey under CLSID is removed, not CLSID itself.
        EXPECT_TRUE(Has("CLSID")) << "never removed";
        EXPECT_FALSE(Has(drop));
        for (const char* type : {"application/x-cda", "audio/x-mp3", "audio/wav"}) EXPECT_FALSE(Has(type + handler));
        for (const std::string& path : FileManagerActionPaths()) EXPECT_FALSE(fs::exists(path)) << path;
        EXPECT_FALSE(fs::exists(CdaTypeDefinitionPath()));
    }
    // Neither registration nor the two removals may show any message box.
    EXPECT_TRUE(messages.Texts().empty());

    // A type whose stored key lost its program id: unregistration says so and stops.
    ASSERT_TRUE(platform::RegistryCreateKey(RegistryRoot::ClassesRoot, ".mp3"));
    // Even with the .mp3 key lacking its value, the result is still S_OK. The failure shows up
    // only as the single recorded message.
    EXPECT_EQ(UnregisterServer(), CORVANE_S_OK);
    ASSERT_EQ(messages.requests.size(), 1u);
    EXPECT_EQ(messages.requests[0].text, "RegQueryValueEx registry error!");
    EXPECT_EQ(messages.requests[0].title, "Test");
}

// The action files' names may already be taken: the user's own script, a link to a
// service menu kept elsewhere, a folder. Those are never written over, followed or
// removed, and the registration says that it failed.
TEST_F(RegistrationTest, FilesThatAreNotOursAreNeverWrittenOrRemoved) {
    // The first three action names are taken before registering, and the fourth stays free.
    const std::vector<std::string> paths = FileManagerActionPaths();
    const std::string script = paths[0], linked = paths[1], folder = paths[2];
    test::WriteFile(script, "#!/bin/sh\necho my own\n");
    fs::permissions(script, fs::perms::owner_all, fs::perm_options::replace);
    test::WriteFile(home_.path("kept/menu.desktop"), "[Desktop Entry]\n");
    fs::create_directories(fs::path(linked).parent_path());
    fs::create_symlink(home_.path("kept/menu.desktop"), linked);
    fs::create_directories(folder);

    // One taken name is enough to make the whole registration fail. The free name is still
    // written, as the check on paths[3] shows.
    EXPECT_EQ(RegisterServer("/opt/v/lib/libCorvaneExt.so", "/opt/v/bin/corvane-shell"), CORVANE_E_FAIL);
    EXPECT_EQ(test::ReadFile(script), "#!/bin/sh\necho my own\n");
    struct stat st {};
    ASSERT_EQ(stat(script.c_str(), &st), 0);
    // The owner-only mode 0700 set above is untouched, so the script's permissions were not
    // rewritten.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::is_symlink(linked));
    EXPECT_EQ(test::ReadFile(home_.path("kept/menu.desktop")), "[Desktop Entry]\n");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_NE(test::ReadFile(paths[3]).find("Decode with Velmora"), std::string::npos) << "free names are written";

    // One of ours that the user edited (the mark line gone) is theirs now.
    std::string edited = test::ReadFile(paths[3]);
    // Dropping everything up to and including the first newline removes the mark line, so the file
    // is no longer recognised as written by the registration.
    edited.erase(0, edited.find('\n') + 1);
    test::WriteFile(paths[3], edited);
    // Unregistering still succeeds while it leaves the edited file, the script and the link in
    // place.
    EXPECT_EQ(UnregisterServer(), CORVANE_S_OK);
    EXPECT_TRUE(fs::exists(paths[3]));
    EXPECT_TRUE(fs::exists(script));
    EXPECT_TRUE(fs::is_symlink(linked));
    EXPECT_FALSE(fs::exists(CdaTypeDefinitionPath())) << "ours is removed";
}

}  // namespace
}  // namespace velmora::shell
