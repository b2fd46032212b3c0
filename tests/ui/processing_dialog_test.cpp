/*
 * Exercises the processing dialog from three directions. It is driven by a real job host running a
 * normalize worker over WAV files written to a temporary home. It is driven by hand-sent job
 * messages. It is driven through its result-page buttons, with message boxes, the log viewer,
 * play-list paths and player launches replaced by recording callbacks. Each fixture test runs the
 * job host and dialog together: the host sends the dialog phase and progress messages, which show
 * up as window-title changes that the fixture records.
 */
#include "ui/processing_dialog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include "app/settings.h"
#include "pipeline/job_host.h"
#include "pipeline/job_messages.h"
#include "pipeline/log_store.h"
#include "pipeline/wav_file.h"
#include "platform/file_handle.h"
#include "platform/message_box.h"
#include "tests/support/temp_home.h"
#include "tests/ui/qt_application.h"
#include "ui/log_dialog.h"

namespace velmora::ui {
namespace {

// A CD-format WAV of `frames` stereo frames of a quiet ramp.
void WriteQuietWav(const std::string& path, int frames) {
    File file;
    ASSERT_TRUE(file.Open(path, File::Mode::CreateWrite));
    // Two channels of 16-bit samples make four bytes per frame, so 44100 frames give a 176400-byte
    // data chunk, one second at CD rate.
    ASSERT_TRUE(WriteCdWavHeader(file, static_cast<std::uint32_t>(frames * 4)));
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
    // The sample values repeat from -100 up to 99, so the file is near silence but not all zero.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i % 200 - 100);
    // The size is given in bytes, two per sample.
    ASSERT_TRUE(file.Write(samples.data(), samples.size() * 2));
}

// ChosenFilePath must return the offered folder's original bytes when the chosen path lies inside
// it, with or without a trailing slash on the offered folder. A path outside it is passed through.
// With an empty offered folder the chosen text is returned as UTF-8, so "déjà" becomes the bytes
// c3 a9 and c3 a0.
TEST(ChosenFilePath, KeepsTheBytesOfTheOfferedFolder) {
    // The dialog shows a folder that is no valid UTF-8 with replacement characters.
    const std::string latin1 = "/music/caf\xe9";
    const QString shown = QFile::decodeName(QByteArray::fromStdString(latin1));
    struct Case {
        QString chosen;
        std::string offered, path;
    };
    const Case cases[] = {
        {shown + "/list.m3u", latin1, latin1 + "/list.m3u"},
        {shown + "/list.m3u", latin1 + "/", latin1 + "/list.m3u"},
        {QStringLiteral("/other/list.m3u"), latin1, "/other/list.m3u"},
        {QString::fromUtf8("/music/d\u00e9j\u00e0/list.m3u"), "", "/music/d\xc3\xa9j\xc3\xa0/list.m3u"},
    };
    // The chosen path is streamed so that a failing case names itself.
    for (const Case& c : cases) EXPECT_EQ(ChosenFilePath(c.chosen, c.offered), c.path) << c.chosen.toStdString();
}

// Normalize jobs carry the input file in Title. Result-page tests leave Title empty and set only
// the output path and folder.
RipTrack Item(const std::string& input, const std::string& output = {}, const std::string& folder = {}) {
    RipTrack t;
    t.Title = input;
    t.OutputPath = output;
    t.OutputFolder = folder;
    return t;
}

using test::SpinUntil;

class ProcessingDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application must exist before any widget is built.
        test::Application();
        Settings() = AppSettings{};
        LoadSettings();
        // The log is emptied so that the failure test can expect exactly one line.
        Log().Clear();
        // Every message box is answered Ok at once and its text is recorded, so no modal box
        // blocks a test. The previous presenter is kept for TearDown.
        previousPresenter_ = platform::SetMessageBoxPresenter([this](const platform::MessageBoxRequest& r) {
            shown_.push_back(r.text);
            return platform::MessageResult::Ok;
        });
    }
    void TearDown() override { platform::SetMessageBoxPresenter(previousPresenter_); }

