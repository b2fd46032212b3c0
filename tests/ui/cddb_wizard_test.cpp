// The CDDB commands of the main window against the project's own CDDB server: the query
// wizard through each of its pages, the submit wizard, registration on first use, the
// music browser's hand-off, and Cancel during a slow answer.
#include <QApplication>
#include <QLineEdit>
#include <atomic>
#include <chrono>
#include <thread>
#include <QPushButton>
#include <QTreeWidget>

#include "cddb/cddb_user.h"
#include "tests/cddb/cddb_test_server.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/cddb_control_dialogs.h"
#include "ui/cddb_query_wizard.h"
#include "ui/cddb_submit_wizard.h"

namespace velmora::ui {
namespace {

using test::CddbTestServer;
constexpr std::uint32_t kDiscId = 0x0c000603;  // the fixture's three-track disc
// Command numbers for CMainDialog::RunCommand: the query, submit and music-browser commands as the
// tests below use them.
constexpr int kQueryCddb = 32791;
constexpr int kSubmitCddb = 32792;
constexpr int kMusicBrowser = 32851;

// Null when no modal widget is open or when it is not a Dialog, since qobject_cast checks the
// type.
template <typename Dialog>
Dialog* Modal() {
    return qobject_cast<Dialog*>(QApplication::activeModalWidget());
}

// Runs `step` inside the modal loop of the command `command` starts.
void WhileModal(CMainDialog& window, int command, std::function<void()> step) {
    // A zero-delay timer fires only once RunCommand's modal loop is handling events, so step sees
    // the dialog already open; step is copied into the lambda, so a temporary function is fine.
    QTimer::singleShot(0, [step] { step(); });
    window.RunCommand(command);
}

class CddbWizardTest : public MainWindowTest {
protected:
    // Order matters: the base SetUp creates the private home and the drives folder, then the
    // server URL and test submit mode are set, and only then is the disc inserted; each test opens
    // the window afterwards.
    void SetUp() override {
        MainWindowTest::SetUp();
        server_ = std::make_unique<CddbTestServer>();
        setenv("VELMORA_CDDB_URL", server_->Url().c_str(), 1);
        setenv("VELMORA_CDDB_SUBMIT_MODE", "test", 1);
        InsertDisc();
    }
    void TearDown() override {
        // The base TearDown closes the window and waits until no command is busy before the CDDB
        // variables are removed.
        MainWindowTest::TearDown();
        unsetenv("VELMORA_CDDB_URL");
        unsetenv("VELMORA_CDDB_SUBMIT_MODE");
    }
    // With a saved user the query command goes straight to the lookup dialog;
    // FirstQueryAsksForRegistrationOnce leaves this out to get the registration dialog.
    void Register() { ASSERT_TRUE(cddb::SaveCddbUser({"Tester", "tester@example.org"})); }
    // Files one record under category for kDiscId; the default offsets give three tracks 150
    // frames apart, like the inserted disc, and the remaining record fields are the same for every
    // record.
    void AddDisc(const std::string& category, const std::string& dtitle, const std::vector<std::string>& titles,
                 std::vector<std::uint32_t> offsets = {150, 300, 450}) {
        server_->AddRecord(category, kDiscId, test::XmcdRecordText(offsets, 8, kDiscId, dtitle, titles, "1998", "Rock"));
    }
    // RowCount comes from window_, but each title is read through list_, so a test must set list_
    // before calling this.
    std::vector<std::string> Titles() {
        std::vector<std::string> titles;
        for (int r = 0; r < window_->TrackListView()->RowCount(); ++r) titles.push_back(rows().TitleText(r));
        return titles;
    }
    ListViewRows rows() { return ListViewRows(list_); }

