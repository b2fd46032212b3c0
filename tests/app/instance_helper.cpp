// A running copy of the program for the start-up tests: takes the start-up path of a
// first instance, optionally registers a main window, reports "ready <handle>" on
// standard output and then every message the window receives as "got <message> <wParam>
// <lParam>", until it is killed.
//   velmora_instance_helper first            lock and section, no window registered
//   velmora_instance_helper first register   ... and the main window registered
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "app/startup.h"

namespace {

class MainWindow final : public velmora::platform::MessageTarget {
public:
    velmora::platform::LResult HandleMessage(std::uint32_t message, velmora::platform::WParam w,
                                             velmora::platform::LParam l) override {
        std::printf("got %X %llu %lld\n", message, static_cast<unsigned long long>(w), static_cast<long long>(l));
        std::fflush(stdout);
        return 0;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2 || std::strcmp(argv[1], "first") != 0) return 2;
    velmora::platform::SingleInstanceLock lock;
    if (velmora::StartProcess(lock) != velmora::StartOutcome::FirstInstance) return 3;
    MainWindow window;
    velmora::platform::ProcessMessageListener listener;
    if (argc > 2 && std::strcmp(argv[2], "register") == 0 && !velmora::RegisterMainWindow(window.handle(), listener))
        return 4;
    std::printf("ready %X\n", window.handle());
    std::fflush(stdout);
    return app.exec();
}
