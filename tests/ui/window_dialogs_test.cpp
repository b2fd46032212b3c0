// The window's dialogs against the disc and the desktop: a disc that comes or goes while
// one is open, list boxes the user types into, pastes into limited boxes, and the MP3
// Player command with the desktop's player.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "discinfo/disc_database.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/info_dialogs.h"
#include "ui/options_sheet.h"

namespace velmora::ui {
namespace {

class WindowDialogsTest : public MainWindowTest {
protected:
    std::string StoredDisc() const {
        std::string db;
        for (const auto& entry : std::filesystem::directory_iterator(home_.path("home/db"))) db = test::ReadFile(entry.path());
        return db;
    }
};

TEST_F(WindowDialogsTest, DiscArrivingUnderADialogIsListedWhenTheCommandEnds) {
    InsertDisc();
    CMainDialog& w = Open();
    // About as the desktop shows it: a modal message box.
    CMainDialog::Desktop desktop = CMainDialog::DesktopServices();
    desktop.launch = [](const QString&) { return true; };
    desktop.open = [](const QString&) { return true; };
    w.SetDesktop(desktop);
    for (int command : {cmd::kAbout, cmd::kViewLog, cmd::kOptions, cmd::kDiscInfo, cmd::kTrackInfo}) {
        SCOPED_TRACE(command);
        ASSERT_EQ(w.TrackListView()->RowCount(), kTracks);
        w.TrackListView()->SetHighlighted(0);
        int rowsUnderTheDialog = -1;
        WhenOpen<QDialog>([&](QDialog& dialog) {
            w.OnMediaRemoval('E');
            w.OnMediaArrival('E');
            QApplication::processEvents();
            rowsUnderTheDialog = w.TrackListView()->RowCount();
            dialog.reject();
        });
        w.RunCommand(command);
        EXPECT_EQ(rowsUnderTheDialog, 0);
        EXPECT_TRUE(SpinUntil([&] { return w.TrackListView()->RowCount() == kTracks; }));
    }
    // A disc that arrives and leaves again under the dialog is not looked for afterwards.
    WhenOpen<QDialog>([&](QDialog& dialog) {
        w.OnMediaRemoval('E');
        w.OnMediaArrival('E');
        w.OnMediaRemoval('E');
        QApplication::processEvents();
        dialog.reject();
    });
    w.RunCommand(cmd::kViewLog);
    QTest::qWait(100);
    EXPECT_EQ(w.TrackListView()->RowCount(), 0);
}

TEST_F(WindowDialogsTest, DiscArrivingDuringARipIsListedOnceTheWorkerHasEnded) {
    InsertDisc(" --speed 1x");
    CMainDialog& w = Open();
    w.TrackListView()->SetChecked(0, true);
    w.RunCommand(cmd::kExtract);
    ASSERT_NE(w.Processing(), nullptr);
    QTest::qWait(300);  // the worker is reading the track
    ASSERT_FALSE(RipEnded());
    w.OnMediaRemoval('E');
    w.OnMediaArrival('E');
    QTest::qWait(100);
    EXPECT_EQ(w.TrackListView()->RowCount(), 0) << "no refresh while the rip runs";
    // Closing the dialog aborts the rip; the list follows the disc once the worker is gone.
    w.Processing()->close();
    EXPECT_TRUE(SpinUntil([&] { return w.TrackListView()->RowCount() == kTracks; }));
    EXPECT_FALSE(w.CommandBusy());
}

TEST_F(WindowDialogsTest, NamesTypedWhileTheDiscLeavesAreKeptForThatDisc) {
    InsertDisc();
    CMainDialog& w = Open();
    w.TrackListView()->SetHighlighted(1);
    WhenOpen<CTrackInfoDialog>([&](CTrackInfoDialog& dialog) {
        w.OnMediaRemoval('E');
        QApplication::processEvents();
        dialog.Fields()->title->setText(QStringLiteral("Sång två"));
        dialog.accept();
    });
    w.RunCommand(cmd::kTrackInfo);
    EXPECT_EQ(w.TrackListView()->RowCount(), 0);
    EXPECT_FALSE(w.CommandBusy());
    w.OnMediaArrival('E');
    ASSERT_TRUE(SpinUntil([&] { return w.TrackListView()->RowCount() == kTracks; }));
    EXPECT_EQ(w.TrackListView()->Text(1, 1), QStringLiteral("Sång två"));

    // Disc Info: what "Copy info to each track" did stays done after Cancel, here too.
    WhenOpen<CDiscInfoDialog>([&](CDiscInfoDialog& dialog) {
        dialog.Fields()->artist->setText(QStringLiteral("Ånglarna"));
        w.OnMediaRemoval('E');
        QApplication::processEvents();
        dialog.CopyButton()->click();
        dialog.reject();
    });
    w.RunCommand(cmd::kDiscInfo);
    const std::string db = StoredDisc();
    EXPECT_NE(db.find("Artist=Ånglarna"), std::string::npos) << db;
    EXPECT_NE(db.find("[ARTIST]\n01=Ånglarna\n02=Ånglarna\n03=Ånglarna"), std::string::npos) << db;
    EXPECT_NE(db.find("02=Sång två"), std::string::npos) << db;
}

// Typed into a box with the focus, as a user types (completion follows the focus).
void TypeInto(QComboBox* box, const char* text) {
    QWidget* window = box->window();
    window->show();
    QApplication::setActiveWindow(window);
    box->setFocus();
    ASSERT_TRUE(SpinUntil([&] { return box->lineEdit()->hasFocus(); }));
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), text);
}