    std::unique_ptr<CddbTestServer> server_;
    // Stays null until a test assigns window.TrackListView(); rows() and Titles() need it.
    CTrackListView* list_ = nullptr;
};

TEST_F(CddbWizardTest, ExactMatchNamesOnlyTheRowsThereAre) {
    Register();
    // The server knows a fourth track the disc does not have.
    AddDisc("rock", "Nightjar / Low Orbit",
            {"TTITLE0=Perigee", "TTITLE1=Apogee and a title that goes on ", "TTITLE1=across two lines", "TTITLE2=東京",
             "TTITLE3=Bonus"},
            {150, 300, 450, 525});
    CMainDialog& window = Open();
    list_ = window.TrackListView();
    QString fullInfo;
    WhileModal(window, kQueryCddb, [&] {
        auto* d = Modal<CddbLookupDialog>();
        ASSERT_TRUE(d);
        // SpinUntil keeps events flowing while the lookup runs; with a single match the wizard
        // goes straight to the full-info page, with no list page.
        ASSERT_TRUE(test::SpinUntil([&] { return d->CurrentPage() == CddbLookupDialog::kFullInfoPage; }));
        fullInfo = d->FullInfoText();
        EXPECT_TRUE(d->OkButton()->isEnabled());
        QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    });
    // The DTITLE "Nightjar / Low Orbit" is split at " / " into artist and title, and the year
    // comes from the record.
    EXPECT_EQ(fullInfo, "Artist: Nightjar\nTitle: Low Orbit\nYear: 1998");
    // The two TTITLE1 lines are joined into one title, and TTITLE3 is dropped because the disc has
    // only three rows.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Perigee", "Apogee and a title that goes on across two lines", "東京"}));
    EXPECT_FALSE(window.CommandBusy());
    // Once the disc is taken, CurrentCddbWindow must no longer be zero.
    EXPECT_NE(window.CurrentCddbWindow(), 0u);
}

TEST_F(CddbWizardTest, ChosenCandidateIsFetchedAndStored) {
    Register();
    AddDisc("rock", "First / One", {"TTITLE0=a", "TTITLE1=b", "TTITLE2=c"});
    // The same disc id in two categories gives two candidates, so the wizard stops on the list
    // page.
    AddDisc("misc", "Second / Two", {"TTITLE0=x", "TTITLE1=y", "TTITLE2=z"});
    CMainDialog& window = Open();
    list_ = window.TrackListView();
    WhileModal(window, kQueryCddb, [&] {
        auto* d = Modal<CddbLookupDialog>();
        ASSERT_TRUE(d);
        ASSERT_TRUE(test::SpinUntil([&] { return d->CurrentPage() == CddbLookupDialog::kListPage; }));
        EXPECT_TRUE(d->SubmitNewButton()->isVisible());
        ASSERT_EQ(d->List()->topLevelItemCount(), 2);
        // In each row, column 1 holds the title and column 2 the artist.
        EXPECT_EQ(d->List()->topLevelItem(1)->text(1), "Two");
        EXPECT_EQ(d->List()->topLevelItem(1)->text(2), "Second");
        d->List()->setCurrentItem(d->List()->topLevelItem(1));
        QTest::mouseClick(d->OkButton(), Qt::LeftButton);
        ASSERT_TRUE(test::SpinUntil([&] { return d->CurrentPage() == CddbLookupDialog::kFullInfoPage; }));
        QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    });
    // The last command proves the read used the chosen candidate's category (misc, not rock) and
    // the disc id as eight hex digits.
    EXPECT_EQ(server_->Commands().back(), "cddb read misc 0c000603");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"x", "y", "z"}));
}

TEST_F(CddbWizardTest, ErrorsShowThePageTextAndStoreNothing) {
    Register();
    AddDisc("rock", "A / B", {"TTITLE0=a", "TTITLE1=b", "TTITLE2=c"});
    struct Case {
        CddbTestServer::Fault fault;
        const char* command;
        const char* text;
    };
    // Each case names a fault and the command prefix it applies to; the expected text is "Failed:
    // " followed by the server's result sentence.
    const Case cases[] = {
        {CddbTestServer::Fault::Status500, "", "Failed: Command completed with FAILED result: HTTP processing error."},
        {CddbTestServer::Fault::WrongDiscId, "cddb read",
         // The table's own full stop stays before the sentence's.
         "Failed: Command completed with FAILED result: data malformed or corrupted.."},
        {CddbTestServer::Fault::Huge, "cddb read",
         "Failed: Command completed with FAILED result: protocol parser error: token exceeds max size."},
    };
    CMainDialog& window = Open();
    list_ = window.TrackListView();
    const std::vector<std::string> before = Titles();
    for (const Case& c : cases) {
        server_->SetFault(c.fault, c.command);
        // Cleared before each case, so that every case makes its own request to the faulty server.
        window.CddbControl().ClearCache(1);
        QString text;
        WhileModal(window, kQueryCddb, [&] {
            auto* d = Modal<CddbLookupDialog>();
            ASSERT_TRUE(d);
            ASSERT_TRUE(test::SpinUntil([&] { return d->CurrentPage() == CddbLookupDialog::kErrorPage; }));
            text = d->ErrorText();
            QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
        });
        EXPECT_EQ(text.toStdString(), c.text);
        // A failed lookup must leave the titles as they were before the first case.
        EXPECT_EQ(Titles(), before);
        EXPECT_FALSE(window.CommandBusy());
    }
}

