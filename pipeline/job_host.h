#pragma once
// The main window's side of jobs, without a window: it owns the busy mark, the cancel
// event, the file job and the worker thread, starts workers on 0x467, signals the cancel
// event on 0x468 and stores log lines (0x47D). The window program's main window and
// velmora-cli both run jobs through it.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "pipeline/job_workers.h"
#include "pipeline/rip_job.h"
#include "platform/auto_reset_event.h"
#include "platform/window_messages.h"

namespace velmora {

class JobHost : public platform::MessageTarget {
public:
    // Becomes the process's main window for log lines.
    JobHost();
    ~JobHost() override;

    // What a rip reads: the open drive, its table of contents, the disc information and
    // the track list with its ticks. They must outlive the job's start.
    void SetDisc(cdrom::CdDevice* device, const cdrom::DiscToc* toc, const DiscInfo* info, const TrackList* list);

    // The busy mark: a command may start only when no command or worker is running. It
    // stays set until the worker has ended, not just until the dialog closed.
    bool BeginCommand();
    void EndCommand();
    bool Busy() const { return commandOpen_ || worker_.joinable(); }
    bool WorkerRunning() const { return worker_.joinable(); }

    // The job dialog currently open (0 when none); job messages go to it.
    void SetDialog(platform::WindowHandle dialog) { dialog_ = dialog; }
    // The file job, refilled by each file command.
    RipJob& FileJob() { return fileJob_; }
    platform::AutoResetEvent& CancelEvent() { return cancel_; }

    // Called with each stored log line (the CLI prints them as they come).
    std::function<void(const std::string&)> onLogLine;
    // Called when no ticked row is left at the start of a rip (the dialog stays open).
    std::function<void()> onNothingSelected;
    // Called each time the busy mark clears: the command has ended and no worker runs.
    std::function<void()> onIdle;

    // Waits until the running worker, if any, has ended, or `boundMs` milliseconds have
    // passed (a negative bound waits as long as it takes). The wait runs this thread's
    // event loop without user input: a worker waiting for this thread to take one of its
    // sent messages (a log line, an end message) is served instead of deadlocked. True
    // when no worker runs any more.
    bool WaitForWorker(int boundMs = -1);
    // The program is closing: from now on no command begins, and a running worker is
    // asked to stop at its next cancel test.
    void BeginShutdown();

    platform::LResult HandleMessage(std::uint32_t message, platform::WParam wParam,
                                          platform::LParam lParam) override;

private:
    void StartRipJob();
    void StartFileJob(FileJobKind kind);
    void Launch(std::function<void()> body);
    void ReportIfIdle();

    cdrom::CdDevice* device_ = nullptr;
    const cdrom::DiscToc* toc_ = nullptr;
    const DiscInfo* info_ = nullptr;
    const TrackList* list_ = nullptr;
    platform::WindowHandle dialog_ = 0;
    bool commandOpen_ = false;
    bool closing_ = false;
    RipJob fileJob_;
    platform::AutoResetEvent cancel_;
    std::thread worker_;
    std::atomic<bool> workerDone_{false};  // set by the worker as its last act
    std::function<void()> wakeWaiter_;     // ends a WaitForWorker in progress
};

// One command's hold on the busy mark. It begins the command when made and ends it when it
// goes out of scope, so every early return ends the mark. A refused begin (another command
// or a worker running, or the program closing) gives an inactive scope that ends nothing.
// A command that hands the mark on (the job dialog ends it when it closes) calls Release.
class CommandScope {
public:
    // Holds no mark: for a caller whose mark is already held by the command that called it.
    CommandScope() = default;
    explicit CommandScope(JobHost& host) : host_(host.BeginCommand() ? &host : nullptr) {}
    ~CommandScope() {
        if (host_) host_->EndCommand();
    }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

    bool Active() const { return host_ != nullptr; }
    explicit operator bool() const { return Active(); }
    // Whoever takes the mark over ends it; this scope no longer does.
    void Release() { host_ = nullptr; }

private:
    JobHost* host_ = nullptr;
};

}  // namespace velmora
