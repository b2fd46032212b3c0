/*
 * Checks the folder side of the emulated drives. Each drive lives in a subfolder of the drives
 * folder, where inserting a cue image publishes one .cda file per audio track and ejecting removes
 * them. FolderTest builds a 525-sector image with two audio tracks and a data track, and it finds
 * a drive's subfolder through DriveFolder. Further tests cover refused shared or foreign-owned
 * folders, failed inserts that leave the drive empty, arrival and removal notices, ejection by
 * START STOP UNIT, the corvane-drive tool run as a child process, the default folder location, and
 * settings that must survive a rewrite.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "cda_files.h"
#include "drive_folder.h"
#include "image_fixture.h"
#include "platform/little_endian.h"

namespace corvane {
namespace {

using test::AudioFrames;
using velmora::platform::GetLE16;
using velmora::platform::GetLE32;

struct FolderTest : ::testing::Test {
    test::DriverFixture fixture;
    std::filesystem::path cue;

    void SetUp() override {
        // 450 audio frames followed by 75 data sectors. Track 2's INDEX 01 at 00:03:00 is LBA 225,
        // and track 3 at 00:06:00 is LBA 450.
        fixture.Write("d.bin", AudioFrames(0, 450) + test::DataSectors(0, 75));
        cue = fixture.Write("d.cue",
                            "FILE d.bin BINARY\n"
                            "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                            "  TRACK 02 AUDIO\n    INDEX 00 00:02:00\n    INDEX 01 00:03:00\n"
                            "  TRACK 03 MODE1/2048\n    INDEX 01 00:06:00\n");
    }
    // Path of one drive's folder under the fixture's drives folder.
    std::filesystem::path Drive(char letter) const { return DriveFolder(fixture.drives(), letter); }
};

TEST_F(FolderTest, PublishesCdaFilesForAudioTracksAndRemovesThemOnEject) {
    fixture.Add('E');
    fixture.Insert('E', cue);
    // Only audio tracks get a .cda file.
    EXPECT_FALSE(std::filesystem::exists(Drive('E') / "Track03.cda"));  // the data track
    const std::string cda = velmora::test::ReadFile(Drive('E') / "Track02.cda");
    // A 44-byte RIFF file: the RIFF header, the CDDA form, and a 24-byte fmt chunk holding version
    // 1, track number 2, a serial, and the start and length first in sectors, then as minutes,
    // seconds and frames.
    ASSERT_EQ(cda.size(), 44u);
    const auto* p = reinterpret_cast<const std::uint8_t*>(cda.data());
    EXPECT_EQ(cda.substr(0, 4), "RIFF");
    // The RIFF size leaves out its first 8 bytes: 44 - 8 = 36.
    EXPECT_EQ(GetLE32(p + 4), 36u);
    EXPECT_EQ(cda.substr(8, 8), "CDDAfmt ");
    EXPECT_EQ(GetLE32(p + 16), 24u);
    EXPECT_EQ(GetLE16(p + 20), 1);
    EXPECT_EQ(GetLE16(p + 22), 2);
    EXPECT_EQ(GetLE32(p + 28), 225u);  // start sector
    EXPECT_EQ(GetLE32(p + 32), 225u);  // to the data track at 450
    // Start 225 + 150 = 00:05:00, length 00:03:00, as frame, second, minute, 0.
    EXPECT_EQ(std::vector<std::uint8_t>(p + 36, p + 44), (std::vector<std::uint8_t>{0, 5, 0, 0, 0, 3, 0, 0}));
    const std::string first = velmora::test::ReadFile(Drive('E') / "Track01.cda");
    EXPECT_EQ(first.substr(24, 4), cda.substr(24, 4));  // one serial for the disc

    // An image path that could not be stored is refused before the disc comes out.
    std::string error;
    // The check on the path comes first and fails it, and the loaded disc's files stay in place.
    EXPECT_FALSE(InsertDisc(fixture.drives(), 'E', fixture.File("line\nbreak.cue"), &error));
    EXPECT_EQ(error, "image path holds a line break");
    EXPECT_TRUE(std::filesystem::exists(Drive('E') / "Track01.cda"));

    ASSERT_TRUE(EjectDisc(fixture.drives(), 'E', &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(Drive('E') / "Track01.cda"));
    EXPECT_FALSE(std::filesystem::exists(Drive('E') / "Track02.cda"));
}

// Without $CORVANE_DRIVES the drives may live in /tmp, where another user can make the
// folder first and plant links in it. Such a folder is refused whole; in the user's own
// folder, a link in place of the failure counter is never written through.
TEST_F(FolderTest, PlantedDrivesFolderOrCounterNeverWritesThroughToTheUsersFiles) {
    namespace fs = std::filesystem;
    // The file that the planted links point at; its content must stay "precious" throughout.
    const fs::path victim = fixture.File("victim.txt");
    velmora::test::WriteFile(victim, "precious");
    const fs::path planted = fixture.File("planted");
    fs::create_directories(planted / "E");
    // Open to all users, which AddDrive refuses with a message naming other users.
    fs::permissions(planted, fs::perms::all);
    fs::create_symlink(victim, planted / "E" / kFailureCounterFileName);
    std::string error;
    DriveConfig config;
    config.failFirst = 2;
    // Named by no one: the folder must be private, and this one is open to all.
    EXPECT_FALSE(AddDrive(planted, 'E', config, &error));
    EXPECT_NE(error.find("other users"), std::string::npos) << error;
    // Gives the folder to a different owner; even once it is private to that owner, it is refused.
    ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
    fs::permissions(planted, fs::perms::owner_all);
    EXPECT_FALSE(AddDrive(planted, 'E', config, &error));
    EXPECT_NE(error.find("another user"), std::string::npos) << error;
    // Inserting into a refused folder fails, and listing finds no drives in it.
    EXPECT_FALSE(InsertDisc(planted, 'E', cue, &error));
    EXPECT_TRUE(ListDrives(planted).empty());

    // The user's own private folder with a counter link left in a drive's folder.
    fs::create_directories(fixture.drives() / "F");
    // A link in place of the failure counter, inside the user's own private drives folder.
    fs::create_symlink(victim, fixture.drives() / "F" / kFailureCounterFileName);
    EXPECT_TRUE(AddDrive(fixture.drives(), 'F', config, &error)) << error;
    // With the counter replaced by a link, no failure is consumed, and the victim keeps its
    // content.
    EXPECT_FALSE(ConsumeDeliveryFailure(fixture.drives() / "F", 2));
    EXPECT_EQ(velmora::test::ReadFile(victim), "precious");
}

TEST_F(FolderTest, ABrokenImageLeavesTheDriveEmpty) {
    fixture.Add('E');
    fixture.Insert('E', cue);
    const auto broken = fixture.Write("broken.cue", "FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 99:99:99\n");
    std::string error;
    // The failed insert still takes out the disc that was loaded: no .cda files remain, and READ
    // TOC reports not ready.
    EXPECT_FALSE(InsertDisc(fixture.drives(), 'E', broken, &error));
    EXPECT_NE(error.find("broken.cue: line 3: bad time"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(Drive('E') / "Track01.cda"));
    std::vector<std::uint8_t> toc(804);
    const auto reply = fixture.Send('E', test::ReadTocCdb(), toc.data(), 804);
    EXPECT_EQ(reply.status, 0x02);
    EXPECT_EQ(reply.senseKey, 0x02);  // not ready: no disc

    // A missing image and an unknown drive letter are both refused.
    EXPECT_FALSE(InsertDisc(fixture.drives(), 'E', fixture.File("absent.cue"), &error));
    EXPECT_FALSE(InsertDisc(fixture.drives(), 'G', cue, &error));
    EXPECT_NE(error.find("no drive G:"), std::string::npos) << error;
}

// Collects notices from the subscription callback under a mutex and wakes waiters on each one,
// since the test waits for notices instead of expecting them at once.
struct NoticeLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> notices;

    // Receives the letter, a nonzero flag for arrival and the pointer given to CorvaneSubscribe,
    // and logs entries such as "E+" or "E-".
    static void Record(char letter, int arrived, void* user) {
        auto* log = static_cast<NoticeLog*>(user);
        std::lock_guard<std::mutex> lock(log->mutex);
        log->notices.push_back(std::string(1, letter) + (arrived ? "+" : "-"));
        log->changed.notify_all();
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        // Waits up to 5 seconds for at least count notices, and returns false on timeout.
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return notices.size() >= count; });
    }
};

TEST_F(FolderTest, RaisesArrivalAndRemovalNotices) {
    fixture.Add('E');
    NoticeLog log;
    // A positive id means the subscription took effect.
    const int id = CorvaneSubscribe(&NoticeLog::Record, &log);
    ASSERT_GT(id, 0);
    fixture.Insert('E', cue);
    ASSERT_TRUE(log.WaitFor(1));
    // Inserting over a loaded disc gives a removal followed by an arrival.
    fixture.Insert('E', cue);  // a new disc: out, then in
    ASSERT_TRUE(log.WaitFor(3));
    std::string error;
    ASSERT_TRUE(EjectDisc(fixture.drives(), 'E', &error));
    ASSERT_TRUE(log.WaitFor(4));
    fixture.Add('F');
    fixture.Insert('F', cue);
    ASSERT_TRUE(log.WaitFor(5));
    // Removing a drive that holds a disc raises its removal notice.
    ASSERT_TRUE(RemoveDrive(fixture.drives(), 'F', &error));
    ASSERT_TRUE(log.WaitFor(6));
    CorvaneUnsubscribe(id);
    {
        std::lock_guard<std::mutex> lock(log.mutex);
        EXPECT_EQ(log.notices, (std::vector<std::string>{"E+", "E-", "E+", "E-", "F+", "F-"}));
    }
    // A tenth of a second is allowed for any late callback before the notices are counted.
    fixture.Insert('E', cue);  // no callback after unsubscribing
    usleep(100000);
    std::lock_guard<std::mutex> lock(log.mutex);
    EXPECT_EQ(log.notices.size(), 6u);
}

// The eject command a host sends (START STOP UNIT with load/eject) takes the image out with
// a removal notice; spinning up, spinning down or loading leave the disc where it is.
TEST_F(FolderTest, StartStopUnitWithLoadEjectTakesTheDiscOut) {
    fixture.Add('E');
    fixture.Insert('E', cue);
    NoticeLog log;
    const int id = CorvaneSubscribe(&NoticeLog::Record, &log);
    ASSERT_GT(id, 0);
    const std::vector<std::uint8_t> testUnitReady(6, 0);
    // Byte 4 values other than eject: 0 stops, 1 starts and 3 starts with load, and each leaves
    // the drive ready.
    for (std::uint8_t keep : {0x00, 0x01, 0x03}) {
        EXPECT_EQ(fixture.Send('E', {0x1B, 0, 0, 0, keep, 0}, nullptr, 0).status, 0) << int(keep);
        EXPECT_EQ(fixture.Send('E', testUnitReady, nullptr, 0).status, 0) << int(keep);
    }
    EXPECT_TRUE(std::filesystem::exists(Drive('E') / "Track01.cda"));

    // Byte 4 = 2 sets the load/eject bit without start, which takes the disc out.
    const test::DriverFixture::Reply eject = fixture.Send('E', {0x1B, 0, 0, 0, 0x02, 0}, nullptr, 0);
    EXPECT_EQ(eject.delivered, 1);
    EXPECT_EQ(eject.status, 0);
    ASSERT_TRUE(log.WaitFor(1));
    CorvaneUnsubscribe(id);
    EXPECT_EQ(log.notices, std::vector<std::string>{"E-"});
    const test::DriverFixture::Reply after = fixture.Send('E', testUnitReady, nullptr, 0);
    // After the eject, TEST UNIT READY gives CHECK CONDITION with medium not present.
    EXPECT_EQ(after.status, 2);
    EXPECT_EQ(after.asc, 0x3A);
    EXPECT_FALSE(std::filesystem::exists(Drive('E') / "Track01.cda"));
}

// Runs corvane-drive with the test's environment; returns its exit status and output.
int RunDriveCommand(const std::string& arguments, std::string* output) {
    // VELMORA_BIN_DIR says where corvane-drive lives; without it, the tool is looked for next to
    // this test's own executable.
    const char* binDir = std::getenv("VELMORA_BIN_DIR");
    std::filesystem::path command =
        binDir ? std::filesystem::path(binDir) / "corvane-drive"
               : std::filesystem::read_symlink("/proc/self/exe").parent_path() / "corvane-drive";
    // Runs through the shell with stderr merged into the output, so arguments are shell words and
    // callers quote paths themselves.
    FILE* pipe = ::popen((command.string() + " " + arguments + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    output->clear();
    char chunk[512];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output->append(chunk, n);
    const int status = ::pclose(pipe);
    // Exit code on a normal exit; -1 if the child ended by a signal or popen failed.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(FolderTest, DriveCommandAddsInsertsListsAndRemoves) {
    std::string out;
    const std::string image = cue.string();
    // A lowercase letter is accepted, --bad takes FIRST-LAST or a single LBA, and --speed takes a
    // form like 8x.
    EXPECT_EQ(RunDriveCommand("add e --type 10 --vendor ACME --speed 8x --bad 10-20 --bad 30 --fail-first 2", &out), 0) << out;
    // Exit status 1 marks an operation that failed and 2 marks malformed arguments, as the error
    // table below checks.
    EXPECT_EQ(RunDriveCommand("add E", &out), 1);
    EXPECT_NE(out.find("already exists"), std::string::npos) << out;
    // The single quotes keep the image path as one shell word.
    EXPECT_EQ(RunDriveCommand("insert E '" + image + "'", &out), 0) << out;
    EXPECT_EQ(RunDriveCommand("list --json", &out), 0);
    EXPECT_NE(out.find("\"letter\": \"E\", \"type\": 10"), std::string::npos) << out;
    // The single bad LBA 30 is listed as the range 30 to 30.
    EXPECT_NE(out.find("\"bad\": [[10, 20], [30, 30]], \"failFirst\": 2"), std::string::npos) << out;
    // The three tracks include the data track.
    EXPECT_NE(out.find("\"tracks\": 3"), std::string::npos) << out;
    EXPECT_NE(out.find("\"speed\": 8"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(Drive('E') / "Track01.cda"));
    EXPECT_EQ(RunDriveCommand("eject E", &out), 0) << out;
    EXPECT_EQ(RunDriveCommand("list", &out), 0);
    EXPECT_NE(out.find("no disc"), std::string::npos) << out;
    EXPECT_EQ(RunDriveCommand("remove E", &out), 0) << out;
    // remove deletes the drive's folder.
    EXPECT_FALSE(std::filesystem::exists(Drive('E')));

    const struct {
        const char* arguments;
        int status;
        const char* message;
    } errors[] = {
        {"", 2, "no command given"},
        {"add B", 2, "drive letter must be D to Z"},
        {"add F --type 13", 2, "--type must be 0 to 12"},
        {"add F --vendor TOOLONGVENDOR", 2, "longer than 8 characters"},
        {"add F --bad 9-3", 2, "--bad must be FIRST-LAST"},
        {"add F --speed fast", 2, "--speed must be like 8x"},
        {"insert F", 2, "needs a drive letter and an image"},
        {"eject G", 1, "no drive G:"},
        {"frobnicate", 2, "unknown command"},
    };
    for (const auto& e : errors) {
        EXPECT_EQ(RunDriveCommand(e.arguments, &out), e.status) << e.arguments << ": " << out;
        EXPECT_NE(out.find(e.message), std::string::npos) << e.arguments << ": " << out;
    }
    EXPECT_EQ(RunDriveCommand("add F", &out), 0) << out;
    // none.cue does not exist, and the message reports both the failed insert and that the drive
    // is left with no disc.
    EXPECT_EQ(RunDriveCommand("insert F '" + fixture.File("none.cue").string() + "'", &out), 1);
    EXPECT_NE(out.find("cannot insert"), std::string::npos) << out;
    EXPECT_NE(out.find("the drive has no disc"), std::string::npos) << out;
    EXPECT_EQ(RunDriveCommand("--help", &out), 0);
    EXPECT_NE(out.find("Usage: corvane-drive"), std::string::npos);
}

TEST(DrivesFolder, DefaultsToTheRuntimeFolder) {
    velmora::test::TempHome home;
    // Resolves to the corvane folder under the runtime folder within TempHome's root.
    EXPECT_EQ(DefaultDrivesFolder(), home.root() / "runtime" / "corvane");
    EXPECT_EQ(CorvaneOpen(), nullptr);  // not installed until the folder exists
    // CORVANE_DRIVES overrides the default.
    setenv("CORVANE_DRIVES", (home.root() / "elsewhere").c_str(), 1);
    EXPECT_EQ(DefaultDrivesFolder(), home.root() / "elsewhere");
    std::string error;
    // Adding the first drive creates the folder, with access for its owner alone.
    ASSERT_TRUE(AddDrive(DefaultDrivesFolder(), 'D', DriveConfig{}, &error)) << error;
    EXPECT_EQ(std::filesystem::status(home.root() / "elsewhere").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // Once the folder exists, the driver opens.
    CorvaneHandle* handle = CorvaneOpen();
    EXPECT_NE(handle, nullptr);
    CorvaneClose(handle);
    unsetenv("CORVANE_DRIVES");
}

// Whatever the settings file accepts is written back to the same settings; a value that
// could not survive that (a line break in it) is refused with a clear error.
TEST(DriveConfigFile, AcceptedSettingsSurviveARewrite) {
    const struct {
        const char* text;
        const char* error;  // nullptr: accepted
    } cases[] = {
        {"type=7\r\nvendor=PLEXTOR\r\nbad=1-2\r\nbad=9-9\r\nimage=/d/a b.cue\r\nlater-key=x\r\n", nullptr},
        {"image=/d/a.cue\r\r\n", "image path holds a line break"},
        {"drive-id=12-3\r\r\n", "drive id holds a line break"},
        {"disc-id=\r\r", "disc id holds a line break"},
    };
    velmora::test::TempHome home;
    for (const auto& c : cases) {
        std::string error;
        // CRLF line ends are accepted, but a stray \r before them leaves a line break inside the
        // value, which is refused; unknown keys such as later-key are accepted.
        const auto parsed = ParseConfig(c.text, &error);
        if (c.error) {
            EXPECT_FALSE(parsed) << c.text;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
            continue;
        }
        ASSERT_TRUE(parsed) << error;
        // The round trip goes through the settings file under the temporary root.
        ASSERT_TRUE(WriteDriveConfig(home.root(), *parsed, &error)) << error;
        DriveConfig again;
        ASSERT_TRUE(ReadDriveConfig(home.root(), &again, &error)) << error;
        EXPECT_EQ(SerializeConfig(again), SerializeConfig(*parsed));
        // The space in the image path survives without quoting.
        EXPECT_EQ(again.image, "/d/a b.cue");
    }
    DriveConfig config;
    // ValidateConfig applies the same line-break rule to a value set in code rather than parsed.
    config.image = "/d/a.cue\r";
    std::string error;
    EXPECT_FALSE(ValidateConfig(config, &error));
}

}  // namespace
}  // namespace corvane
