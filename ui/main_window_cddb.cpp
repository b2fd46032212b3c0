// The main window's CDDB commands and the events of the CDDB control.
#include "cddb/cddb_apply.h"
#include "cddb/cddb_context.h"
#include "cddb/cddb_options.h"
#include "app/settings.h"
#include "player/cd_audio_device.h"
#include "ui/cddb_control_dialogs.h"
#include "ui/cddb_query_wizard.h"
#include "ui/cddb_submit_wizard.h"
#include "ui/main_window.h"

namespace velmora::ui {
namespace {
namespace cddbcmd {
constexpr int kQuery = 32791;
constexpr int kSubmit = 32792;
constexpr int kMusicBrowser = 32851;
constexpr int kRegister = 32828;
}  // namespace cddbcmd
}  // namespace

cddb::CCDDBControl& CMainDialog::CddbControl() {
    if (cddb_) return *cddb_;
    cddb_ = std::make_unique<cddb::CCDDBControl>();
    // Both events go, synchronously, to the CDDB dialog of the moment.
    cddb_->SetEventSinks(
        [this](const cddb::CompletionArgs& args) {
            if (currentCddbWindow_)
                platform::SendMessage(currentCddbWindow_, cddb::msg::kCompleted, reinterpret_cast<platform::WParam>(&args), 0);
        },
        [this](const cddb::ProgressArgs& args) {
            if (currentCddbWindow_)
                platform::SendMessage(currentCddbWindow_, cddb::msg::kProgress, reinterpret_cast<platform::WParam>(&args), 0);
        });
    // The workers open a CD audio device of their own on the current drive (the drive does
    // not change while a CDDB dialog holds the busy mark); a submission reads through the
    // player's device.
    cddb_->SetTocSource([](std::uint32_t id, cdrom::DiscToc& toc) { return player::CdAudioDeviceToc(id, toc); });
    cddb_->SetDeviceAccess(
        [this]() -> std::uint32_t {
            std::uint32_t id = 0;
            if (!haveDrive_ || player::CdAudioOpen(device_.CurrentDriveLetter(), id) != 0) return 0;
            return id;
        },
        [](std::uint32_t id) { player::CdAudioClose(id); });
    InstallCddbDialogs(*cddb_, this);
    cddb::InitialiseCddbControl(*cddb_, handle(), Settings());
    return *cddb_;
}

bool CMainDialog::RunCddbCommand(int command) {
    switch (command) {
    case cddbcmd::kQuery:
    case cmd::kButtonQueryCddb: QueryCddb(); return true;
    case cddbcmd::kSubmit: SubmitToCddb(false); return true;
    case cddbcmd::kMusicBrowser: OpenMusicBrowser(); return true;
    case cddbcmd::kRegister: RegisterWithCddb(); return true;
    default: return false;
    }
}

bool CMainDialog::CddbRegistered() {
    cddb::CCDDBControl& control = CddbControl();
    return control.CheckRegistered(0) != 0 || control.CheckRegistered(1) != 0;
}

void CMainDialog::StoreCddbDisc(const cddb::CddbDisc& disc) { cddb::ApplyCddbDisc(disc, CddbControl(), info_, rows_); }

void CMainDialog::QueryCddb() {
    const CommandScope busy(host_);
    if (!busy || !CddbRegistered()) return;
    bool submitNew = false;
    {
        CddbLookupDialog dialog(CddbControl(), CddbLookupDialog::Mode::Query, this);
        currentCddbWindow_ = dialog.handle();
        dialog.SetStore([this](const cddb::CddbDisc& disc) { StoreCddbDisc(disc); });
        dialog.Start();
        dialog.exec();
        submitNew = dialog.SubmitNewChosen();
    }
    if (submitNew) SubmitToCddb(true);
}

void CMainDialog::SubmitToCddb(bool busyAlready) {
    // From the menu the command takes the busy mark itself; from a Submit New button the
    // command that offered it holds the mark already.
    const CommandScope busy = busyAlready ? CommandScope() : CommandScope(host_);
    if (!busyAlready && !busy) return;
    cddb::CCDDBControl& control = CddbControl();
    if (!CddbRegistered()) {
        platform::ShowMessage("You must register CDDB first.");
        return;
    }
    const cddb::DiscPtr disc =
        cddb::DiscForSubmission(control, control.TocFromDevice(player_.DeviceId()), info_);
    if (!disc) {
        platform::ShowMessage("Get Media TOC Error!");
        return;
    }
    {
        SubmitWizard wizard(control, disc, this);
        currentCddbWindow_ = wizard.handle();
        wizard.SetStore([this](const cddb::CddbDisc& d) { StoreCddbDisc(d); });
        wizard.Start();
        wizard.exec();
    }
    control.AttachWindow(handle(), 0);
}

void CMainDialog::OpenMusicBrowser() {
    const CommandScope busy(host_);
    if (!busy || !CddbRegistered()) return;
    bool submitNew = false;
    {
        CddbLookupDialog dialog(CddbControl(), CddbLookupDialog::Mode::Browser, this);
        currentCddbWindow_ = dialog.handle();
        // The control's browser opens from the main window once this dialog has gone.
        dialog.SetBrowse([this](cddb::DiscPtr disc) {
            browserDisc_ = std::move(disc);
            platform::PostMessage(handle(), cddb::msg::kOpenBrowser, 0, 0);
        });
        dialog.Start();
        dialog.exec();
        submitNew = dialog.SubmitNewChosen();
    }
    if (submitNew) SubmitToCddb(true);
}

void CMainDialog::RegisterWithCddb() {
    const CommandScope busy(host_);
    if (!busy) return;
    cddb::CCDDBControl& control = CddbControl();
    cddb::InitialiseCddbControl(control, handle(), Settings());
    control.CheckRegistered(0);
    control.RegisterUser();
}

bool CMainDialog::HandleCddbMessage(std::uint32_t message, platform::WParam, platform::LParam) {
    if (message != cddb::msg::kOpenBrowser) return false;
    // The disc travels beside the message, so the message itself carries no pointer.
    const cddb::DiscPtr disc = std::move(browserDisc_);
    browserDisc_.reset();
    const CommandScope busy(host_);
    if (!busy) return true;  // a request while another command runs is dropped
    cddb::CCDDBControl& control = CddbControl();
    control.AttachWindow(0, 0);
    control.ShowBrowser(disc);
    return true;
}

}  // namespace velmora::ui
