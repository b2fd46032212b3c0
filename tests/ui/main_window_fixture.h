#pragma once
// The main window's test fixture: a virtual drive with a small disc, a private home and
// a message-box presenter that records the texts shown.
#include "ui/main_window.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QClipboard>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

#include "app/settings.h"
#include "pipeline/log_store.h"
#include "platform/little_endian.h"
#include "tests/support/temp_home.h"
#include "tests/support/virtual_drive.h"
#include "tests/ui/qt_application.h"
#include "ui/main_layout.h"
#include "ui/processing_dialog.h"
#include "ui/scroll_label.h"
#include "ui/skin_button.h"

namespace velmora::ui {
namespace {

using platform::SendMessage;

constexpr int kTracks = 3;
constexpr std::uint32_t kTrackFrames = 150;

// Rips get more time than the default.
template <typename Done>
bool SpinUntil(Done done) {
    return test::SpinUntil(done, 30000);
}

// Acts on the modal dialog of type T that the next command opens; a dialog the action
// leaves open is closed after a while so a failing test cannot hang.
template <typename T, typename Act>
void WhenOpen(Act act) {
    QTimer::singleShot(0, [act] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) act(*dialog);
    });
    QTimer::singleShot(5000, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::Application();
        Settings() = AppSettings{};
        Log().Clear();
        drives_ = home_.path("drives");
        std::filesystem::create_directories(drives_);
        setenv("CORVANE_DRIVES", drives_.c_str(), 1);
        previous_ = platform::SetMessageBoxPresenter([this](const platform::MessageBoxRequest& r) {
            shown_.push_back(r.text);
            return platform::MessageResult::Ok;
        });
    }
    void TearDown() override {
        if (window_ && window_->Processing()) window_->Processing()->close();
        if (window_) SpinUntil([this] { return !window_->CommandBusy(); });
        window_.reset();
        platform::SetMessageBoxPresenter(previous_);
        unsetenv("CORVANE_DRIVES");
    }

    // A three-track disc of two seconds per track in virtual drive E; `addOptions` go to
    // the drive's `add` (a paced drive keeps a rip running long enough to disturb it).
    void InsertDisc(const std::string& addOptions = {}) {
        std::string audio(kTracks * kTrackFrames * 2352, '\0');
        auto* p = reinterpret_cast<std::uint8_t*>(audio.data());
        for (std::size_t i = 0; i < audio.size() / 2; ++i)
            platform::PutLE16(p + 2 * i, static_cast<std::uint16_t>(static_cast<std::int16_t>(6000 * std::sin(i * 0.02))));
        test::WriteFile(home_.path("disc/disc.bin"), audio);
        test::WriteFile(home_.path("disc/disc.cue"),
                        "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                        "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n  TRACK 03 AUDIO\n    INDEX 01 00:04:00\n");
        ASSERT_EQ(test::CorvaneDrive("add E --type 0" + addOptions), 0);
        ASSERT_EQ(test::CorvaneDrive("insert E " + home_.path("disc/disc.cue").string()), 0);
    }

    CMainDialog& Open(const std::string& commandLine = {}) {
        window_ = std::make_unique<CMainDialog>();
        CMainDialog::Desktop desktop;
        desktop.chooseFiles = [this](QWidget*, int) { return chosenFiles_; };
        desktop.open = [this](const QString& target) {
            opened_.push_back(target);
            return true;
        };
        desktop.launch = [this](const QString& program) {
            launched_.push_back(program);
            return program != "/no/such/player";
        };
        desktop.about = [this](QWidget*, const QString& text) { opened_.push_back(text); };
        window_->SetDesktop(desktop);
        window_->Initialise(commandLine);
        return *window_;
    }

    std::vector<bool> Marks() const {
        std::vector<bool> marks;
        for (int r = 0; r < window_->TrackListView()->RowCount(); ++r) marks.push_back(window_->TrackListView()->Checked(r));
        return marks;
    }

    int StoredDiscFiles() const {
        int stored = 0;
        for (const auto& entry : std::filesystem::directory_iterator(home_.path("home/db")))
            stored += entry.is_regular_file() ? 1 : 0;
        return stored;
    }

    bool RipEnded() const {
        ProcessingDialog* d = window_->Processing();
        return d && d->state().ended();
    }

    test::TempHome home_;
    std::filesystem::path drives_;
    std::unique_ptr<CMainDialog> window_;
    std::vector<std::string> shown_;
    std::vector<QString> opened_;
    std::vector<QString> launched_;
    std::vector<std::string> chosenFiles_;  // what the conversion commands' file dialog returns
    platform::MessageBoxPresenter previous_;
};

}  // namespace
}  // namespace velmora::ui
