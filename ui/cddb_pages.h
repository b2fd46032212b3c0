#pragma once
// What the CDDB dialogs' pages share: the progress page and how a progress event shows on it.
#include <QString>
#include <memory>

#include "cddb/cddb_objects.h"

namespace velmora::cddb {
class CCDDBControl;
struct CddbContext;
}  // namespace velmora::cddb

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
    CddbWorkerSession(cddb::CCDDBControl& control, std::shared_ptr<cddb::CddbContext> context);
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

    cddb::CCDDBControl& control_;
    std::shared_ptr<cddb::CddbContext> context_;
    bool cancelling_ = false;
    bool finished_ = false;
};

}  // namespace velmora::ui