    // A normalize job over `files` run by the job host, with the dialog in front of it.
    std::unique_ptr<ProcessingDialog> StartNormalizeJob(const std::vector<std::string>& files) {
        // The track list is cleared so that a second call within a test starts empty.
        host_.FileJob().tracks.clear();
        for (const std::string& f : files) host_.FileJob().tracks.push_back(Item(f));
        auto dialog = std::make_unique<ProcessingDialog>(JobMode::NormalizeFiles, static_cast<int>(files.size()),
                                                         host_.handle());
        // Linking the host to the dialog's handle is what lets the worker's messages reach this
        // dialog.
        host_.SetDialog(dialog->handle());
        // Titles pass through several values during a run and only the last stays visible, so each
        // one is recorded.
        QObject::connect(dialog.get(), &QWidget::windowTitleChanged,
                         [this](const QString& t) { titles_.push_back(t.toStdString()); });
        return dialog;
    }

    test::TempHome home_;
    JobHost host_;
    std::vector<std::string> shown_;
    std::vector<std::string> titles_;
    platform::MessageBoxPresenter previousPresenter_;
};

TEST_F(ProcessingDialogTest, NormalizeJobRunsFromProgressToTheSuccessPage) {
    const std::string wav = home_.path("quiet song.wav").string();
    WriteQuietWav(wav, 44100);
    auto dialog = StartNormalizeJob({wav});
    EXPECT_EQ(dialog->currentPage(), dialog->encodePage());
    EXPECT_EQ(dialog->encodePage()->group()->title(), "Normalize WAV Files");
    EXPECT_EQ(dialog->windowTitle(), "Extracting (01/04)");
    EXPECT_EQ(dialog->button()->text(), "&Abort");

    dialog->show();  // asks the host to start the worker
    // Both waits are needed: the dialog can reach its end state while the host still counts the
    // worker as busy.
    ASSERT_TRUE(SpinUntil([&] { return dialog->state().ended(); }));
    ASSERT_TRUE(SpinUntil([&] { return !host_.Busy(); }));

    // The phase word is followed directly by the counter and path, with no space in between.
    const std::string name = "(01/01): " + wav;
    EXPECT_NE(std::find(titles_.begin(), titles_.end(), "Extracting" + name), titles_.end());
    EXPECT_NE(std::find(titles_.begin(), titles_.end(), "Normalizing" + name), titles_.end());
    EXPECT_EQ(dialog->windowTitle(), "Finished");
    EXPECT_EQ(dialog->button()->text(), "Close");
    EXPECT_EQ(dialog->currentPage(), dialog->successPage());
    ASSERT_EQ(dialog->resultList()->count(), 1);
    EXPECT_EQ(dialog->resultList()->item(0)->text().toStdString(), wav);
    // The last normalizing pass ended at 100 %.
    EXPECT_EQ(dialog->extractPage()->bar()->text(), "100.0%");
    EXPECT_EQ(dialog->extractPage()->bar()->value(), 100);
    EXPECT_EQ(dialog->extractPage()->group()->title(), "Normalizing WAV");
}

TEST_F(ProcessingDialogTest, FailedJobShowsTheFailurePageAndItsLog) {
    // The file is never written, so the worker's open fails.
    const std::string missing = home_.path("gone.wav").string();
    auto dialog = StartNormalizeJob({missing});
    dialog->show();
    ASSERT_TRUE(SpinUntil([&] { return dialog->state().ended(); }));
    ASSERT_TRUE(SpinUntil([&] { return !host_.Busy(); }));

    EXPECT_EQ(dialog->currentPage(), dialog->failurePage());
    // After a failure the title keeps the last phase it showed instead of switching to "Finished".
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Extracting(01/01): " + missing) << "the title stays";
    EXPECT_EQ(dialog->button()->text(), "Close");
    EXPECT_TRUE(dialog->failurePage()->findChild<QLabel*>()->text().startsWith("An error occurred"));

    std::vector<std::string> listed;
    ProcessingDialog::Actions actions;
    // The override builds the log dialog itself and reads its list, rather than opening a window.
    actions.showLog = [&](QWidget* parent) {
        LogDialog log(parent);
        for (int i = 0; i < log.list()->count(); ++i) listed.push_back(log.list()->item(i)->text().toStdString());
    };
    dialog->SetActions(actions);
    dialog->viewLogButton()->click();
    // Only one line is expected, because SetUp cleared the log.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_NE(listed[0].find("Error: Can't open file " + missing), std::string::npos) << listed[0];
}

