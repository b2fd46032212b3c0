// The window program's start and its responsiveness during a rip.
//
//   ui_bench bare     a bare Qt window with a four-row list: the floor of any Qt program
//   ui_bench velmora  the main window on the disc of the current drive
//   ui_bench rip      the main window, then Extract of every track of the disc
//   ui_bench exit     the main window, Extract of every track, then Abort and Exit while
//                     the worker is inside a track
//
// Start: milliseconds from VELMORA_BENCH_T0 (nanoseconds of the real-time clock, taken by
// the caller just before it started this process) to the first paint of the window, with
// its rows listed. Rip: the longest gap between two ticks of a 1 ms timer on the window's
// thread while the job runs; a window that stalls its thread (waiting on the worker, say)
// shows it here. Exit: milliseconds from the Exit command to its return (the cancelled
// worker has ended and the settings are saved), after an Abort `VELMORA_BENCH_ABORT_MS`
// (default 500) milliseconds into the rip.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/message_box.h"
#include "ui/main_window.h"

namespace {

std::int64_t RealTimeNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Reports the first paint of a widget, then stops watching.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::int64_t t0) : t0_(t0) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            std::printf("start to first paint: %.1f ms\n", (RealTimeNs() - t0_) / 1e6);
            QTimer::singleShot(0, qApp, [] { QApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::int64_t t0_;
    bool done_ = false;
};

int BareWindow(FirstPaint& painted) {
    QTreeWidget list;
    list.setHeaderLabels({"No.", "Title", "Length", "Size"});
    for (int i = 1; i <= 4; ++i) list.addTopLevelItem(new QTreeWidgetItem({QString::number(i), "Track", "00:30", "5.00"}));
    list.resize(580, 380);
    list.installEventFilter(&painted);
    list.show();
    return QApplication::exec();
}

int MainWindow(FirstPaint& painted) {
    velmora::ui::CMainDialog window;
    window.installEventFilter(&painted);
    window.Initialise("");
    std::printf("rows listed: %d\n", window.TrackListView()->RowCount());
    return QApplication::exec();
}

// Opens the main window on the disc of the current drive and marks every row; the number
// of rows, 0 (with a message) when there is no disc.
int OpenWithEveryRowMarked(velmora::ui::CMainDialog& window) {
    window.Initialise("");
    const int rows = window.TrackListView()->RowCount();
    if (rows == 0) std::fprintf(stderr, "ui_bench: no disc in the current drive\n");
    for (int row = 0; row < rows; ++row) window.TrackListView()->SetChecked(row, true);
    return rows;
}

int RipFromMainWindow() {
    using namespace velmora::ui;
    CMainDialog window;
    const int rows = OpenWithEveryRowMarked(window);
    if (rows == 0) return 1;

    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    long ticks = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (ticks++ > 0) longest = std::max(longest, now - last);
        last = now;
        ProcessingDialog* dialog = window.Processing();
        if (dialog && (dialog->currentPage() == dialog->successPage() || dialog->currentPage() == dialog->failurePage())) {
            const bool ok = dialog->currentPage() == dialog->successPage();
            std::printf("rip of %d tracks: %s in %.2f s\n", rows, ok ? "success" : "FAILED", clock.nsecsElapsed() / 1e9);
            std::printf("longest gap between 1 ms ticks on the window's thread: %.1f ms (%ld ticks)\n", longest / 1e6,
                        ticks);
            ticker.stop();
            dialog->close();
            QTimer::singleShot(0, qApp, [ok] { QApplication::exit(ok ? 0 : 1); });
        }
    });
    clock.start();
    ticker.start(1);
    window.RunCommand(cmd::kExtract);
    return QApplication::exec();
}

int ExitDuringRip() {
    using namespace velmora::ui;
    CMainDialog window;
    if (OpenWithEveryRowMarked(window) == 0) return 1;
    const char* abortText = std::getenv("VELMORA_BENCH_ABORT_MS");
    const int abortMs = abortText ? std::atoi(abortText) : 500;
    window.RunCommand(cmd::kExtract);
    QTimer::singleShot(abortMs, &window, [&window] {
        ProcessingDialog* dialog = window.Processing();
        const bool running = dialog && dialog->currentPage() != dialog->successPage() &&
                             dialog->currentPage() != dialog->failurePage();
        if (dialog) dialog->close();  // Abort: the cancel is posted, the dialog closes at once
        QElapsedTimer clock;
        clock.start();
        window.RunCommand(cmd::kButtonExit);
        std::printf("Exit after Abort %s: returned in %.1f ms, worker %s\n",
                    running ? "during the rip" : "after the rip had ended", clock.nsecsElapsed() / 1e6,
                    window.Host().WorkerRunning() ? "STILL RUNNING" : "ended");
    });
    return QApplication::exec();
}

}  // namespace

int main(int argc, char* argv[]) {
    const char* t0Text = std::getenv("VELMORA_BENCH_T0");
    const std::int64_t t0 = t0Text ? std::strtoll(t0Text, nullptr, 10) : RealTimeNs();
    const std::string mode = argc > 1 ? argv[1] : "";
    QApplication app(argc, argv);
    velmora::platform::SetMessageBoxPresenter([](const velmora::platform::MessageBoxRequest& request) {
        std::fprintf(stderr, "message: %s\n", request.text.c_str());
        return velmora::platform::MessageResult::Ok;
    });
    FirstPaint painted(t0);
    if (mode == "bare") return BareWindow(painted);
    if (mode == "velmora") return MainWindow(painted);
    if (mode == "rip") return RipFromMainWindow();
    if (mode == "exit") return ExitDuringRip();
    std::fprintf(stderr, "usage: ui_bench bare|velmora|rip|exit\n");
    return 2;
}
