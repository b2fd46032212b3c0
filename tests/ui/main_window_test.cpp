// The main window over a virtual drive: start-up without a drive, the command line,
// resizing, row moves, the busy mark and a whole Extract up to the success page.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "discinfo/cdplayer_exchange.h"
#include "pipeline/output_naming.h"
#include "pipeline/wav_file.h"
#include "platform/file_handle.h"
#include "platform/files.h"
#include "player/cd_audio_device.h"
#include "ui/skin_slider.h"
#include "resources/string_table.h"
#include "tests/ui/main_window_fixture.h"

namespace velmora::ui {
namespace {

TEST_F(MainWindowTest, WithoutADriveOneMessageAndAnEmptyWindow) {
    CMainDialog& w = Open();
    // The message and the empty list name the way out: a disc image.
    ASSERT_EQ(shown_.size(), 1u);
    // rfind with position 0 checks the message begins with this text.
    EXPECT_EQ(shown_[0].rfind("No CDROM found!\n\n", 0), 0u) << shown_[0];
    EXPECT_NE(shown_[0].find("Open Disc Image..."), std::string::npos);
    EXPECT_TRUE(w.TrackListView()->EmptyHint().contains("Open Disc Image..."));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Initialised());
    EXPECT_EQ(w.TrackListView()->RowCount(), 0);
    EXPECT_EQ(w.TimeDisplay()->text(), "00:00");
    // The count of buttons the window creates, which is the same with or without a drive.
    EXPECT_EQ(w.Buttons().size(), 23u);
    // Track commands on the empty list say what is missing.
    shown_.clear();
    w.RunCommand(cmd::kMoveUp);
    w.RunCommand(cmd::kDiscInfo);
    w.RunCommand(cmd::kExtract);
    // One message per command, in the order the commands ran.
    EXPECT_EQ(shown_, (std::vector<std::string>{"Please highlight a track item to edit its information.",
                                                "No CD available!",
                                                "Please select one item at least.\nClick the left little box to select it."}));
    EXPECT_FALSE(w.CommandBusy());
}

TEST_F(MainWindowTest, StartsWithTheDiscListedAndTheSavedGeometryClamped) {
    InsertDisc();
    // A saved width of 1200 is above the limit; the height of 400 is within it.
    test::WriteFile(home_.path("home/Settings.ini"), "[Misc]\nWindowWidth=1200\nWindowHeight=400\n");
    CMainDialog& w = Open();
    EXPECT_TRUE(shown_.empty()) << shown_.front();
    ASSERT_EQ(w.TrackListView()->RowCount(), kTracks);
    // Column 0 holds the two-digit track number and column 1 the title.
    EXPECT_EQ(w.TrackListView()->Text(0, 0), "01");
    EXPECT_EQ(w.TrackListView()->Text(2, 1), "Track 3");
    EXPECT_EQ(w.StatusLine()->text(), w.DefaultStatusText());
    // The default status text begins with the current drive's letter.
    EXPECT_TRUE(w.StatusLine()->text().startsWith("E:"));
    EXPECT_EQ(w.size(), QSize(600, 400));  // a saved width above 800 loads as 600
    // The list sits exactly where LayoutChildren places it for the window's size.
    EXPECT_EQ(w.TrackListView()->geometry(), LayoutChildren(w.size()).list);
}

TEST_F(MainWindowTest, CommandLineMarksRowsAndRunsExtract) {
    InsertDisc();
    struct Case {
        const char* line;
        std::vector<bool> marks;
        bool extracts;
    };
    // Lower-case -a is accepted, 99 lies outside the disc and is skipped, and 0 or a non-number
    // ticks nothing, so no Extract starts.
    const Case cases[] = {
        {"-A1,3  -DE", {true, false, true}, true},
        {"-a2,3,99  -DE", {false, true, true}, true},
        {"-A0  -DE", {false, false, false}, false},
        {"-Ax  -DE", {false, false, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Open(c.line);
        EXPECT_EQ(Marks(), c.marks);
        if (c.extracts) {
            ASSERT_TRUE(SpinUntil([this] { return RipEnded(); }));
            EXPECT_TRUE(window_->Processing()->state().succeeded());
            window_->Processing()->close();
        } else {
            QCoreApplication::processEvents();
            // Without a tick no Processing dialog is opened.
            EXPECT_EQ(window_->Processing(), nullptr);
        }
        // The busy mark must be free before the window is destroyed.
        SpinUntil([this] { return !window_->CommandBusy(); });
        window_.reset();
    }
    EXPECT_TRUE(shown_.empty());
}

TEST_F(MainWindowTest, StatusLineHelpAndDefaultText) {
    InsertDisc();
    CMainDialog& w = Open();
    // The first argument is a command id; each id shows its help text in the status line.
    SendMessage(w.handle(), kStatusHelpMessage, 134, 0);
    EXPECT_EQ(w.StatusLine()->text(), "Extract audio data from CD and encode to MP3");
    SendMessage(w.handle(), kStatusHelpMessage, 32790, 0);  // a menu item's help
    EXPECT_EQ(w.StatusLine()->text(), "Extract audio data from CD and encode to MP3");
    // Id 0 brings back the default text.
    SendMessage(w.handle(), kStatusHelpMessage, 0, 0);
    EXPECT_EQ(w.StatusLine()->text(), w.DefaultStatusText());

    // Every command of the four menus has a help text to show when it is highlighted.
    for (MenuId menu : {MenuId::File, MenuId::Edit, MenuId::Action, MenuId::Help})
        for (const QAction* action : w.Menu(menu)->actions()) {
            if (action->isSeparator()) continue;
            // Each action's command id must have a non-empty string in the string table.
            EXPECT_NE(std::string(res::LoadString(ActionCommand(action))), "") << ActionCommand(action);
        }
}

TEST_F(MainWindowTest, PointingAtAnotherMenuButtonSwitchesMenus) {
    CMainDialog& w = Open();
    std::vector<MenuId> seen;
    bool fileButtonDisabled = false;
    // RunCommand(kFileMenu) returns only once the menus close, so the checks run from timers that
    // fire while it waits.
    QTimer::singleShot(100, &w, [&] {
        seen.push_back(*w.OpenMenu());
        // While its menu is open the File button shows the disabled frame.
        fileButtonDisabled = w.Button(cmd::kFileMenu)->frame() == ButtonFrame::Disabled;
        // The point (70, 20) of the window lies over the Edit button; the move is sent to the File
        // menu in that menu's own coordinates.
        const QPoint overEdit = w.mapToGlobal(QPoint(70, 20));
        QMenu* file = w.Menu(MenuId::File);
        QMouseEvent move(QEvent::MouseMove, file->mapFromGlobal(overEdit), overEdit, Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(file, &move);
    });
    // By now the Edit menu is expected open; closing it ends the menu loop.
    QTimer::singleShot(300, &w, [&] {
        if (w.OpenMenu()) seen.push_back(*w.OpenMenu());
        w.Menu(MenuId::Edit)->close();
    });
    QTimer::singleShot(2000, &w, [&] {  // a safety net: never leave a menu open
        // Closes all four menus by their index.
        for (int m = 0; m < 4; ++m) w.Menu(static_cast<MenuId>(m))->close();
    });
    w.RunCommand(cmd::kFileMenu);
    EXPECT_EQ(seen, (std::vector<MenuId>{MenuId::File, MenuId::Edit}));
    EXPECT_TRUE(fileButtonDisabled);
    EXPECT_FALSE(w.OpenMenu());
    // Once the menus close the File button's frame is no longer the disabled one.
    EXPECT_NE(w.Button(cmd::kFileMenu)->frame(), ButtonFrame::Disabled);
}

TEST_F(MainWindowTest, Mp3PlayerFromTheSettingOrTheSystem) {
    CMainDialog& w = Open();
    shown_.clear();
    // A setting of blanks means the system's player; there is none in the test's home.
    Settings().MP3Player = "   ";
    // A blank setting falls back to the system's player, and the test home has none.
    w.RunCommand(cmd::kMp3Player);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown_, std::vector<std::string>{"Cann't find the default MP3 player!"});
    EXPECT_TRUE(launched_.empty());
    shown_.clear();
    // Trailing blanks are dropped before launching, as the launched path shows.
    Settings().MP3Player = "/no/such/player  ";
    w.RunCommand(cmd::kButtonMp3Player);
    // The launch is recorded before its failure is reported, so the test waits for it and then
    // handles the failure's message.
    SpinUntil([this] { return !launched_.empty(); });
    QCoreApplication::processEvents();
    EXPECT_EQ(launched_, std::vector<QString>{"/no/such/player"});
    EXPECT_EQ(shown_, std::vector<std::string>{"Failed to launch MP3 player: /no/such/player"});
}

TEST_F(MainWindowTest, SizeRequestsAreClampedOrIgnored) {
    CMainDialog& w = Open();
    struct Case {
        QSize request, result;
    };
    // Requests are clamped to 800x600 at most and 420x352 at least, e.g. 300x400 becomes 420x400;
    // 300x300 is ignored and keeps the current size.
    const Case cases[] = {
        {{1000, 700}, {800, 600}},
        {{300, 300}, {800, 600}},  // ignored: the size stays
        {{300, 400}, {420, 400}},
        {{500, 100}, {500, 352}},
    };
    for (const Case& c : cases) {
        w.RequestSize(c.request);
        EXPECT_EQ(w.size(), c.result) << c.request.width() << "x" << c.request.height();
        // After every request the list keeps the layout computed for the new size.
        EXPECT_EQ(w.TrackListView()->geometry(), LayoutChildren(w.size()).list);
    }
    // A resize by the window manager keeps to the same limits.
    w.resize(1000, 700);
    EXPECT_EQ(w.size(), QSize(800, 600));
    w.resize(300, 300);
    EXPECT_EQ(w.size(), QSize(420, 352));
}

TEST_F(MainWindowTest, SlidersStatusLineAndTimeDisplayHaveTooltips) {
    CMainDialog& w = Open();
    EXPECT_EQ(w.SeekSlider()->toolTip(), "Seek in the current track");
    EXPECT_EQ(w.VolumeSlider()->toolTip(), "Change volume");
    EXPECT_FALSE(w.StatusLine()->toolTip().isEmpty());
    EXPECT_FALSE(w.TimeDisplay()->toolTip().isEmpty());
}

TEST_F(MainWindowTest, GripDragResizesAndTheTitleColumnTakesTheWidth) {
    InsertDisc();
    CMainDialog& w = Open();
    w.RequestSize({500, 400});
    // The press lands 5 pixels inside the lower-right corner, on the size grip.
    const QPoint grip(w.width() - 5, w.height() - 5);
    QTest::mousePress(&w, Qt::LeftButton, {}, grip);
    QTest::mouseMove(&w, grip + QPoint(120, 60));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, grip + QPoint(120, 60));
    // The drag of 120 by 60 pixels grows 500x400 to 620x460.
    EXPECT_EQ(w.size(), QSize(620, 460));
    const std::array<int, 4> widths = w.TrackListView()->ColumnWidths();
    // The four columns together fill the list's visible width exactly.
    EXPECT_EQ(widths[0] + widths[1] + widths[2] + widths[3], w.TrackListView()->viewport()->width());
}

TEST_F(MainWindowTest, RowMovesCarryMarkAndHighlight) {
    InsertDisc();
    CMainDialog& w = Open();
    CTrackListView* list = w.TrackListView();
    list->SetChecked(0, true);
    list->SetHighlighted(0);
    w.RunCommand(cmd::kMoveUp);  // already first: nothing changes
    // ItemData gives the original row of each row, so the value 0 follows the first track wherever
    // it moves.
    EXPECT_EQ(list->ItemData(0), 0);
    w.RunCommand(cmd::kMoveDown);
    EXPECT_EQ(list->ItemData(1), 0);
    EXPECT_TRUE(list->Checked(1));
    // The highlight moves with the row it was on.
    EXPECT_EQ(list->Highlighted(), 1);
    w.RunCommand(cmd::kMoveLast);
    EXPECT_EQ(list->ItemData(2), 0);
    w.RunCommand(cmd::kMoveLast);  // already last
    EXPECT_EQ(list->ItemData(2), 0);
    EXPECT_TRUE(list->Checked(2));
    w.RunCommand(cmd::kMoveFirst);
    EXPECT_EQ(list->ItemData(0), 0);
    // After the moves the tick, the highlight and the track are back on row 0.
    EXPECT_EQ(list->Highlighted(), 0);
    EXPECT_EQ(Marks(), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(shown_.empty());
}

TEST_F(MainWindowTest, SelectionClipboardAndEject) {
    InsertDisc();
    CMainDialog& w = Open();
    CTrackListView* list = w.TrackListView();
    list->SetHighlighted(1);
    list->SetChecked(0, true);
    w.RunCommand(cmd::kInvertSelection);
    // Inverting flips every row's tick: only row 0 was ticked, so now rows 1 and 2 are.
    EXPECT_EQ(Marks(), (std::vector<bool>{false, true, true}));
    w.RunCommand(cmd::kSelectAll);
    EXPECT_EQ(Marks(), (std::vector<bool>{true, true, true}));
    w.RunCommand(cmd::kContextSelectNone);
    EXPECT_EQ(Marks(), (std::vector<bool>{false, false, false}));
    // Select None clears the ticks but leaves the highlight on row 1.
    EXPECT_EQ(list->Highlighted(), 1);

    w.RunCommand(cmd::kCopyToClipboard);
    // Each row is copied as its title, two tabs and its length, ending with CR LF.
    EXPECT_EQ(QApplication::clipboard()->text(), "Track 1\t\t00:02\r\nTrack 2\t\t00:02\r\nTrack 3\t\t00:02\r\n");

    w.RunCommand(cmd::kButtonEject);
    EXPECT_EQ(list->RowCount(), 0);
    EXPECT_EQ(StoredDiscFiles(), 1);  // the disc's information was saved
    w.RunCommand(cmd::kRefreshToc);  // the door is open: no disc
    EXPECT_EQ(list->RowCount(), 0);
    // The disc goes back into the drive, so the next refresh lists it again.
    ASSERT_EQ(test::CorvaneDrive("insert E " + home_.path("disc/disc.cue").string()), 0);
    w.RunCommand(cmd::kRefreshToc);
    EXPECT_EQ(list->RowCount(), kTracks);
    EXPECT_TRUE(shown_.empty());
}

TEST_F(MainWindowTest, CdPlayerIniExportAndImportThroughTheMenu) {
    // Without a disc there is no media identity: both commands say so and write nothing.
    ASSERT_EQ(test::CorvaneDrive("add F --type 0"), 0);
    CMainDialog& w = Open();
    w.RunCommand(cmd::kExportCdPlayerIni);
    w.RunCommand(cmd::kImportCdPlayerIni);
    EXPECT_EQ(shown_, (std::vector<std::string>(2, "Error while reading CD volume ID")));
    // No file is written by the failed export.
    EXPECT_FALSE(std::filesystem::exists(CdPlayerIniPath()));
    // The window is destroyed before the disc is inserted, so the next one opens with it.
    window_.reset();
    shown_.clear();

    // Export writes the disc's section; an edit of that file comes back by Import into the
    // row of that track.
    InsertDisc();
    CMainDialog& disc = Open();
    disc.RunCommand(cmd::kExportCdPlayerIni);
    std::string ini = test::ReadFile(CdPlayerIniPath());
    EXPECT_NE(ini.find("NumTracks=3"), std::string::npos) << ini;
    // The key "1=" names row 1, the row of track 2.
    const std::size_t key = ini.find("\n1=");
    ASSERT_NE(key, std::string::npos) << ini;
    // The value begins 3 characters after the newline before the key and runs to the next newline;
    // it is replaced by "Zweite".
    ini.replace(key + 3, ini.find('\n', key + 1) - key - 3, "Zweite");
    test::WriteFile(CdPlayerIniPath(), ini);
    disc.RunCommand(cmd::kImportCdPlayerIni);
    EXPECT_EQ(disc.TrackListView()->Text(1, 1), "Zweite");
    // Row 0 keeps its title, so Import changed only the edited key's row.
    EXPECT_EQ(disc.TrackListView()->Text(0, 1), "Track 1");
    EXPECT_TRUE(shown_.empty());
}

TEST_F(MainWindowTest, BusyCommandsDoNothing) {
    InsertDisc();
    CMainDialog& w = Open();
    w.TrackListView()->SetAllChecked(true);
    // Takes the busy mark directly, as a running command would.
    ASSERT_TRUE(w.Host().BeginCommand());
    w.RunCommand(cmd::kExtract);
    w.RunCommand(cmd::kAbout);
    w.RunCommand(cmd::kRefreshToc);
    EXPECT_EQ(w.Processing(), nullptr);
    EXPECT_TRUE(opened_.empty());
    // No dialog, page or message came from any of the three commands.
    EXPECT_TRUE(shown_.empty());
    w.Host().EndCommand();
    w.RunCommand(cmd::kAbout);
    // Once the mark is released, About opens its page.
    EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(MainWindowTest, HelpOpensTheManualFromTheDataFolder) {
    CMainDialog& w = Open();
    shown_.clear();
    // The manual in the data folder beside bin/ (share/velmora/manual/), in the build tree as
    // in an installation, opened through the desktop without a message.
    const std::string manual = platform::ProgramDataFolder() + "manual/Velmora.html";
    // The manual must exist in the data folder for the command to open it.
    ASSERT_TRUE(platform::FileExists(manual)) << manual;
    w.RunCommand(cmd::kHelpContents);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], QString::fromStdString(manual));
    EXPECT_TRUE(shown_.empty());
    // Help takes the busy mark only while it runs.
    EXPECT_FALSE(w.CommandBusy());

    // About names the encoder library and the encoder inside it.
    w.RunCommand(cmd::kAbout);
    ASSERT_EQ(opened_.size(), 2u);
    // The About text must name the encoder library and a LAME version of digits on both sides of a
    // dot.
    EXPECT_TRUE(opened_[1].contains(QRegularExpression("Current MP3 Encode Engine:<br>lame_enc \\(LAME \\d+\\.\\d+\\)<")))
        << opened_[1].toStdString();
}

TEST_F(MainWindowTest, ExtractRipsTheMarkedRowsToTheSuccessPage) {
    InsertDisc();
    CMainDialog& w = Open();
    w.TrackListView()->SetChecked(0, true);
    w.TrackListView()->SetChecked(2, true);
    w.RunCommand(cmd::kExtract);
    // Extract opens the Processing dialog and holds the busy mark while it runs.
    ASSERT_NE(w.Processing(), nullptr);
    EXPECT_TRUE(w.CommandBusy());
    ASSERT_TRUE(SpinUntil([this] { return RipEnded(); }));
    ProcessingDialog* d = w.Processing();
    EXPECT_EQ(d->currentPage(), d->successPage());
    EXPECT_EQ(d->state().results().size(), 2u);
    // Each result is a file written for one of the two ticked rows.
    for (const std::string& path : d->state().results()) EXPECT_TRUE(std::filesystem::exists(path)) << path;
    // Until its dialog closes the command holds the busy mark: a second Extract does nothing.
    w.RunCommand(cmd::kExtract);
    EXPECT_EQ(w.Processing(), d);
    d->close();
    // Closing the dialog releases the mark.
    EXPECT_TRUE(SpinUntil([&] { return !w.CommandBusy(); }));
}

TEST_F(MainWindowTest, ExitSavesTheWindowAndEmptiesTheLog) {
    InsertDisc();
    CMainDialog& w = Open();
    w.RequestSize({610, 420});
    // Adds a line so the check below shows Exit empties the log.
    Log().Append("a line");
    w.RunCommand(cmd::kButtonExit);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(Log().Lines().empty());
    const std::string ini = test::ReadFile(home_.path("home/Settings.ini"));
    // Exit writes the window's last size to Settings.ini.
    EXPECT_NE(ini.find("WindowWidth=610"), std::string::npos) << ini;
    EXPECT_NE(ini.find("WindowHeight=420"), std::string::npos);
    EXPECT_EQ(StoredDiscFiles(), 1);  // the disc's information was saved
}

TEST_F(MainWindowTest, FileJobsKeepPathsThatAreNotUtf8) {
    // "café.wav" in Latin-1, as an older file system or archive leaves it.
    const std::string source = home_.path("in/caf\xe9.wav").string();
    std::filesystem::create_directories(home_.path("in"));
    {
        // The file is closed at the end of this block, before the window opens it.
        File wav;
        ASSERT_TRUE(wav.Open(source, File::Mode::CreateWrite));
        // The header is given 4 * 4410, the same count of zero bytes written next.
        ASSERT_TRUE(WriteCdWavHeader(wav, 4 * 4410));
        const std::vector<char> silence(4 * 4410, 0);
        ASSERT_TRUE(wav.Write(silence.data(), silence.size()));
    }
    CMainDialog& w = Open();
    // The file that the Encode Files command takes as the user's choice.
    chosenFiles_ = {source};
    w.RunCommand(cmd::kEncodeFiles);
    ASSERT_NE(w.Processing(), nullptr);
    ASSERT_TRUE(SpinUntil([this] { return RipEnded(); }));
    EXPECT_TRUE(w.Processing()->state().succeeded());
    // The job keeps the source path byte for byte, not converted to UTF-8.
    EXPECT_EQ(w.Host().FileJob().tracks.at(0).Title, source);
    // The output takes the source's name with the raw byte unchanged and an upper-case MP3
    // extension; the folder's trailing separator is trimmed before "/" is added.
    const std::string mp3 = TrimmedFolder(CurrentOutputFolder()) + "/caf\xe9.MP3";
    EXPECT_TRUE(platform::FileExists(mp3)) << mp3;
    w.Processing()->close();
}

// Ends the test binary when a call does not return in time: a deadlocked UI thread cannot
// report a failure any other way.
class DeadlockWatch {
public:
    // A thread waits up to `seconds` for the destructor to set done_; the predicate covers wakeups
    // without it and the case where done_ was set before the wait.
    DeadlockWatch(const char* what, int seconds)
        : thread_([this, what, seconds] {
              std::unique_lock lock(mutex_);
              if (!done_cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
                  std::fprintf(stderr, "%s did not return within %d s: deadlock\n", what, seconds);
                  // _Exit ends the process at once, running no destructors or exit handlers.
                  std::_Exit(1);
              }
          }) {}
    // done_ is set under the lock before notifying, so the waiting thread cannot miss it, and the
    // join returns once that thread has seen it.
    ~DeadlockWatch() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    // The thread is declared last, so mutex_, done_cv_ and done_ are built before it starts and
    // destroyed after it is joined.
    std::thread thread_;
};

TEST_F(MainWindowTest, ExitRightAfterAbortServesTheCancelledWorkerAndSaves) {
    // A slow drive keeps the rip inside a track; Abort closes the dialog at once and Exit
    // follows before the worker's next chunk, where it logs its cancel line and waits for
    // the window's thread to take it.
    InsertDisc(" --speed 1x");
    CMainDialog& w = Open();
    w.RequestSize({610, 420});
    w.TrackListView()->SetAllChecked(true);
    w.RunCommand(cmd::kExtract);
    ASSERT_NE(w.Processing(), nullptr);
    // Lets the slow drive's rip get inside a track before it is aborted.
    QTest::qWait(300);
    ASSERT_FALSE(RipEnded());
    // Closing the dialog aborts the rip, while the worker is still running.
    w.Processing()->close();
    {
        // The watch covers only the Exit call; leaving the block stops it.
        DeadlockWatch watch("Exit", 20);
        w.RunCommand(cmd::kButtonExit);
    }
    // Exit returns only after the cancelled worker has ended.
    EXPECT_FALSE(w.Host().WorkerRunning());
    EXPECT_FALSE(w.isVisible());
    EXPECT_NE(test::ReadFile(home_.path("home/Settings.ini")).find("WindowWidth=610"), std::string::npos);
    EXPECT_EQ(StoredDiscFiles(), 1);
    // No command starts once Exit has begun.
    w.RunCommand(cmd::kExtract);
    EXPECT_FALSE(w.CommandBusy());
}

TEST_F(MainWindowTest, ExitStopsAndClosesThePlayerBeforeSaving) {
    // Silent output is switched off again at the end, since this fixture does not reset it.
    player::CdAudioUseSilentOutput(true);
    InsertDisc();
    CMainDialog& w = Open("-DE");
    w.TrackListView()->SetChecked(0, true);
    w.RunCommand(32793);  // Play
    ASSERT_TRUE(w.PlayerTimerActive());
    w.RunCommand(cmd::kButtonExit);
    EXPECT_FALSE(w.PlayerTimerActive());
    // Device id 0 shows the player's device was closed.
    EXPECT_EQ(w.Player().DeviceId(), 0u);
    player::CdAudioUseSilentOutput(false);
}

TEST_F(MainWindowTest, RemovalOfTheCurrentDiscEmptiesTheListOthersAreIgnored) {
    InsertDisc();
    CMainDialog& w = Open();
    // F is not the current drive, so its removal leaves the list as it is.
    w.OnMediaRemoval('F');
    QCoreApplication::processEvents();
    EXPECT_EQ(w.TrackListView()->RowCount(), kTracks);
    w.OnMediaRemoval('E');
    ASSERT_TRUE(SpinUntil([&] { return w.TrackListView()->RowCount() == 0; }));
    // The disc arriving in E again brings its rows back.
    w.OnMediaArrival('E');
    EXPECT_TRUE(SpinUntil([&] { return w.TrackListView()->RowCount() == kTracks; }));
}

}  // namespace
}  // namespace velmora::ui