TEST_F(ProcessingDialogTest, AbortClosesAtOnceWhileTheWorkerRunsAndLaterMessagesGoNowhere) {
    const std::string first = home_.path("one.wav").string();
    const std::string second = home_.path("two.wav").string();
    // The first file is five seconds long and the second only a tenth of one, so the abort lands
    // while the first is still in progress.
    WriteQuietWav(first, 44100 * 5);
    WriteQuietWav(second, 4410);
    // The second file's bytes are kept to show later that the worker never touched it.
    const std::string secondBefore = test::ReadFile(second);
    auto dialog = StartNormalizeJob({first, second});

    bool closedAtOnce = false;
    bool workerRunning = false;
    // This handler is connected after the fixture's recorder, and it runs synchronously inside the
    // title change the worker caused.
    QObject::connect(dialog.get(), &QWidget::windowTitleChanged, [&](const QString& title) {
        // The worker waits on this sent phase message while the user presses Abort.
        if (!title.startsWith("Normalizing(01/02)") || closedAtOnce) return;
        dialog->button()->click();
        // This is true only if the click alone hid the dialog and set its result to Rejected.
        closedAtOnce = !dialog->isVisible() && dialog->result() == QDialog::Rejected;
        // The host is sampled at the moment of the click, to show the worker was still alive when
        // the dialog closed.
        workerRunning = host_.Busy();
        // Let the host see the cancel request before the worker goes on.
        QCoreApplication::sendPostedEvents();
    });
    dialog->show();
    ASSERT_TRUE(SpinUntil([&] { return closedAtOnce; }));
    EXPECT_TRUE(workerRunning);
    ASSERT_TRUE(SpinUntil([&] { return !host_.Busy(); })) << "the worker ends on its own";

    // The worker's later end message found no dialog, so its state never advanced.
    EXPECT_FALSE(dialog->state().ended()) << "the end message reached no dialog";
    EXPECT_EQ(test::ReadFile(second), secondBefore) << "the second file was never started";
    // The closed dialog's handle no longer names a window.
    EXPECT_FALSE(platform::IsWindow(dialog->handle()));
}

