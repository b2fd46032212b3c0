// The main window's naming and settings commands: options sheet, disc and track
// information dialogs, case commands.
#include "ui/main_window.h"

#include "cddb/cddb_options.h"

#include "app/settings.h"
#include "cdrom/disc_toc.h"
#include "discinfo/disc_database.h"
#include "discinfo/info_editing.h"
#include "pipeline/encoder_binding.h"
#include "platform/message_box.h"
#include "resources/string_table.h"
#include "ui/info_dialogs.h"
#include "ui/options_sheet.h"
#include "ui/scroll_label.h"

namespace velmora::ui {
namespace {

constexpr int kUpperCase = 32854;
constexpr int kLowerCase = 32855;
constexpr int kCapitalize = 32856;
constexpr unsigned kNoCdAvailable = 57700;
constexpr unsigned kHighlightTrack = 124;

}  // namespace

bool CMainDialog::RunNamingCommand(int command) {
    switch (command) {
    case cmd::kOptions:
    case cmd::kButtonOptions: RunOptions(false); return true;
    case cmd::kDiscInfo:
    case cmd::kDiscInfoKey: DiscInfoCommand(); return true;
    case cmd::kTrackInfo:
    case cmd::kButtonTrackInfo:
    case cmd::kContextTrackInfo: TrackInfoCommand(); return true;
    // The case commands change titles only and need no busy mark.
    case kUpperCase: ApplyTitleCase(TitleCase::Upper, rows_, info_); return true;
    case kLowerCase: ApplyTitleCase(TitleCase::Lower, rows_, info_); return true;
    case kCapitalize: ApplyTitleCase(TitleCase::Capitalize, rows_, info_); return true;
    default: return false;
    }
}

void CMainDialog::RunOptions(bool commandHoldsBusy) {
    const CommandScope busy = commandHoldsBusy ? CommandScope() : CommandScope(host_);
    if (!commandHoldsBusy && !busy) return;
    std::vector<std::string> units;
    if (haveDrive_)
        for (int i = 0; i < device_.DriveCount(); ++i) units.push_back(device_.DriveLabelOf(i));
    COptionsSheet sheet(units, haveDrive_ ? device_.SelectedIndex() : -1, this);
    sheet.onClearCddbCache = [this] { CddbControl().ClearCache(1); };
    if (sheet.exec() == QDialog::Accepted) ApplyOptions(sheet.ChosenUnit(), sheet.ColorsChanged());
}

void CMainDialog::ApplyOptions(int chosenUnit, bool colorsChanged) {
    const AppSettings& s = Settings();
    ChangeEncoder(s.MP3Encoder);
    if (haveDrive_ && chosenUnit >= 0 && chosenUnit != device_.SelectedIndex()) {
        // A drive that does not open leaves everything as it was and ends the steps here.
        if (!device_.SelectDrive(chosenUnit)) return;
        ChangeDrive();
    }
    if (haveDrive_ && cdrom::DriveTypeFromSetting(s.DeviceType) != device_.driveType())
        device_.SetDriveType(cdrom::DriveTypeFromSetting(s.DeviceType));
    // The player's device has a drive handle of its own: it reads with the new type too.
    if (haveDrive_) player_.SetDriveType(cdrom::DriveTypeFromSetting(s.DeviceType));
    // A control made later takes the stored values when it is made.
    if (cddb_) cddb::ApplyCddbOptions(*cddb_, s);
    ApplyAutoPlaySetting();
    if (colorsChanged) {
        list_->ApplyColors();
        for (QWidget* child : findChildren<QWidget*>()) child->update();
        update();
    }
}

void CMainDialog::ChangeDrive() {
    // The old disc's edits are kept as a removal keeps them, before its rows go.
    SaveDisc();
    rows_.Clear();
    toc_.readOk = false;
    StopPlayer();
    RefreshDisc();
    status_->setText(DefaultStatusText());
}

// The information dialogs edit a copy of the disc's information. The disc may leave while
// one is open: its removal saves what it had and empties the list under the dialog, so
// what is typed afterwards belongs to the disc the dialog was opened on, not to the list.
CMainDialog::OpenedDisc CMainDialog::DiscBeingEdited() const { return {toc_.discId, rows_.Rows()}; }

bool CMainDialog::KeepEdits(const OpenedDisc& opened, const DiscInfo& edited) {
    if (toc_.readOk && toc_.discId == opened.discId && rows_.RowCount() == static_cast<int>(opened.rows.size())) {
        info_ = edited;
        return true;
    }
    // Stored under the departed disc's id, where its next refresh finds it.
    MemoryTrackList rows;
    for (const TrackRow& row : opened.rows) rows.AppendRow(row);
    SaveDiscInfo(opened.discId, edited, rows);
    return false;
}

void CMainDialog::DiscInfoCommand() {
    const CommandScope busy(host_);
    if (!busy) return;
    const int tracks = rows_.RowCount();
    if (tracks == 0) {
        platform::ShowMessage(res::LoadString(kNoCdAvailable));
        return;
    }
    const OpenedDisc opened = DiscBeingEdited();
    DiscInfo edited = info_;
    CDiscInfoDialog dialog(edited, tracks, cdrom::QueryVolumeId(toc_), this);
    // "Copy info to each track" stays done after Cancel, so both ends keep the copy.
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted || dialog.Copied()) KeepEdits(opened, edited);
}

void CMainDialog::TrackInfoCommand() {
    const CommandScope busy(host_);
    if (!busy) return;
    const int row = list_->Highlighted();
    if (row < 0) {
        platform::ShowMessage(res::LoadString(kHighlightTrack));
        return;
    }
    const int record = rows_.ItemData(row) + 1;
    if (record >= 1 && record < DiscInfo::kCapacity) {
        const OpenedDisc opened = DiscBeingEdited();
        DiscInfo edited = info_;
        TrackInfo& track = edited.Records[record];
        CTrackInfoDialog dialog(track, this);
        if (dialog.exec() == QDialog::Accepted && KeepEdits(opened, edited)) {
            rows_.SetTitleText(row, track.Title);
            discInfoChanged_ = true;
        }
    }
}

}  // namespace velmora::ui