TEST_F(CddbWizardTest, CancelDuringASlowAnswerClosesAtOnce) {
    Register();
    // The server never answers the query, so the dialog stays waiting until Cancel.
    server_->SetFault(CddbTestServer::Fault::Silent, "cddb query");
    CMainDialog& window = Open();
    qint64 closedAfter = -1;
    QElapsedTimer timer;
    WhileModal(window, kQueryCddb, [&] {
        auto* d = Modal<CddbLookupDialog>();
        ASSERT_TRUE(d);
        // Waiting for this status makes the click land while the request is still outstanding.
        ASSERT_TRUE(test::SpinUntil([&] { return d->StatusText() == "Connecting to server..."; }));
        // The timer starts just before the click and is read after RunCommand returns, so it
        // measures from Cancel to the dialog's close.
        timer.start();
        QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
    });
    closedAfter = timer.elapsed();
    EXPECT_LT(closedAfter, 200);
    EXPECT_FALSE(window.CommandBusy());
}

TEST_F(CddbWizardTest, CancelWhileTheTocIsReadStartsNoLookup) {
    Register();
    AddDisc("rock", "A / B", {"TTITLE0=a", "TTITLE1=b", "TTITLE2=c"});
    CMainDialog& window = Open();
    std::atomic<bool> reading{false}, read{false};
    cddb::CCDDBControl& control = window.CddbControl();
    // The source flags its progress through atomics, sleeps 300 ms so Cancel can be clicked
    // mid-read, then fills three tracks: 0 to 150, 150 to 300 and 300 to 450.
    control.SetTocSource([&](std::uint32_t, cdrom::DiscToc& toc) {
        reading = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        toc.trackCount = 3;
        for (int t = 0; t < 3; ++t) {
            toc.tracks[t].start = 150u * t;
            toc.tracks[t].end = 150u * (t + 1);
        }
        read = true;
        return true;
    });
    WhileModal(window, kQueryCddb, [&] {
        auto* d = Modal<CddbLookupDialog>();
        ASSERT_TRUE(d && test::SpinUntil([&] { return reading.load(); }));
        QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
    });
    // Waiting for the read to finish and 200 ms more gives any lookup begun after the read time to
    // reach the server; rfind with position 0 is a prefix test.
    ASSERT_TRUE(test::SpinUntil([&] { return read.load(); }));
    QTest::qWait(200);
    for (const std::string& c : server_->Commands()) EXPECT_NE(c.rfind("cddb query", 0), 0u) << c;
    EXPECT_FALSE(control.CommandRunning());
    EXPECT_FALSE(window.CommandBusy());
}