TEST_F(ProcessingDialogTest, ResultPageCommandsPlayAndAppendPlayLists) {
    // No host handle is given; the result pages need none.
    ProcessingDialog dialog(JobMode::EncodeFiles, 2, 0);
    RipJob job;
    job.tracks = {Item("", "/out/a b.mp3", "/out"), Item("", "/out/c.mp3", "/out2")};
    // The finished message carries the job's address in its WParam, and the dialog lists the job's
    // tracks on the success page.
    platform::SendMessage(dialog.handle(), msg::kJobFinished, reinterpret_cast<platform::WParam>(&job), 0);
    ASSERT_EQ(dialog.currentPage(), dialog.successPage());

    const std::string list = home_.path("songs.m3u").string();
    std::string askedIn;
    std::vector<std::string> launched;
    bool launchWorks = true;
    ProcessingDialog::Actions actions;
    actions.askPlayListPath = [&](QWidget*, const std::string& folder) {
        askedIn = folder;
        return list;
    };
    actions.launchPlayer = [&](const PlayNowPlan& plan, const std::string&, const std::string& arguments) {
        launched.push_back(plan.player + " " + arguments);
        return launchWorks;
    };
    dialog.SetActions(actions);

    dialog.createPlayListButton()->click();
    // A second click appends the same two paths again rather than rewriting the file.
    dialog.createPlayListButton()->click();
    // The folder offered comes from the last track's output folder, "/out2", not the first.
    EXPECT_EQ(askedIn, "/out2") << "the folder of the last result";
    EXPECT_EQ(test::ReadFile(list), "/out/a b.mp3\n/out/c.mp3\n/out/a b.mp3\n/out/c.mp3\n");
    EXPECT_EQ(shown_, (std::vector<std::string>{"Play list file was successfully created!",
                                                "Play list file was successfully created!"}));

    shown_.clear();
    // A directory under the play-list name cannot be written as a file, so creation fails and the
    // error box appears.
    std::filesystem::create_directory(home_.path("folder.m3u"));
    actions.askPlayListPath = [&](QWidget*, const std::string&) { return home_.path("folder.m3u").string(); };
    dialog.SetActions(actions);
    dialog.createPlayListButton()->click();
    EXPECT_EQ(shown_, (std::vector<std::string>{"An Error occurred when creating play list file."}));

    shown_.clear();
    // The player and its parameters are read from settings when the button is clicked.
    Settings().MP3Player = "/usr/bin/player";
    Settings().MP3PlayerParameters = "-q";
    dialog.playNowButton()->click();
    // Each output path is quoted after the parameters, so the space in "a b.mp3" stays inside one
    // argument.
    EXPECT_EQ(launched, (std::vector<std::string>{"/usr/bin/player -q \"/out/a b.mp3\"",
                                                  "/usr/bin/player -q \"/out/c.mp3\""}));
    EXPECT_TRUE(shown_.empty());

    // A failed start stops there: the second file is not handed over.
    launched.clear();
    launchWorks = false;
    dialog.playNowButton()->click();
    EXPECT_EQ(launched.size(), 1u);
    EXPECT_EQ(shown_, (std::vector<std::string>{"Failed to launch default MP3 player: /usr/bin/player"}));
}

// Renders every page and the log dialog to PNG files for a look by eye; runs only when
// VELMORA_SHOT_DIR names a folder.
TEST_F(ProcessingDialogTest, RendersPagesForInspection) {
    const char* dir = std::getenv("VELMORA_SHOT_DIR");
    if (!dir) GTEST_SKIP() << "VELMORA_SHOT_DIR not set";
    auto save = [&](QWidget& w, const char* name) {
        w.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.grab().save(QString::fromUtf8(dir) + "/dialog-" + name + ".png"));
    };
    const std::string item = "/home/user/Music/Artist - A Rather Long Song Title.wav";
    ProcessingDialog dialog(JobMode::Rip, 4, 0);
    save(dialog, "initial");
    platform::SendMessage(dialog.handle(), msg::kItemStarted, 0, TextParam(item));
    platform::SendMessage(dialog.handle(), msg::kExtractProgress, 437, 75500);
    save(dialog, "extract");
    platform::SendMessage(dialog.handle(), msg::kEncodingStarted, 0, TextParam(item));
    platform::SendMessage(dialog.handle(), msg::kEncodeProgress, 1000, 6000000);
    save(dialog, "encode");
    // A second dialog is used for the failure page, so the first can still reach the success page.
    ProcessingDialog failed(JobMode::Rip, 4, 0);
    platform::SendMessage(failed.handle(), msg::kItemStarted, 0, TextParam(item));
    platform::SendMessage(failed.handle(), msg::kJobFailed, 0, 0);
    save(failed, "failure");
    RipJob job;
    for (int i = 1; i <= 4; ++i)
        job.tracks.push_back(Item("", "/home/user/Music/0" + std::to_string(i) + "-Song " + std::to_string(i) + ".mp3",
                                  "/home/user/Music"));
    platform::SendMessage(dialog.handle(), msg::kJobFinished, reinterpret_cast<platform::WParam>(&job), 0);
    save(dialog, "success");
    // The three log lines use differently bracketed leading stamps, and one carries a long path,
    // to show how the log dialog lays such lines out.
    Log().Append("2024-05-01 10:00:00 (x) Extracting Track 1 ...");
    Log().Append("(2024-05-01 10:00:09) Extracting Track 1 OK!");
    Log().Append("[2024-05-01 10:00:10] Error: Can't open file /home/user/Music/a very long folder name/with more/Track 2.wav!");
    LogDialog log;
    save(log, "log");
}

}  // namespace
}  // namespace velmora::ui
