#pragma once
// The modal dialog of a rip or file job. It is a message target: the job's messages reach
// it through its window handle and go to its ProcessingState, and the dialog shows that
// state on one of four pages (extract progress, encode progress, failure, success). When
// shown it asks its owner to start the job's worker; its button, Escape and the close box
// ask the owner to cancel and close the dialog at once, without waiting for the worker.
#include <QDialog>
#include <functional>
#include <string>

#include "pipeline/play_list.h"
#include "pipeline/processing_state.h"
#include "platform/window_messages.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace velmora::ui {

// A path chosen in a file dialog as the file system's bytes. Qt shows a folder whose name
// is no valid UTF-8 with replacement characters; a file chosen in the folder the dialog
// was offered keeps that folder's own bytes.
std::string ChosenFilePath(const QString& chosen, const std::string& offeredFolder);

// A progress page: group box, bar with its text, elapsed and estimated times.
class ProgressPage : public QWidget {
    Q_OBJECT
public:
    ProgressPage(const QString& caption, QWidget* parent);
    void Show(const std::string& caption, const ProgressTexts& texts);

    QGroupBox* group() const { return group_; }
    QProgressBar* bar() const { return bar_; }
    QLabel* elapsed() const { return elapsed_; }
    QLabel* estimated() const { return estimated_; }

private:
    QGroupBox* group_;
    QProgressBar* bar_;
    QLabel* elapsed_;
    QLabel* estimated_;
};

class ProcessingDialog : public QDialog, public platform::MessageTarget {
    Q_OBJECT
public:
    // What the result pages do outside the program; tests replace them.
    struct Actions {
        // The play list file the user picks, starting in `folder`; empty when cancelled.
        std::function<std::string(QWidget* parent, const std::string& folder)> askPlayListPath;
        // Starts the player for one file; false when it could not be started.
        std::function<bool(const PlayNowPlan& plan, const std::string& path, const std::string& argumentText)>
            launchPlayer;
        std::function<void(QWidget* parent)> showLog;
    };
    static Actions DesktopActions();

    // `owner` receives the start and cancel requests (the main window's job host).
    ProcessingDialog(JobMode mode, int total, platform::WindowHandle owner, QWidget* parent = nullptr);
    ~ProcessingDialog() override;

    void SetActions(Actions actions) { actions_ = std::move(actions); }

    const ProcessingState& state() const { return state_; }
    ProgressPage* extractPage() const { return extractPage_; }
    ProgressPage* encodePage() const { return encodePage_; }
    QWidget* failurePage() const { return failurePage_; }
    QWidget* successPage() const { return successPage_; }
    QWidget* currentPage() const;
    QPushButton* button() const { return button_; }
    QPushButton* viewLogButton() const { return viewLog_; }
    QPushButton* playNowButton() const { return playNow_; }
    QPushButton* createPlayListButton() const { return createPlayList_; }
    QListWidget* resultList() const { return resultList_; }

    platform::LResult HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override;

    // The result page commands.
    void PlayNow();
    void CreatePlayList();
    void ViewLog();

    // Asks the owner to cancel and closes; later job messages go nowhere.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildFailurePage();
    QWidget* BuildSuccessPage();
    void Refresh();

    ProcessingState state_;
    platform::WindowHandle owner_;
    Actions actions_;
    bool started_ = false;
    bool closing_ = false;
    bool handling_ = false;

    QStackedWidget* pages_;
    ProgressPage* extractPage_;
    ProgressPage* encodePage_;
    QWidget* failurePage_;
    QWidget* successPage_;
    QPushButton* button_;
    QPushButton* viewLog_ = nullptr;
    QPushButton* playNow_ = nullptr;
    QPushButton* createPlayList_ = nullptr;
    QListWidget* resultList_ = nullptr;
};

}  // namespace velmora::ui
