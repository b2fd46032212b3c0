#pragma once
// What the CDDB dialogs share: the progress page, how a progress event shows on it, the
// session with the worker thread and the dialog base over the state object.
#include <QDialog>
#include <QString>

#include "cddb/cddb_dialog_state.h"
#include "cddb/cddb_objects.h"
#include "platform/window_messages.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace velmora::ui {

// A page with a status text over a busy progress bar.
QWidget* CddbProgressPage(const QString& firstText, QLabel*& status, QProgressBar*& bar);
// A progress event: the status text by state (other states leave it, as does a cancel under
// way: `keepText`), then the bar's range and position (their low 16 bits).
void ShowCddbProgress(const cddb::ProgressArgs& progress, QLabel* status, QProgressBar* bar, bool keepText);

// How a CDDB dialog and its worker thread part: a cancel under way shows the wait cursor
// until the dialog ends, and the end stops the thread's waits without waiting for it.
class CddbWorkerSession {
public:
    explicit CddbWorkerSession(cddb::CddbDialogState& state) : state_(state) {}
    ~CddbWorkerSession();
    CddbWorkerSession(const CddbWorkerSession&) = delete;
    CddbWorkerSession& operator=(const CddbWorkerSession&) = delete;

    bool Finished() const { return finished_; }
    bool Cancelling() const { return cancelling_; }
    // Cancels the running command: true when one was running (its cancelled completion
    // ends the dialog; the wait cursor shows meanwhile). False when nothing ran: the thread,
    // waiting for the user or between two commands, is released and the dialog ends now.
    bool Cancel();
    // Ends once (false when it already ended): stops the thread and puts the cursor back.
    bool End();

private:
    void RestoreCursor();

    cddb::CddbDialogState& state_;
    bool cancelling_ = false;
    bool finished_ = false;
};

// What both CDDB dialogs share: the state below them, the session with their worker thread,
// and Escape and the close box acting as Cancel while the thread runs.
class CddbDialog : public QDialog, public platform::MessageTarget {
    Q_OBJECT
public:
    // Starts the worker thread; call once, before exec().
    void Start() { state_.Start(handle()); }

protected:
    CddbDialog(cddb::CCDDBControl& control, cddb::CddbDialogState::Kind kind, cddb::DiscPtr disc, QWidget* parent);

    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    // Cancel, however asked for, while the dialog has not ended.
    virtual void OnCancel() = 0;

    cddb::CCDDBControl& control_;
    cddb::CddbDialogState state_;
    CddbWorkerSession session_{state_};
};

}  // namespace velmora::ui
