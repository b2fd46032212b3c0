// Disc images from the window: File, Open Disc Image..., an image dropped on the window or
// named on the command line goes into a virtual drive and the window switches to that
// drive. Without any drive the start-up message and the empty list name this way.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>

#include "app/disc_images.h"
#include "resources/string_table.h"
#include "ui/main_window.h"

namespace velmora::ui {
namespace {

constexpr char kNoDriveWayOut[] =
    "To rip a disc image, choose File, Open Disc Image... or drop a .cue, .bin or .wav file on the window.";

// The image a drop brings: a CUE sheet before a lone BIN or WAV file; "" when none.
std::string DroppedImage(const QMimeData* mime) {
    if (!mime || !mime->hasUrls()) return {};
    std::string image;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile()) continue;
        const std::string path = url.toLocalFile().toStdString();
        if (!IsDiscImageName(path)) continue;
        const bool cue = QString::fromStdString(path).endsWith(QStringLiteral(".cue"), Qt::CaseInsensitive);
        if (cue) return path;
        if (image.empty()) image = path;
    }
    return image;
}

}  // namespace

bool CMainDialog::RunImageCommand(int command) {
    if (command != cmd::kOpenDiscImage) return false;
    QString path;
    {
        // The mark covers the file dialog only: opening the image takes a mark of its own.
        const CommandScope busy(host_);
        if (!busy) return true;
        path = QFileDialog::getOpenFileName(this, QStringLiteral("Open Disc Image"), QString(),
                                            QStringLiteral("Disc images (*.cue *.bin *.wav);;All Files (*)"));
    }
    if (!path.isEmpty()) OpenDiscImage(path.toStdString());
    return true;
}

bool CMainDialog::OpenDiscImage(const std::string& path) {
    const CommandScope busy(host_);
    if (!busy) return false;
    const ImageInsertion inserted = InsertDiscImage(path);
    bool switched = false;
    if (inserted.ok) {
        device_.EnumerateDrives();
        const int index = device_.IndexOfLetter(inserted.letter);
        switched = index >= 0 && SwitchToDrive(index);
        if (!switched)
            platform::ShowMessage(std::string("The disc image is in drive ") + inserted.letter +
                                  ":, but the drive does not open.");
    } else {
        platform::ShowMessage("Can't open the disc image " + path + ".\n" + inserted.error);
    }
    ShowNoDriveHint();
    return switched;
}

void CMainDialog::SayNoDrive() {
    platform::ShowMessage(res::LoadString(res::kNoCdromFound) + std::string("\n\n") + kNoDriveWayOut);
}

void CMainDialog::ShowNoDriveHint() {
    if (list_) list_->SetEmptyHint(haveDrive_ ? QString() : QString::fromLatin1(kNoDriveWayOut));
}

void CMainDialog::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedImage(event->mimeData()).empty()) event->acceptProposedAction();
}

void CMainDialog::dropEvent(QDropEvent* event) {
    const std::string image = DroppedImage(event->mimeData());
    if (image.empty()) return;
    event->acceptProposedAction();
    // Opened after the drop has ended, so the file manager is not held while the drive
    // takes the image.
    QMetaObject::invokeMethod(this, [this, image] { OpenDiscImage(image); }, Qt::QueuedConnection);
}

}  // namespace velmora::ui
