// Requests the file manager leaves in the exchange area: extract these tracks, encode
// these WAV files, decode these MP3 files.
#include <cstring>

#include "app/command_line.h"
#include "app/exchange_area.h"
#include "app/shell_request.h"
#include "platform/little_endian.h"
#include "ui/main_window.h"
#include "ui/scroll_label.h"

namespace velmora::ui {

bool CMainDialog::HandleShellMessage(std::uint32_t message, platform::WParam, platform::LParam) {
    switch (message) {
    case exchange::kExtractRequest: TakeExtractRequest(); return true;
    case exchange::kEncodeRequest: TakeFileRequest(cmd::kEncodeFiles); return true;
    case exchange::kDecodeRequest: TakeFileRequest(cmd::kDecodeFiles); return true;
    default: return false;
    }
}

// An extract request is only read: it stays in the area until the next one overwrites it.
// A busy window ignores it without a word.
void CMainDialog::TakeExtractRequest() {
    HandleMessage(kActivateMessage, 0, 0);
    if (host_.Busy()) return;
    ExchangeArea area;
    if (!ReadExchangeSection(area)) return;

    if (area.driveLetter != device_.CurrentDriveLetter() || !haveDrive_) {
        // A letter that names no listed drive leaves the request on the current drive; a
        // listed drive that does not open drops the request.
        const int index = device_.IndexOfLetter(area.driveLetter);
        if (index >= 0 && !SwitchToDrive(index)) return;
    }

    const std::vector<int> tracks = area.RequestedTracks();
    const bool marked = !tracks.empty() && MarkRequestedTracks(rows_, tracks);
    ApplyFolderOption(RequestFolder(area.folder));
    if (marked) platform::PostMessage(handle(), kRunExtractMessage, 1, 0);
}

bool CMainDialog::SwitchToDrive(int index) {
    StopPlayer();
    // The disc leaving the list keeps the titles typed for it, as on a media removal.
    SaveDisc();
    // Selecting a drive also forgets the old drive's one-time mode setup.
    if (!device_.SelectDrive(index)) return false;
    haveDrive_ = true;
    rows_.Clear();
    toc_.readOk = false;
    RefreshDisc();
    if (status_) status_->setText(DefaultStatusText());
    return true;
}

// A file request is consumed: the area is cleared (only the window's handle stays) and
// each file goes into the file job in the order of the request. A busy window leaves the
// request where it is.
void CMainDialog::TakeFileRequest(int command) {
    HandleMessage(kActivateMessage, 0, 0);
    CommandScope busy(host_);
    if (!busy) return;
    ExchangeArea area;
    const bool taken = UpdateExchangeSection([&](std::uint8_t* bytes) {
        area = ReadExchangeArea(bytes);
        std::memset(bytes, 0, exchange::kRecordSize);
        platform::PutLE32(bytes + exchange::kMainWindowOffset, handle());
    });
    if (!taken) return;
    ApplyFolderOption(RequestFolder(area.folder));
    // The paths stay the bytes the file manager handed over: a name that is not UTF-8
    // would not survive a trip through text.
    RunFileJob(busy, command, area.files);
}

}  // namespace velmora::ui
