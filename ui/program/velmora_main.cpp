// velmora: the window program. One copy runs per user; a second start brings the first
// window to the front and ends.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/disc_images.h"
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

    // What the desktop hands over: a disc image (a path or file:// address) to open, or the
    // cdda:// address of an audio CD's drive, which selects that drive. Anything else is the
    // program's own command line.
    std::string image;
    std::string line;
    const bool desktopArgument = argc == 2 && std::string(argv[1]).rfind('-', 0) != 0;
    if (desktopArgument) {
        if (std::string(argv[1]).rfind("cdda:", 0) == 0) {
            // A drive that is not listed leaves the drive of the settings.
            if (const char letter = velmora::DriveLetterOfCddaAddress(argv[1]); letter != 0)
                line = std::string("-D") + letter;
        } else {
            image = velmora::LocalPathOfArgument(argv[1]);
            if (image.empty()) return 0;  // an address that names no local file or drive
        }
    }

    velmora::platform::SingleInstanceLock lock;
    switch (velmora::StartProcess(lock)) {
    case velmora::StartOutcome::Activated:
        // The running window comes to the front; the image waits in a virtual drive, where
        // that window's drive choice (Options, CD-ROM) finds it.
        if (!image.empty()) velmora::InsertDiscImage(image);
        return 0;
    case velmora::StartOutcome::AlreadyRunning:
        velmora::platform::ShowMessage(velmora::res::LoadString(velmora::res::kAlreadyRunning));
        return 0;
    case velmora::StartOutcome::FirstInstance: break;
    }

    // The command line is the text after the program name, taken as one string, as the
    // file manager's extension builds it. The drive letter is read right after "-D", so a
    // letter typed as its own argument ("-D E") is joined to the option.
    for (int i = 1; i < argc && !desktopArgument; ++i) {
        const std::string arg = argv[i];
        const bool letterAfterOption = i > 1 && std::string(argv[i - 1]) == "-D" && arg.size() == 1;
        line += (i > 1 && !letterAfterOption ? " " : "") + arg;
    }

    // An image goes into its drive before the window looks for drives, which then starts on it.
    if (!image.empty()) {
        const velmora::ImageInsertion inserted = velmora::InsertDiscImage(image);
        if (inserted.ok)
            line = std::string("-D") + inserted.letter;
        else
            velmora::platform::ShowMessage("Can't open the disc image " + image + ".\n" + inserted.error);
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
