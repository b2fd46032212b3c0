// The main window's CD player panel and master volume.
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include "player/cd_audio_device.h"
#include "resources/string_table.h"
#include "ui/main_window.h"
#include "ui/scroll_label.h"
#include "ui/skin_slider.h"

namespace velmora::ui {
namespace {

namespace player_cmd {
constexpr int kPlay = 32793;
constexpr int kStop = 32794;
constexpr int kPrevious = 32796;
constexpr int kNext = 32797;
constexpr int kButtonPrevious = 33014;
constexpr int kButtonPlay = 33015;
constexpr int kButtonPause = 33016;
constexpr int kButtonStop = 33017;
constexpr int kButtonNext = 33019;
}  // namespace player_cmd

constexpr int kPlayerTimerMs = 500;
constexpr unsigned kNoVolumeControl = 57704;

// The desktop's mixer programs, in the order they are looked for.
struct MixerProgram {
    const char* program;
    const char* argument;
};
constexpr MixerProgram kMixerPrograms[] = {{"pavucontrol", nullptr}, {"gnome-control-center", "sound"}, {"kmix", nullptr}};

}  // namespace

// The panel's view of the window's controls.
class CMainDialog::PlayerPanelView : public player::PlayerView {
public:
    explicit PlayerPanelView(CMainDialog& window) : w_(window) {}
    void SetSeekRange(int maximumSeconds) override { w_.seek_->setRange(0, maximumSeconds); }
    void SetSeekPosition(int seconds) override { w_.seek_->setPosition(seconds); }
    void ShowTime(const std::string& text) override { w_.time_->setText(QString::fromStdString(text)); }
    std::string StatusText() const override { return w_.status_->text().toStdString(); }
    void ShowStatus(const std::string& text) override { w_.status_->setText(QString::fromStdString(text)); }
    void ShowDefaultStatus() override { w_.status_->setText(w_.DefaultStatusText()); }
    void StartTimer() override { w_.playerTimer_->start(kPlayerTimerMs); }
    void StopTimer() override { w_.playerTimer_->stop(); }
    std::string TrackTitle(int track) const override {
        const int record = track + 1;
        return record >= 1 && record < DiscInfo::kCapacity ? w_.info_.Records[record].Title : std::string();
    }

private:
    CMainDialog& w_;
};

void CMainDialog::StartPlayer() {
    if (playerPanel_) return;
    player_.SetNotifyWindow(handle());
    playerView_ = std::make_unique<PlayerPanelView>(*this);
    playerPanel_ = std::make_unique<player::PlayerPanel>(player_, playerTracks_, rows_, *playerView_, paused_);
    playerTimer_ = new QTimer(this);
    connect(playerTimer_, &QTimer::timeout, this, [this] { playerPanel_->Tick(); });

    // The master volume: unmuted at start, the slider over the control's whole range.
    // Without a usable mixer the slider stays at 0 ... 0 and nothing is said.
    volumeMaster_ = std::make_unique<player::CVolumeOutMaster>();
    if (volumeMaster_->IsAvailable()) {
        volumeMaster_->EnableLine();
        volume_->setRange(static_cast<int>(volumeMaster_->MinimalVolume()),
                          static_cast<int>(volumeMaster_->MaximalVolume()));
        volume_->setPosition(static_cast<int>(std::max(0L, volumeMaster_->CurrentVolume())));
    } else {
        volume_->setRange(0, 0);
        volume_->setPosition(0);
    }
}

bool CMainDialog::PlayerTimerActive() const { return playerTimer_ && playerTimer_->isActive(); }

void CMainDialog::StopPlayer() {
    if (playerPanel_) playerPanel_->Stop();
}

void CMainDialog::BringPlayerToDrive(const cdrom::DiscToc& toc) {
    if (!playerPanel_) return;
    // A refresh follows a disc or drive change: what played is over either way.
    StopPlayer();
    if (device_.accessPath() == cdrom::AccessPath::PassThrough) player_.Close();
    playerTracks_ = player::PlayerTrackTable{};
    const char letter = device_.CurrentDriveLetter();
    // The device takes the drive list and the table the window has just read: one read of
    // the disc per refresh, and no search for drives on this thread.
    if (letter < 'A' || letter > 'Z' || !player_.Open(letter - 'A', &device_, &toc)) return;
    if (toc.readOk) player_.ReadTrackTable(playerTracks_);
}

void CMainDialog::PlayerMediaRemoved() {
    StopPlayer();
    if (device_.accessPath() == cdrom::AccessPath::PassThrough) player_.Close();
}

void CMainDialog::EjectPlayerDisc() { player_.Eject(); }

bool CMainDialog::RunPlayerCommand(int command) {
    if (command == cmd::kVolumeControl) {
        for (const MixerProgram& m : kMixerPrograms) {
            const QString program = QStandardPaths::findExecutable(QString::fromLatin1(m.program));
            if (program.isEmpty()) continue;
            const QStringList arguments = m.argument ? QStringList{QString::fromLatin1(m.argument)} : QStringList{};
            if (QProcess::startDetached(program, arguments)) return true;
        }
        platform::ShowMessage(res::LoadString(kNoVolumeControl));
        return true;
    }
    if (!playerPanel_) return false;
    switch (command) {
    case player_cmd::kPlay:
    case player_cmd::kButtonPlay: playerPanel_->Play(); return true;
    case player_cmd::kButtonPause: playerPanel_->Pause(); return true;
    case player_cmd::kStop:
    case player_cmd::kButtonStop: playerPanel_->Stop(); return true;
    case player_cmd::kPrevious:
    case player_cmd::kButtonPrevious: playerPanel_->Previous(); return true;
    case player_cmd::kNext:
    case player_cmd::kButtonNext: playerPanel_->Next(); return true;
    default: return false;
    }
}

bool CMainDialog::HandlePlayerMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    if (!playerPanel_) return false;
    switch (message) {
    case kSeekSliderMessage: playerPanel_->Seek(static_cast<int>(wParam), lParam == 1); return true;
    case kVolumeSliderMessage: volumeMaster_->SetCurrentVolume(static_cast<long>(wParam)); return true;
    case player::kCdAudioNotifyMessage:
        // A notice already queued when the play was stopped or replaced is not the end of
        // what plays now.
        if (wParam == player::kNotifySuccessful && player_.TakeCompletion(lParam)) playerPanel_->PlayEnded();
        return true;
    default: return false;
    }
}

}  // namespace velmora::ui
