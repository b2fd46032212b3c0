#pragma once
// The one QApplication of the window tests, created on first use. Windows render
// offscreen, so the tests need no display.
#include <QApplication>
#include <QElapsedTimer>
#include <cstdlib>

namespace velmora::test {

inline QApplication& Application() {
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Runs the event loop until `done` holds or `ms` milliseconds have passed; the last answer.
template <typename Done>
bool SpinUntil(Done done, int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

}  // namespace velmora::test
