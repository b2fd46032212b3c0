// Requests the file manager leaves in the exchange area, as the running window takes them.
#include <cstring>

#include "app/exchange_area.h"
#include "tests/app/instance_env.h"
#include "tests/ui/main_window_fixture.h"

namespace velmora::ui {
namespace {

// Points the window at an exchange area named for this process and makes that section fresh before
// each test, removing it again afterwards.
class ShellRequestTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The name is set in the environment before any window opens, overwriting an earlier
        // value.
        setenv("VELMORA_EXCHANGE_AREA", area_.c_str(), 1);
        // A leftover section of the same name is removed first, so Create starts from an empty
        // one.
        platform::SharedSection::Remove(area_);
        ASSERT_TRUE(CreateExchangeSection());
    }
    void TearDown() override {
        // The base teardown runs first; only then is the section removed and the name unset.
        MainWindowTest::TearDown();
        platform::SharedSection::Remove(area_);
        unsetenv("VELMORA_EXCHANGE_AREA");
    }

    // The window as it stands once its start is over: the file request it posts itself at
    // start has been handled.
    CMainDialog& OpenIdle(const std::string& commandLine = {}) {
        CMainDialog& w = Open(commandLine);
        // One pass of the event loop handles the file request the window posts to itself at start.
        QCoreApplication::processEvents();
        return w;
    }
    // A failed write ends only this helper, as ASSERT returns from the function it is in, while
    // the failure is still recorded.
    void Write(const std::function<void(std::uint8_t*)>& change) { ASSERT_TRUE(UpdateExchangeSection(change)); }
    // The read's result is not checked; a failed read returns the ExchangeArea as it was
    // default-constructed.
    ExchangeArea Area() {
        ExchangeArea a;
        ReadExchangeSection(a);
        return a;
    }
    // A second drive F with a two-track disc.
    void AddSecondDrive() {
        std::string audio(2 * kTrackFrames * 2352, '\0');
        test::WriteFile(home_.path("disc2/disc.bin"), audio);
        // Track 2 starts at 00:02:00, two seconds after track 1.
        test::WriteFile(home_.path("disc2/disc.cue"), "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                                      "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n");
        // Drive F is added first and the disc inserted after, as each step is a separate command
        // of the drive tool.
        ASSERT_EQ(test::CorvaneDrive("add F --type 0"), 0);
        ASSERT_EQ(test::CorvaneDrive("insert F " + home_.path("disc2/disc.cue").string()), 0);
    }

    // The process id in the name keeps test processes run side by side from sharing one section.
    std::string area_ = "/velmora-test-shell-" + std::to_string(::getpid());
};

TEST_F(ShellRequestTest, ExtractRequestTicksRowsByTheirTrackAndTakesTheFolder) {
    InsertDisc();
    CMainDialog& w = OpenIdle();
    // Track 3 moved to the top: the request still names tracks, not places.
    w.TrackListView()->SetHighlighted(2);
    // After the move the rows hold tracks 3, 1 and 2, in that order.
    w.RunCommand(cmd::kMoveFirst);
    const std::string folder = home_.path("rips/by request").string();
    // The request names tracks 3, 2, 12, 0 and -1 on drive E, and a folder with trailing blanks.
    Write([&](std::uint8_t* b) { WriteExtractRequest(b, {3, 2, 12, 0, -1}, 'E', folder + "  "); });
    SendMessage(w.handle(), exchange::kExtractRequest, 1, 0);
    // Track 3 is row 0 and track 2 is row 2, so those two are ticked; 12, 0 and -1 match no row.
    EXPECT_EQ(Marks(), (std::vector<bool>{true, false, true}));
    // The trailing blanks are dropped and a '/' is added.
    EXPECT_EQ(CurrentOutputFolder(), folder + "/");
    ASSERT_TRUE(SpinUntil([this] { return RipEnded(); }));
    EXPECT_TRUE(window_->Processing()->state().succeeded());
    // The job covers only the two matched tracks.
    EXPECT_EQ(window_->Processing()->state().total(), 2);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // All five requested numbers are still in the area.
    EXPECT_EQ(Area().trackCount, 5) << "an extract request is only read";

    // Only numbers outside the disc: nothing ticked, nothing started; no folder means the
    // configured one.
    window_->Processing()->close();
    ASSERT_TRUE(SpinUntil([this] { return !window_->CommandBusy(); }));
    // Track 12 is outside the three-track disc and the folder is empty.
    Write([&](std::uint8_t* b) { WriteExtractRequest(b, {12}, 'E', ""); });
    SendMessage(w.handle(), exchange::kExtractRequest, 1, 0);
    QCoreApplication::processEvents();
    // The ticks of the earlier request are cleared, and with nothing ticked no job starts.
    EXPECT_EQ(Marks(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(w.Processing(), nullptr);
    EXPECT_EQ(CurrentOutputFolder(), Settings().OutputFolder);
    EXPECT_TRUE(shown_.empty());
}

TEST_F(ShellRequestTest, ExtractRequestSwitchesToTheDriveItNames) {
    InsertDisc();
    AddSecondDrive();
    // "-DE" makes E the current drive, with its three-track disc.
    CMainDialog& w = OpenIdle("-DE");
    ASSERT_EQ(w.Device().CurrentDriveLetter(), 'E');
    ASSERT_EQ(w.TrackListView()->RowCount(), 3);

    // Asks for track 2 of drive F.
    Write([&](std::uint8_t* b) { WriteExtractRequest(b, {2}, 'F', ""); });
    SendMessage(w.handle(), exchange::kExtractRequest, 1, 0);
    EXPECT_EQ(w.Device().CurrentDriveLetter(), 'F');
    EXPECT_EQ(w.TrackListView()->RowCount(), 2) << "the disc of F is listed";
    // F's disc has two rows; only row 1, track 2, is ticked.
    EXPECT_EQ(Marks(), (std::vector<bool>{false, true}));
    EXPECT_TRUE(w.StatusLine()->text().startsWith("F:"));
    ASSERT_TRUE(SpinUntil([this] { return RipEnded(); }));
    EXPECT_TRUE(window_->Processing()->state().succeeded());
    window_->Processing()->close();
    ASSERT_TRUE(SpinUntil([this] { return !window_->CommandBusy(); }));

    // A letter that names no drive keeps the current one.
    Write([&](std::uint8_t* b) { WriteExtractRequest(b, {1}, 'Q', ""); });
    // Q is not a drive, so the request applies to F, the current one.
    SendMessage(w.handle(), exchange::kExtractRequest, 1, 0);
    EXPECT_EQ(w.Device().CurrentDriveLetter(), 'F');
    // The ticks now follow this request alone: track 1 is ticked and the earlier tick of track 2
    // is gone.
    EXPECT_EQ(Marks(), (std::vector<bool>{true, false}));
}

TEST_F(ShellRequestTest, FileRequestsRunTheFileJobInRequestOrderAndClearTheArea) {
    CMainDialog& w = OpenIdle();
    struct Case {
        std::uint32_t message;
        std::uint32_t kind;
        JobMode mode;
    };
    for (const Case& c : {Case{exchange::kEncodeRequest, exchange::kEncodeWav, JobMode::EncodeFiles},
                          Case{exchange::kDecodeRequest, exchange::kDecodeMp3, JobMode::DecodeFiles}}) {
        // The files are out of alphabetical order, so a job in the same order proves the request
        // order is kept.
        const std::vector<std::string> files{"/music/c.wav", "/music/a.wav", "/music/b.wav"};
        Write([&](std::uint8_t* b) { WriteFileRequest(b, c.kind, '/', "", files, false); });
        SendMessage(w.handle(), c.message, 1, 0);
        ASSERT_NE(w.Processing(), nullptr);
        EXPECT_EQ(w.Processing()->state().mode(), c.mode);
        std::vector<std::string> job;
        // The file job names each track after its source path.
        for (const RipTrack& t : w.Host().FileJob().tracks) job.push_back(t.Title);
        EXPECT_EQ(job, files);
        // After taking the request the area keeps this window's handle, while its file list and
        // kind are cleared.
        const ExchangeArea left = Area();
        EXPECT_EQ(left.mainWindow, w.handle());
        EXPECT_TRUE(left.files.empty());
        EXPECT_EQ(left.fileKind, 0u);
        // The job is let end and its dialog closed, so the busy mark is free for the next case.
        ASSERT_TRUE(SpinUntil([this] { return RipEnded(); }));
        w.Processing()->close();
        ASSERT_TRUE(SpinUntil([&] { return !w.CommandBusy(); }));
    }
}

TEST_F(ShellRequestTest, ABusyWindowLeavesEveryRequestInTheArea) {
    // The slow drive keeps the rip running while the requests arrive.
    InsertDisc(" --speed 1");
    CMainDialog& w = OpenIdle();
    w.RunCommand(cmd::kSelectAll);
    w.RunCommand(cmd::kExtract);
    ASSERT_TRUE(w.CommandBusy());
    // Job size before the requests, to show it does not change.
    const int total = w.Processing()->state().total();

    Write([&](std::uint8_t* b) { WriteFileRequest(b, exchange::kEncodeWav, '/', "", {"/music/a.wav"}, false); });
    SendMessage(w.handle(), exchange::kEncodeRequest, 1, 0);
    Write([&](std::uint8_t* b) { WriteExtractRequest(b, {1}, 'E', ""); });
    SendMessage(w.handle(), exchange::kExtractRequest, 1, 0);
    // Both requests stay in the area untouched, for a later read.
    EXPECT_EQ(Area().files, std::vector<std::string>{"/music/a.wav"});
    EXPECT_EQ(Area().RequestedTracks(), std::vector<int>{1});
    EXPECT_EQ(w.Processing()->state().total(), total) << "the running job is untouched";
    // The ticks from Select All remain; the extract request for track 1 alone was not applied.
    EXPECT_EQ(Marks(), (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(shown_.empty()) << "nothing is reported";
}

// The section is removed after the window has started, so both requests find no section to read.
TEST_F(ShellRequestTest, WithoutASectionNothingHappensAndTheBusyMarkIsCleared) {
    CMainDialog& w = OpenIdle();
    platform::SharedSection::Remove(area_);
    SendMessage(w.handle(), exchange::kEncodeRequest, 1, 0);
    SendMessage(w.handle(), exchange::kExtractRequest, 1, 0);
    // No job starts, and the busy mark that a request takes is released again.
    EXPECT_EQ(w.Processing(), nullptr);
    EXPECT_FALSE(w.CommandBusy());
}

}  // namespace
}  // namespace velmora::ui
