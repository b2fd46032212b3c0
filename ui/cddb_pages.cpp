#include "ui/cddb_pages.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "cddb/cddb_context.h"
#include "cddb/cddb_control.h"

namespace velmora::ui {

QWidget* CddbProgressPage(const QString& firstText, QLabel*& status, QProgressBar*& bar) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    status = new QLabel(firstText);
    bar = new QProgressBar;
    bar->setTextVisible(false);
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
    bar->setRange(0, p.range & 0xFFFF);
    bar->setValue(p.position & 0xFFFF);
}

CddbWorkerSession::CddbWorkerSession(cddb::CCDDBControl& control, std::shared_ptr<cddb::CddbContext> context)
    : control_(control), context_(std::move(context)) {}

CddbWorkerSession::~CddbWorkerSession() {
    context_->Stop();
    RestoreCursor();
}

bool CddbWorkerSession::Cancel() {
    if (!control_.CancelCommand()) {
        context_->failed = -1;
        context_->completion.Set();
        return false;
    }
    if (!cancelling_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    cancelling_ = true;
    return true;
}

bool CddbWorkerSession::End() {
    if (finished_) return false;
    finished_ = true;
    context_->Stop();
    RestoreCursor();
    return true;
}

void CddbWorkerSession::RestoreCursor() {
    if (!cancelling_) return;
    QGuiApplication::restoreOverrideCursor();
    cancelling_ = false;
}

}  // namespace velmora::ui
