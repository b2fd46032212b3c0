// The main window against bad input: junk command lines, out-of-range settings, a drive
// that goes away during a rip, a stale exchange area, and keys pressed while a modal
// dialog covers the window. Each case checks that the window stays usable.
#include <QMessageBox>
#include <algorithm>

#include "app/command_line.h"
#include "app/exchange_area.h"
#include "tests/app/instance_env.h"
#include "tests/ui/main_window_fixture.h"

namespace velmora::ui {
namespace {

// Adds a usability check and a full close to the window fixture, so each case of a loop starts
// from a closed window.
class MainWindowInputTest : public MainWindowTest {
protected:
    // The list is readable again after a Refresh: the window did not lose its drive.
    void ExpectUsable() {
        shown_.clear();
        // A refresh reads the table of contents again; kTracks rows and no message show the drive
        // is still the window's.
        window_->RunCommand(cmd::kRefreshToc);
        EXPECT_EQ(window_->TrackListView()->RowCount(), kTracks);
        EXPECT_TRUE(shown_.empty()) << shown_.front();
        // A null grab would mean the list could not paint.
        EXPECT_FALSE(window_->TrackListView()->viewport()->grab().isNull());
    }
    // Waits for a running rip and closes its dialog first, since the command keeps the busy mark
    // until then, and destroys the window only after the mark is gone.
    void CloseWindow() {
        if (window_->Processing()) {
            SpinUntil([this] { return RipEnded(); });
            window_->Processing()->close();
        }
        SpinUntil([this] { return !window_->CommandBusy(); });
        window_.reset();
    }
};

// The folder without its trailing separators: a folder from the settings and one from the
// command line differ only in that.
std::string Folder(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // Example: "/music//" loses both slashes and gives "/music"; "/" stays as it is because the
    // loop stops at one character.
    return path;
}

// Comma-separated numbers from `from` upwards: NumberList(4, 3) gives "4,5,6", with no comma
// before the first.
std::string NumberList(int from, int count) {
    std::string list;
    for (int n = from; n < from + count; ++n) list += (list.empty() ? "" : ",") + std::to_string(n);
    return list;
}

TEST_F(MainWindowInputTest, JunkCommandLinesAreIgnoredQuietly) {
    InsertDisc();
    Open();
    // The folder a clean start picks, which every junk line must leave in place.
    const std::string defaultFolder = CurrentOutputFolder();
    CloseWindow();
    // "plain" is a file, so a folder below it cannot be made; the last check proves no attempt
    // created one.
    test::WriteFile(home_.path("plain"), "a file, not a folder");
    // This folder does not exist yet; the last case names it on its command line and expects it as
    // the output folder afterwards.
    const std::string created = home_.path("d\xC3\xA9j\xE0 vu").string();

    struct Case {
        std::string line;
        std::vector<bool> marks;
        std::string folder;  // the output folder afterwards
    };
    // One entry per row of the three-track disc, all unticked.
    const std::vector<bool> none{false, false, false};
    // Each line is handed to Open as the window's command line; marks are the expected ticks per
    // row and folder the output folder afterwards.
    const Case cases[] = {
        {"-A", none, defaultFolder},
        {"-A,,,", none, defaultFolder},
        {"-A1,x,3", {true, false, false}, defaultFolder},
        {"-A99999999999", none, defaultFolder},
        {"-A-3", none, defaultFolder},
        {"-A0  -D", none, defaultFolder},
        {"-A0  -DZ", none, defaultFolder},
        {"-A0  -F", none, defaultFolder},
        {"-A0  -F   ", none, defaultFolder},
        {"-A0  -F" + home_.path("plain/sub").string(), none, defaultFolder},
        // Only the first 100 numbers count: the 101st, a real track, is dropped.
        {"-A" + NumberList(4, 100) + ",1", none, defaultFolder},
        {"-A" + NumberList(4, 150), none, defaultFolder},
        {"-A" + std::string(10000, '7'), none, defaultFolder},
        {"-A0  -F" + home_.path(std::string(10000, 'x')).string(), none, defaultFolder},
        {"-A\xFF\xFE,2  -D\xFF -F" + created, none, created},
    };
    for (const Case& c : cases) {
        // Only the first 80 characters go into the trace, since some lines run to 10000
        // characters.
        SCOPED_TRACE(c.line.substr(0, 80));
        Open(c.line);
        EXPECT_TRUE(window_->isVisible());
        EXPECT_EQ(Marks(), c.marks);
        EXPECT_EQ(Folder(CurrentOutputFolder()), Folder(c.folder));
        EXPECT_TRUE(shown_.empty()) << shown_.front();
        // Lets a start-up Extract, which the command line posts, reach the window before the
        // dialog is looked for.
        QCoreApplication::processEvents();
        const bool anyMark = std::find(c.marks.begin(), c.marks.end(), true) != c.marks.end();
        // A Processing dialog appears exactly when the line ticked some row.
        EXPECT_EQ(window_->Processing() != nullptr, anyMark);
        // A started rip is let finish and its dialog closed, so the busy mark is gone before the
        // refresh check.
        if (anyMark) {
            ASSERT_TRUE(SpinUntil([this] { return RipEnded(); }));
            window_->Processing()->close();
            SpinUntil([this] { return !window_->CommandBusy(); });
        }
        ExpectUsable();
        CloseWindow();
    }
    // The folder below the plain file was never made.
    EXPECT_FALSE(std::filesystem::exists(home_.path("plain/sub")));
}

TEST_F(MainWindowInputTest, OutOfRangeGeometryAndColoursStillOpenAPaintedWindow) {
    InsertDisc();
    struct Case {
        const char* width;
        const char* height;
        const char* colour;
        QSize size;
    };
    // Sizes read from the file land on these values, e.g. 900x700 opens at 600x380 and unreadable
    // or too-small values at 420x352; every colour is outside the 24-bit range (16777216 is one
    // past its largest value) or not a number.
    const Case cases[] = {
        {"900", "700", "-1", {600, 380}},
        {"300", "200", "16777216", {420, 352}},
        {"580", "380", "4294967295", {580, 380}},
        {"abc", "", "green", {420, 352}},
        {"99999999999", "-99999999999", "99999999999999999999", {600, 352}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + "x" + c.height + " colour " + c.colour);
        // Builds a Settings.ini with a [Misc] size and a [COLOR] section for this case.
        std::string ini = std::string("[Misc]\nWindowWidth=") + c.width + "\nWindowHeight=" + c.height + "\n[COLOR]\n";
        // All five colour keys take the same bad value.
        for (const char* key : {"TextColor", "TextSelColor", "BackgroundColor", "StatusLineColor", "TextShadowColor"})
            ini += std::string(key) + "=" + c.colour + "\n";
        // Overwrites the settings file for each case, so no case sees the previous one's values.
        test::WriteFile(home_.path("home/Settings.ini"), ini);
        CMainDialog& w = Open();
        EXPECT_EQ(w.size(), c.size);
        ASSERT_EQ(w.TrackListView()->RowCount(), kTracks);
        // A highlighted row makes the selection colours part of the painted grab too.
        w.TrackListView()->SetHighlighted(1);
        EXPECT_FALSE(w.grab().isNull());
        ExpectUsable();
        CloseWindow();
    }
}

TEST_F(MainWindowInputTest, DriveGoneDuringARipFailsTheJobAndLeavesTheWindowUsable) {
    struct Case {
        const char* takeAway;
        const char* bringBack;
    };
    // Eject leaves the drive with its door open; remove takes the drive away, so that case adds it
    // back with type 0 afterwards.
    const Case cases[] = {
        {"eject E", ""},
        {"remove E", "add E --type 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.takeAway);
        // The slow speed keeps the rip inside its first track long enough to take the drive away
        // mid-read.
        InsertDisc(" --speed 1x");
        CMainDialog& w = Open();
        w.TrackListView()->SetAllChecked(true);
        w.RunCommand(cmd::kExtract);
        ASSERT_NE(w.Processing(), nullptr);
        QTest::qWait(300);  // the worker is reading the first track
        // The rip must still be running for the failure to come from the missing drive.
        ASSERT_FALSE(RipEnded());
        // The drive tool returns 0 when its command succeeds.
        ASSERT_EQ(test::CorvaneDrive(c.takeAway), 0);
        ASSERT_TRUE(SpinUntil([this] { return RipEnded(); }));
        ProcessingDialog* d = w.Processing();
        EXPECT_FALSE(d->state().succeeded());
        EXPECT_EQ(d->currentPage(), d->failurePage());
        // The failure leaves at least one line in the log.
        EXPECT_FALSE(Log().Lines().empty());
        EXPECT_TRUE(w.CommandBusy());  // held until the dialog closes
        d->close();
        ASSERT_TRUE(SpinUntil([&] { return !w.CommandBusy(); }));

        // The eject case has an empty string here, whose first character is the terminator, so
        // nothing is added back.
        if (*c.bringBack) {
            ASSERT_EQ(test::CorvaneDrive(c.bringBack), 0);
        }
        // The disc goes back into E so the usability check finds kTracks rows again.
        ASSERT_EQ(test::CorvaneDrive("insert E " + home_.path("disc/disc.cue").string()), 0);
        ExpectUsable();
        CloseWindow();
        // Drive E is taken away again before the next case inserts its disc.
        ASSERT_EQ(test::CorvaneDrive("remove E"), 0);
    }
}

TEST_F(MainWindowInputTest, StaleExchangeAreaIsTakenOverAtStart) {
    InsertDisc();
    test::InstanceEnv env;
    struct Case {
        const char* name;
        std::uint8_t fill;  // every byte of the record before the fields below
        std::int32_t trackCount;
        std::uint32_t fileKind;
    };
    const Case cases[] = {
        {"junk counts, no files", 0x00, 1000000, 7},
        {"negative count", 0x00, -5, 0},
        {"all bytes junk", 0xAB, 0x7FFFFFFF, 0xABABABAB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The section is made again for each case, since the end of the case removes it.
        CreateExchangeSection();
        ASSERT_TRUE(UpdateExchangeSection([&](std::uint8_t* bytes) {
            // Every byte of the record gets the case's fill first; only the three fields below are
            // then set on top of it.
            std::fill(bytes, bytes + exchange::kRecordSize, c.fill);
            platform::PutLE32(bytes + exchange::kMainWindowOffset, 0xDEADBEEF);  // a window long gone
            // A negative count is stored as its 32-bit pattern, so -5 becomes 0xFFFFFFFB.
            platform::PutLE32(bytes + exchange::kTrackCountOffset, static_cast<std::uint32_t>(c.trackCount));
            platform::PutLE32(bytes + exchange::kFileKindOffset, c.fileKind);
        }));
        CMainDialog& w = Open();
        QTest::qWait(100);  // the posted file request is handled
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.Initialised());
        ExchangeArea area;
        ASSERT_TRUE(ReadExchangeSection(area));
        // The window takes the area over by writing its own handle into it.
        EXPECT_EQ(area.mainWindow, w.handle());
        // Whatever count was left, the window resets it to 0.
        EXPECT_EQ(area.trackCount, 0);
        CloseWindow();
        // Removing the section makes the next case start from a new one.
        platform::SharedSection::Remove(env.areaName());
    }
}

TEST_F(MainWindowInputTest, KeysRunCommandsOnlyWhileTheMainWindowIsActive) {
    InsertDisc();
    CMainDialog& w = Open();
    QApplication::setActiveWindow(&w);
    // Activation can arrive later than the call, so the test spins until this window is active.
    ASSERT_TRUE(SpinUntil([&] { return QApplication::activeWindow() == &w; }));
    // With nothing ticked Extract answers with a message: the key reached the command.
    QTest::keyClick(&w, Qt::Key_X, Qt::ControlModifier);
    QCoreApplication::processEvents();
    // Exactly one message: Extract ran and answered that nothing is ticked.
    EXPECT_EQ(shown_.size(), 1u);

    // A dialog over the window, modal or not, takes the keys for itself.
    for (const bool modal : {true, false}) {
        SCOPED_TRACE(modal ? "modal" : "modeless");
        shown_.clear();
        // The box has the window as its parent, so it sits over it.
        QMessageBox box(QMessageBox::Information, "Velmora", "over the window", QMessageBox::Ok, &w);
        box.setModal(modal);
        box.show();
        QApplication::setActiveWindow(&box);
        ASSERT_TRUE(SpinUntil([&] { return QApplication::activeWindow() == &box; }));
        // The key goes to the box; no message afterwards means Extract did not run.
        QTest::keyClick(&box, Qt::Key_X, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown_.empty()) << shown_.front();
        box.close();
    }
    // No dialog was opened and no busy mark is left by any of the key presses.
    EXPECT_EQ(w.Processing(), nullptr);
    EXPECT_FALSE(w.CommandBusy());
}

}  // namespace
}  // namespace velmora::ui
