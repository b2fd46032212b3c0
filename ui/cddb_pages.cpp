/*
 * Supplies the progress page and cancel handling for dialogs that run CDDB work in a worker.
 * CddbWorkerSession shows a wait cursor while cancelling and makes sure the session ends only
 * once. CddbDialog turns Escape and window closing into a cancel request until that session has
 * finished.
 */
#include "ui/cddb_pages.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>


namespace velmora::ui {

QWidget* CddbProgressPage(const QString& firstText, QLabel*& status, QProgressBar*& bar) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    status = new QLabel(firstText);
    bar = new QProgressBar;
    bar->setTextVisible(false);
    // A 0..0 range shows Qt's busy indicator until ShowCddbProgress supplies a real range.
    bar->setRange(0, 0);
    layout->addStretch();
    layout->addWidget(status);
    layout->addWidget(bar);
    layout->addStretch();
    return page;
}

void ShowCddbProgress(const cddb::ProgressArgs& p, QLabel* status, QProgressBar* bar, bool keepText) {
    const char* text = nullptr;
    switch (p.state) {
    case cddb::progress::kConnecting: text = "Connecting to server..."; break;
    case cddb::progress::kSending: text = "Sending data to server..."; break;
    case cddb::progress::kReceiving: text = "Receiving data from server..."; break;
    case cddb::progress::kWaiting: text = "Waiting for data..."; break;
    default: break;
    }
    if (text && !keepText) status->setText(QString::fromLatin1(text));
    // Only the low 16 bits are used: a range of 0x10064 shows as 100.
    bar->setRange(0, p.range & 0xFFFF);
    bar->setValue(p.position & 0xFFFF);
}

CddbWorkerSession::~CddbWorkerSession() {
    state_.Stop();
    RestoreCursor();
}

bool CddbWorkerSession::Cancel() {
    if (!state_.Cancel()) return false;
    // Override cursors stack in Qt, so the wait cursor is set only on the first cancel, matching
    // the single restore in RestoreCursor.
    if (!cancelling_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    cancelling_ = true;
    return true;
}

bool CddbWorkerSession::End() {
    // A second End returns false and leaves the state alone.
    if (finished_) return false;
    finished_ = true;
    state_.Stop();
    RestoreCursor();
    return true;
}

void CddbWorkerSession::RestoreCursor() {
    if (!cancelling_) return;
    QGuiApplication::restoreOverrideCursor();
    cancelling_ = false;
}

CddbDialog::CddbDialog(cddb::CCDDBControl& control, cddb::CddbDialogState::Kind kind, cddb::DiscPtr disc,
                       QWidget* parent)
    : QDialog(parent), control_(control), state_(control, kind, std::move(disc)) {}

void CddbDialog::reject() {
    if (session_.Finished()) QDialog::reject();
    else OnCancel();
}

void CddbDialog::closeEvent(QCloseEvent* event) {
    if (session_.Finished()) {
        QDialog::closeEvent(event);
        return;
    }
    // While the worker runs, closing only asks it to cancel; the window stays open.
    event->ignore();
    OnCancel();
}

}  // namespace velmora::ui