TEST_F(CddbWizardTest, NoMatchOffersSubmitNewWhichChecksTheTitles) {
    Register();
    CMainDialog& window = Open();
    list_ = window.TrackListView();
    std::vector<QString> listed;
    WhileModal(window, kQueryCddb, [&] {
        auto* d = Modal<CddbLookupDialog>();
        ASSERT_TRUE(d);
        // With no record on the server the wizard shows the no-match page, where OK is hidden and
        // Cancel reads Close.
        ASSERT_TRUE(test::SpinUntil([&] { return d->CurrentPage() == CddbLookupDialog::kNoMatchPage; }));
        EXPECT_FALSE(d->OkButton()->isVisible());
        EXPECT_EQ(d->CancelButton()->text(), "Close");
        // Submit New opens the submit wizard once this dialog has closed.
        QTimer::singleShot(0, [&] {
            auto* s = Modal<SubmitWizard>();
            ASSERT_TRUE(s);
            ASSERT_TRUE(test::SpinUntil([&] { return s->CurrentPage() == SubmitWizard::kEditPage; }));
            // Column 1 lists a placeholder name for each untitled track.
            for (int r = 0; r < s->Tracks()->topLevelItemCount(); ++r) listed.push_back(s->Tracks()->topLevelItem(r)->text(1));
            s->ArtistEdit()->setText("Someone");
            s->TitleEdit()->setText("Something");
            QTest::mouseClick(s->SubmitButton(), Qt::LeftButton);
            // Submitting with empty track titles is refused: the page stays on edit and the
            // message goes to the fixture's presenter.
            EXPECT_EQ(s->CurrentPage(), SubmitWizard::kEditPage);
            QTest::mouseClick(s->CancelButton(), Qt::LeftButton);
        });
        QTest::mouseClick(d->SubmitNewInPlace(), Qt::LeftButton);
    });
    EXPECT_EQ(listed, (std::vector<QString>{"Track 1", "Track 2", "Track 3"}));
    ASSERT_FALSE(shown_.empty());
    // Tracks are numbered from one with two digits in the message.
    EXPECT_EQ(shown_.back(), "Missing title for track #01.");
    EXPECT_TRUE(server_->Submissions().empty());
    EXPECT_FALSE(window.CommandBusy());
}

