#include "cli/job_runner.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "cli/cli_command.h"
#include "platform/json_text.h"

namespace velmora::cli {
namespace {

platform::AutoResetEvent* g_cancel = nullptr;
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int) {
    g_interrupted = 1;
    if (g_cancel) g_cancel->Set();
    // A second Ctrl+C ends the program at once.
    std::signal(SIGINT, SIG_DFL);
}

// Prints what the processing dialog shows: on a terminal one progress line per item that
// is rewritten in place, elsewhere one plain line per item and phase.
class TerminalDialog : public platform::MessageTarget {
public:
    TerminalDialog(JobMode mode, int total) : state_(mode, total), terminal_(::isatty(STDOUT_FILENO)) {}
    ~TerminalDialog() override { Detach(); }

    const ProcessingState& state() const { return state_; }

    platform::LResult HandleMessage(std::uint32_t message, platform::WParam w, platform::LParam l) override {
        const std::string oldTitle = state_.title();
        state_.OnMessage(message, w, l);
        const bool progress = message == msg::kExtractProgress || message == msg::kEncodeProgress;
        if (state_.ended()) {
            EndLine();
            QCoreApplication::quit();
        } else if (progress && terminal_) {
            DrawProgress(message == msg::kExtractProgress ? state_.extractProgress() : state_.encodeProgress());
        } else if (state_.title() != oldTitle) {
            // On a terminal the new title shows with the item's first progress.
            EndLine();
            if (!terminal_) std::printf("%s\n", platform::TerminalText(state_.title()).c_str());
        }
        std::fflush(stdout);
        return 0;
    }

    // A log line arrives on stderr; when that is the same terminal, the progress line is
    // closed first so the log line does not land in the middle of it.
    void BeforeLogLine() {
        if (::isatty(STDERR_FILENO)) EndLine();
    }

private:
    void DrawProgress(const ProgressTexts& p) {
        constexpr int kWidth = 30;
        const int filled = p.position * kWidth / 100;
        std::printf("\r%s [%s%s] %7s  %s / %s\x1b[K", platform::TerminalText(state_.title()).c_str(), std::string(filled, '#').c_str(),
                    std::string(kWidth - filled, '.').c_str(), p.bar == "Initializing..." ? "0.0%" : p.bar.c_str(),
                    p.elapsed.c_str(), p.estimated.c_str());
        lineOpen_ = true;
    }
    void EndLine() {
        if (lineOpen_) std::printf("\n");
        lineOpen_ = false;
    }

    ProcessingState state_;
    bool terminal_;
    bool lineOpen_ = false;
};

}  // namespace

void EnsureEventLoop() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "velmora-cli";
    static char* argv[] = {name, nullptr};
    // The command line needs no GLib integration; Qt's own event loop wakes up faster for
    // the workers' messages, which the jobs send by the thousand.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    new QCoreApplication(argc, argv);
}

int RunJob(JobHost& host, JobMode mode, int total) {
    EnsureEventLoop();
    TerminalDialog dialog(mode, total);
    host.SetDialog(dialog.handle());
    host.onLogLine = [&dialog](const std::string& line) {
        dialog.BeforeLogLine();
        std::fflush(stdout);
        // Log lines carry disc data: control characters in it must not reach the terminal.
        std::fprintf(stderr, "%s%s", platform::TerminalText(line, /*keepNewlines=*/true).c_str(),
                     (!line.empty() && line.back() == '\n') ? "" : "\n");
    };
    host.onNothingSelected = [] { QCoreApplication::quit(); };

    g_cancel = &host.CancelEvent();
    g_interrupted = 0;
    std::signal(SIGINT, OnInterrupt);

    // The dialog asks its owner to start the job as soon as it is up.
    const auto [w, l] = dialog.state().StartRequest();
    platform::PostMessage(host.handle(), msg::kStartJob, w, l);
    QCoreApplication::exec();
    host.WaitForWorker();

    std::signal(SIGINT, SIG_DFL);
    g_cancel = nullptr;
    host.SetDialog(0);
    host.onLogLine = nullptr;

    const ProcessingState& s = dialog.state();
    if (s.succeeded()) {
        // Scripts read the paths as they are; a terminal sees them escaped.
        const bool terminal = ::isatty(STDOUT_FILENO);
        for (const std::string& path : s.results())
            std::printf("%s\n", terminal ? platform::TerminalText(path).c_str() : path.c_str());
    }
    if (g_interrupted) return kExitCancelled;
    return s.succeeded() ? kExitOk : kExitFailed;
}

}  // namespace velmora::cli