TEST_F(WindowDialogsTest, TextTypedIntoListBoxesStaysAsTyped) {
    COptionsSheet sheet({}, -1, nullptr, OptionsChoosers{});
    auto* rule = qobject_cast<QComboBox*>(sheet.Control(1165));
    ASSERT_NE(rule, nullptr);
    TypeInto(rule, "<artist>");
    EXPECT_EQ(rule->currentText(), "<artist>");
    sheet.OkButton()->click();
    EXPECT_EQ(Settings().NamingRule, "<artist>");

    DiscInfo info;
    CDiscInfoDialog dialog(info, 1, "1A2B3C");
    TypeInto(dialog.Fields()->genre, "Classic");
    dialog.accept();
    EXPECT_EQ(info.Records[0].GenreName, "Classic");
    EXPECT_EQ(info.Records[0].Genre, -1);
}

TEST_F(WindowDialogsTest, PasteOverALimitIsCutToWhatFits) {
    const QString note = QString::fromUcs4(U"\U0001F3B5");  // two UTF-16 units, one character
    auto paste = [](QWidget* field, const QString& text) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    };
    DiscInfo info;
    info.Records[0].Artist = std::string(253, 'a');  // stored longer than the box takes
    CDiscInfoDialog dialog(info, 1, "1A2B3C");
    InfoFields& f = *dialog.Fields();

    // Into the middle: the pasted text loses its end, the text around it stays.
    f.album->setText("[" + QString(246, 'x') + "]");
    f.album->setCursorPosition(1);
    paste(f.album, "éé" + note + note);
    EXPECT_EQ(f.album->text(), "[éé" + QString(246, 'x') + "]");
    EXPECT_EQ(f.album->cursorPosition(), 3);
    // A character is never cut in two.
    f.album->setText(QString(248, 'x'));
    paste(f.album, "é" + note + note);
    EXPECT_EQ(f.album->text(), QString(248, 'x') + "é" + note);
    // Nothing fits: the box is as it was.
    paste(f.album, "zz");
    EXPECT_EQ(f.album->text().toUcs4().size(), 250);

    // The stored longer text is shown whole, cannot grow and can be shortened.
    EXPECT_EQ(f.artist->text(), QString(253, 'a'));
    f.artist->end(false);
    paste(f.artist, "bb");
    EXPECT_EQ(f.artist->text(), QString(253, 'a'));
    QTest::keyClick(f.artist, Qt::Key_Backspace);
    EXPECT_EQ(f.artist->text(), QString(252, 'a'));

    // The several-line comment box.
    f.comment->setPlainText("one\n" + QString(236, 'c'));
    QTextCursor at = f.comment->textCursor();
    at.setPosition(4);
    f.comment->setTextCursor(at);
    paste(f.comment, QString(20, 'P'));
    EXPECT_EQ(f.comment->toPlainText(), "one\n" + QString(10, 'P') + QString(236, 'c'));
    EXPECT_EQ(f.comment->textCursor().position(), 14);

    // The naming rule's box in Options.
    COptionsSheet sheet({}, -1, nullptr, OptionsChoosers{});
    auto* rule = qobject_cast<QComboBox*>(sheet.Control(1165));
    rule->lineEdit()->clear();
    paste(rule->lineEdit(), QString(300, 'r'));
    EXPECT_EQ(rule->currentText(), QString(255, 'r'));
}

TEST_F(WindowDialogsTest, Mp3PlayerStartsTheDesktopsPlayerWithItsOptions) {
    // The desktop's default audio/mpeg player has options on its Exec line and a blank in
    // its path; it writes the arguments it was given.
    const std::filesystem::path player = home_.path("My Player/play");
    const std::filesystem::path args = home_.path("args.txt");
    test::WriteFile(player, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args.string() + "'\n");
    std::filesystem::permissions(player, std::filesystem::perms::owner_all);
    test::WriteFile(home_.path("config/mimeapps.list"), "[Default Applications]\naudio/mpeg=fake.desktop;\n");
    test::WriteFile(home_.path("data/applications/fake.desktop"),
                    "[Desktop Entry]\nType=Application\nName=Fake\nExec=\"" + player.string() +
                        "\" --started-from-file %U\nMimeType=audio/mpeg;\n");
    CMainDialog& w = Open();
    CMainDialog::Desktop desktop = CMainDialog::DesktopServices();
    w.SetDesktop(desktop);
    shown_.clear();
    w.RunCommand(cmd::kMp3Player);
    ASSERT_TRUE(SpinUntil([&] { return std::filesystem::exists(args) && !test::ReadFile(args).empty(); }));
    EXPECT_EQ(test::ReadFile(args), "--started-from-file\n");
    EXPECT_TRUE(shown_.empty());
}

// Run under Xvfb with QT_QPA_PLATFORM=xcb and VELMORA_SHOT_DIR set: the genre box of Disc
// Info while a few letters are typed, with the matching genres offered below it.
TEST_F(WindowDialogsTest, RendersTheCompletionListForInspection) {
    const char* dir = std::getenv("VELMORA_SHOT_DIR");
    if (!dir) GTEST_SKIP() << "VELMORA_SHOT_DIR not set";
    DiscInfo info;
    info.Records[0].Album = "Sånger från Norr";
    CDiscInfoDialog dialog(info, 12, "2A1F3C");
    TypeInto(dialog.Fields()->genre, "Cla");
    QTest::qWait(400);
    QPixmap shot = dialog.screen()->grabWindow(0);
    EXPECT_TRUE(shot.save(QString::fromUtf8(dir) + "/window-genre-completion.png"));
}

}  // namespace
}  // namespace velmora::ui