TEST_F(CddbWizardTest, SubmitSendsTheConfirmedDiscAndKeepsIt) {
    Register();
    // Filed under misc, though its DGENRE (Rock) is a category of its own: a correction
    // goes to the record that was read.
    AddDisc("misc", "Nightjar / Low Orbit", {"TTITLE0=Perigee", "TTITLE1=Apogee", "TTITLE2=Re-entry"});
    CMainDialog& window = Open();
    list_ = window.TrackListView();
    // The query runs first so the submit wizard starts from the disc that was read and stored.
    WhileModal(window, kQueryCddb, [&] {
        auto* d = Modal<CddbLookupDialog>();
        ASSERT_TRUE(d && test::SpinUntil([&] { return d->CurrentPage() == CddbLookupDialog::kFullInfoPage; }));
        QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    });
    bool succeeded = false;
    WhileModal(window, kSubmitCddb, [&] {
        auto* s = Modal<SubmitWizard>();
        ASSERT_TRUE(s);
        ASSERT_TRUE(test::SpinUntil([&] { return s->CurrentPage() == SubmitWizard::kEditPage; }));
        EXPECT_EQ(s->ArtistEdit()->text(), "Nightjar");
        // Only the disc title changes; artist and track titles stay as read.
        s->TitleEdit()->setText("Low Orbit (Remaster)");
        QTest::mouseClick(s->SubmitButton(), Qt::LeftButton);
        succeeded = test::SpinUntil([&] { return s->CurrentPage() == SubmitWizard::kSuccessPage; });
        EXPECT_EQ(s->CancelButton()->text(), "Close");
        QTest::mouseClick(s->CancelButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(succeeded);
    ASSERT_EQ(server_->Submissions().size(), 1u);
    const auto& sub = server_->Submissions()[0];
    // The submit-mode header carries the value of VELMORA_CDDB_SUBMIT_MODE set in SetUp.
    EXPECT_EQ(sub.headers.at("submit-mode"), "test");
    EXPECT_EQ(sub.headers.at("category"), "misc");
    EXPECT_NE(sub.body.find("# Revision: 4\n"), std::string::npos) << sub.body;
    // The edited title is joined to the unchanged artist as "artist / title", and untouched track
    // titles are sent as read.
    EXPECT_NE(sub.body.find("DTITLE=Nightjar / Low Orbit (Remaster)"), std::string::npos);
    EXPECT_NE(sub.body.find("TTITLE2=Re-entry"), std::string::npos);
    EXPECT_FALSE(window.CommandBusy());
}

TEST_F(CddbWizardTest, FirstQueryAsksForRegistrationOnce) {
    AddDisc("rock", "A / B", {"TTITLE0=a", "TTITLE1=b", "TTITLE2=c"});
    CMainDialog& window = Open();
    bool asked = false, wizard = false;
    WhileModal(window, kQueryCddb, [&] {
        auto* r = Modal<CddbRegistrationDialog>();
        ASSERT_TRUE(r);
        asked = true;
        r->NameEdit()->setText("New User");
        r->EmailEdit()->setText("new@example.org");
        // Queued before accept, so it runs in the modal loop of the lookup dialog that opens once
        // registration is accepted.
        QTimer::singleShot(0, [&] {
            auto* d = Modal<CddbLookupDialog>();
            wizard = d && test::SpinUntil([&] { return d->CurrentPage() == CddbLookupDialog::kFullInfoPage; });
            if (d) QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
        });
        r->accept();
    });
    EXPECT_TRUE(asked);
    EXPECT_TRUE(wizard);
    // Accepting the dialog saves the entered user.
    EXPECT_EQ(cddb::LoadCddbUser().email, "new@example.org");
    ASSERT_FALSE(server_->Hellos().empty());
    EXPECT_EQ(server_->Hellos().back().rfind("new example.org Velmora", 0), 0u);
}

TEST_F(CddbWizardTest, MusicBrowserHandsTheChosenCandidateOver) {
    Register();
    AddDisc("rock", "First / One", {"TTITLE0=a", "TTITLE1=b", "TTITLE2=c"});
    AddDisc("misc", "Second / Two", {"TTITLE0=x", "TTITLE1=y", "TTITLE2=z"});
    CMainDialog& window = Open();
    std::vector<cddb::DiscPtr> browsed;
    // The browser callback is replaced so the handed-over disc can be captured.
    window.CddbControl().SetBrowser([&](cddb::DiscPtr disc) { browsed.push_back(disc); });
    WhileModal(window, kMusicBrowser, [&] {
        auto* d = Modal<CddbLookupDialog>();
        ASSERT_TRUE(d && test::SpinUntil([&] { return d->CurrentPage() == CddbLookupDialog::kListPage; }));
        d->List()->setCurrentItem(d->List()->topLevelItem(1));
        QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(test::SpinUntil([&] { return !browsed.empty(); }));
    ASSERT_TRUE(browsed[0]);
    EXPECT_EQ(browsed[0]->title, "Two");
    // The last command is still the query, so the browser gets the candidate from the list without
    // a cddb read.
    EXPECT_EQ(server_->Commands().back().rfind("cddb query", 0), 0u) << "no full disc fetched";
    EXPECT_FALSE(window.CommandBusy());
}

TEST_F(CddbWizardTest, CommandsDoNothingWhileAnotherRuns) {
    Register();
    CMainDialog& window = Open();
    // Holds a command open for the whole test; each command below must then open no dialog and
    // send no request.
    ASSERT_TRUE(window.Host().BeginCommand());
    for (int command : {kQueryCddb, kSubmitCddb, kMusicBrowser, 32828}) {
        bool opened = false;
        // Closes any dialog a command does open, so a failure shows as opened and not as a hung
        // test.
        QTimer::singleShot(0, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                opened = true;
                w->close();
            }
        });
        window.RunCommand(command);
        // Lets the zero-delay timer fire even when RunCommand returned without a modal loop.
        QCoreApplication::processEvents();
        EXPECT_FALSE(opened) << command;
    }
    EXPECT_EQ(server_->Requests(), 0);
    // Releases the command so TearDown's wait for an idle window can end.
    window.Host().EndCommand();
}

}  // namespace
}  // namespace velmora::ui

namespace velmora::ui {
namespace {

// Every page of the CDDB dialogs as the user sees it, for a person to look at.
TEST(CddbDialogPages, RenderForInspection) {
    const char* dir = std::getenv("VELMORA_SHOT_DIR");
    // Without a folder to write into the test is skipped and not failed.
    if (!dir) GTEST_SKIP() << "VELMORA_SHOT_DIR not set";
    test::Application();
    // Shows the widget and lets events run for 50 ms so layout and painting are done before the
    // grab.
    auto save = [&](QWidget& w, const std::string& name) {
        w.show();
        QCoreApplication::processEvents();
        QTest::qWait(50);
        EXPECT_TRUE(w.grab().save(QString::fromUtf8(dir) + "/cddb-" + QString::fromStdString(name) + ".png"));
    };
    // A control with no window: each dialog below is moved from page to page by messages sent
    // straight to it, not by a server.
    cddb::CCDDBControl control;
    auto disc = std::make_shared<cddb::CddbDisc>();
    disc->artist = "Nightjar";
    disc->title = "Low Orbit — 東京 Sessions";
    disc->year = "1998";
    disc->genreCode = "108";
    disc->toc.starts = {150, 300, 450};
    disc->toc.leadOut = 600;
    disc->tracks = {{"Perigee", "Nightjar", "1998", "108", ""}, {" ", "Nightjar", "1998", "108", ""},
                    {"Re-entry (Extended Mix With A Rather Long Title)", "Nightjar", "1998", "108", ""}};
    cddb::CddbMatchList list;
    for (const char* t : {"Low Orbit", "Low Orbit (Deluxe Edition)", "Ночной поезд"}) {
        auto d = std::make_shared<cddb::CddbDisc>();
        d->title = t;
        d->artist = "Nightjar";
        list.discs.push_back(d);
    }
    // The messages carry addresses of locals such as p, list, shown and text, which live until the
    // end of their block.
    const auto send = [](platform::MessageTarget& t, std::uint32_t m, platform::WParam w, platform::LParam l) {
        platform::SendMessage(t.handle(), m, w, l);
    };
    {
        CddbLookupDialog d(control, CddbLookupDialog::Mode::Query);
        cddb::ProgressArgs p{0, cddb::progress::kReceiving, 40, 100};
        send(d, cddb::msg::kProgress, reinterpret_cast<platform::WParam>(&p), 0);
        save(d, "query-progress");
        send(d, cddb::msg::kMatchList, 0, reinterpret_cast<platform::LParam>(&list));
        save(d, "query-list");
        // kDisc carries the address of a DiscPtr, not of the disc itself.
        cddb::DiscPtr shown = disc;
        send(d, cddb::msg::kDisc, 0, reinterpret_cast<platform::LParam>(&shown));
        save(d, "query-fullinfo");
    }
    {
        // A fresh dialog, so the no-match and error pages are reached from the start and not from
        // the full-info page.
        CddbLookupDialog d(control, CddbLookupDialog::Mode::Query);
        send(d, cddb::msg::kNoMatch, 0, 0);
        save(d, "query-nomatch");
        const std::string text = "Command completed with FAILED result: timed-out waiting for data from server.";
        send(d, cddb::msg::kLookupError, 0, reinterpret_cast<platform::LParam>(&text));
        save(d, "query-error");
    }
    {
        CddbLookupDialog d(control, CddbLookupDialog::Mode::Browser);
        send(d, cddb::msg::kConnecting, 0, 0);
        save(d, "browser-progress");
        send(d, cddb::msg::kMatchList, 0, reinterpret_cast<platform::LParam>(&list));
        save(d, "browser-list");
    }
    {
        // Saved once before any message, to show the page the wizard opens on.
        SubmitWizard s(control, disc);
        save(s, "submit-progress");
        send(s, cddb::msg::kSubmitEdit, 0, 0);
        save(s, "submit-edit");
        send(s, cddb::msg::kSubmitted, 0, 0);
        save(s, "submit-success");
        const std::string text = "Command completed with FAILED result: no email address was available.";
        send(s, cddb::msg::kSubmitError, 0, reinterpret_cast<platform::LParam>(&text));
        save(s, "submit-error");
    }
    {
        CddbRegistrationDialog r({"Tester", "tester@example.org"});
        save(r, "register");
        // The same disc in two CddbDiscDialogs that differ only in the second argument, saved as
        // the view and edit pages.
        CddbDiscDialog view(*disc, 1);
        save(view, "disc-view");
        CddbDiscDialog edit(*disc, 2);
        save(edit, "disc-edit");
    }
}

}  // namespace
}  // namespace velmora::ui
