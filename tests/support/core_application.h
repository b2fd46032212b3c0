#pragma once
// The one QCoreApplication of a test executable, created on first use: message targets
// and socket notifiers need it, and a process may hold only one.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace velmora::test {

inline QCoreApplication& CoreApplication() {
    static int argc = 1;
    static char name[] = "velmora_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Runs the event loop until `done` or a second has passed.
inline void PumpEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace velmora::test
