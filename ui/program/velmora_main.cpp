// velmora: the window program. One copy runs per user; a second start brings the first
// window to the front and ends.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "platform/message_box.h"
#include "resources/string_table.h"
#include "ui/main_window.h"

namespace {

constexpr const char* kUsage =
    "usage: velmora [-A n,n,...] [-D LETTER] [-F FOLDER]\n"
    "       velmora IMAGE | URI\n"
    "       velmora --help | --version\n"
    "Rips audio CDs to tagged MP3 files. -A ticks the listed tracks and extracts them at once,\n"
    "-D shows the drive with that letter, -F writes into FOLDER. IMAGE is a disc image (.cue,\n"
    ".bin or .wav) to put into a virtual drive. The manual: Help, Contents (F1); man velmora.\n";

// --help and --version answer without a window (and without a display).
bool AnswersWithoutWindow(int argc, char* argv[], int* status) {
    if (argc != 2) return false;
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        std::fputs(kUsage, stdout);
    } else if (!std::strcmp(argv[1], "--version")) {
        std::printf("velmora %s\n", VELMORA_VERSION);
    } else {
        return false;
    }
    *status = 0;
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (int status = 0; AnswersWithoutWindow(argc, argv, &status)) return status;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    // The desktop matches the window with its entry (and icon) by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(VELMORA_APP_ID));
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

    velmora::ui::CMainDialog window;
    window.Initialise(line);
    window.WatchDevices();
    return QApplication::exec();
}
