#include "pipeline/job_host.h"

#include <QEventLoop>
#include <QTimer>

#include "app/settings.h"
#include "pipeline/job_messages.h"
#include "pipeline/log_store.h"
#include "platform/message_box.h"
#include "resources/string_table.h"

namespace velmora {
namespace {

// Posted by a worker thread as its last act, so the host can join it on its own thread.
constexpr std::uint32_t kWorkerEnded = 0x04FF;

}  // namespace

JobHost::JobHost() { SetMainWindowHandle(handle()); }

JobHost::~JobHost() {
    BeginShutdown();
    if (MainWindowHandle() == handle()) SetMainWindowHandle(0);
    // Unregistered first: a worker waiting in a sent message to this host is released,
    // and its later messages are swallowed, so the join below cannot wait on this thread.
    Detach();
    if (worker_.joinable()) worker_.join();
}

void JobHost::SetDisc(cdrom::CdDevice* device, const cdrom::DiscToc* toc, const DiscInfo* info, const TrackList* list) {
    device_ = device;
    toc_ = toc;
    info_ = info;
    list_ = list;
}

bool JobHost::BeginCommand() {
    if (closing_ || Busy()) return false;
    commandOpen_ = true;
    return true;
}

void JobHost::EndCommand() {
    commandOpen_ = false;
    ReportIfIdle();
}

void JobHost::ReportIfIdle() {
    if (!Busy() && onIdle) onIdle();
}

bool JobHost::WaitForWorker(int boundMs) {
    if (!worker_.joinable()) return true;
    if (!workerDone_.load()) {
        // The worker's last post (kWorkerEnded) ends the loop; so does the bound.
        QEventLoop loop;
        wakeWaiter_ = [&loop] { loop.quit(); };
        QTimer bound;
        if (boundMs >= 0) {
            bound.setSingleShot(true);
            QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
            bound.start(boundMs);
        }
        // The message may have been handled, or the worker may have finished, meanwhile.
        if (worker_.joinable() && !workerDone_.load()) loop.exec(QEventLoop::ExcludeUserInputEvents);
        wakeWaiter_ = nullptr;
    }
    // A worker that has set its flag has nothing left to do but return.
    if (worker_.joinable() && workerDone_.load()) worker_.join();
    return !worker_.joinable();
}

void JobHost::BeginShutdown() {
    closing_ = true;
    cancel_.Set();
}

void JobHost::Launch(std::function<void()> body) {
    // Commands begin only when no worker runs, so there is none to wait for here.
    if (worker_.joinable()) worker_.join();
    workerDone_.store(false);
    const platform::WindowHandle self = handle();
    worker_ = StartWorkerThread([this, self, body = std::move(body)] {
        body();
        workerDone_.store(true);
        platform::PostMessage(self, kWorkerEnded, 0, 0);
    });
}

void JobHost::StartRipJob() {
    std::unique_ptr<RipJob> job;
    if (toc_ && info_ && list_) job = BuildRipJob(*list_, *toc_, *info_);
    if (!job) {
        platform::ShowMessage(res::LoadString(res::kSelectOneItem));
        if (onNothingSelected) onNothingSelected();
        return;
    }
    cancel_.Reset();
    job->device = device_;
    job->keepWav = Settings().OutputFormat != 0;
    job->encodeOnly = false;
    job->cancelled = false;
    job->cancel = &cancel_;
    job->dialog = dialog_;
    RipJob* raw = job.release();
    Launch([raw] { RunRipWorker(std::unique_ptr<RipJob>(raw)); });
}

void JobHost::StartFileJob(FileJobKind kind) {
    cancel_.Reset();
    fileJob_.device = device_;
    fileJob_.keepWav = true;
    fileJob_.encodeOnly = true;
    fileJob_.cancelled = false;
    fileJob_.cancel = &cancel_;
    fileJob_.dialog = dialog_;
    Launch([this, kind] { RunFileWorker(fileJob_, kind); });
}

platform::LResult JobHost::HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    switch (message) {
    case msg::kStartJob:
        if (wParam == 0) StartRipJob();
        else if (static_cast<std::uintptr_t>(lParam) == msg::kFileJobDecode) StartFileJob(FileJobKind::Decode);
        else if (static_cast<std::uintptr_t>(lParam) == msg::kFileJobNormalize) StartFileJob(FileJobKind::Normalize);
        else StartFileJob(FileJobKind::Encode);
        return 0;
    case msg::kCancelJob:
        cancel_.Set();
        return 0;
    case msg::kLogLine: {
        std::string line = TextOf(static_cast<platform::LParam>(wParam));
        Log().Append(line);
        if (onLogLine) onLogLine(line);
        return 0;
    }
    case kWorkerEnded:
        if (worker_.joinable()) worker_.join();
        if (wakeWaiter_) wakeWaiter_();
        ReportIfIdle();
        return 0;
    default:
        return 0;
    }
}

}  // namespace velmora
