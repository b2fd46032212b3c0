// velmora: the window program. One copy runs per user; a second start brings the first
// window to the front and ends.
#include <QApplication>
#include <string>

#include "app/startup.h"
#include "platform/message_box.h"
#include "resources/string_table.h"
#include "ui/main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    velmora::ui::InstallQtMessageBoxPresenter();

    velmora::platform::SingleInstanceLock lock;
    switch (velmora::StartProcess(lock)) {
    case velmora::StartOutcome::Activated: return 0;
    case velmora::StartOutcome::AlreadyRunning:
        velmora::platform::ShowMessage(velmora::res::LoadString(velmora::res::kAlreadyRunning));
        return 0;
    case velmora::StartOutcome::FirstInstance: break;
    }

    // The command line is the text after the program name, taken as one string, as the
    // file manager's extension builds it. The drive letter is read right after "-D", so a
    // letter typed as its own argument ("-D E") is joined to the option.
    std::string line;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool letterAfterOption = i > 1 && std::string(argv[i - 1]) == "-D" && arg.size() == 1;
        line += (i > 1 && !letterAfterOption ? " " : "") + arg;
    }

    int status = 0;
    {
        velmora::ui::CMainDialog window;
        window.Initialise(line);
        window.WatchDevices();
        status = QApplication::exec();
    }
    velmora::EndProcess();
    return status;
}
