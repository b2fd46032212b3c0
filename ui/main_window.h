#pragma once
// The program's one top-level window: a frameless surface painted from the skin, the
// track list of the disc in the current drive, the skin buttons, menu buttons that act as
// a menu bar, the status line, time display and sliders. It owns the drive, the disc's
// table of contents and information, and the job host, and dispatches every command.
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cddb/cddb_control.h"
#include "cdrom/cd_device.h"
#include "cdrom/disc_toc.h"
#include "discinfo/disc_info.h"
#include "discinfo/track_list.h"
#include "pipeline/job_host.h"
#include "pipeline/processing_state.h"
#include "player/cd_audio_player.h"
#include "player/player_panel.h"
#include "player/volume_out_master.h"
#include "platform/device_notices.h"
#include "platform/message_box.h"
#include "platform/process_messages.h"
#include "platform/window_messages.h"
#include "ui/menus.h"
#include "ui/processing_dialog.h"
#include "ui/track_list_view.h"

class QMenu;
class QTimer;

namespace velmora::ui {

class CScrollLabel;
class CSkinButton;
class CSkinSlider;


// Message boxes as Qt dialogs titled "Velmora"; returns the presenter it replaced.
platform::MessageBoxPresenter InstallQtMessageBoxPresenter();

// The list view as the code below the window sees a track list.
class ListViewRows : public TrackList {
public:
    explicit ListViewRows(CTrackListView*& view) : view_(view) {}
    int RowCount() const override;
    int ItemData(int row) const override;
    std::string TitleText(int row) const override;
    void SetTitleText(int row, const std::string& title) override;
    void Clear() override;
    void AppendRow(const TrackRow& row) override;
    bool IsChecked(int row) const override;
    void SetChecked(int row, bool checked) override;
    std::vector<TrackRow> Rows() const;

private:
    CTrackListView*& view_;
};

// Commands the window dispatches (menu items, keys, skin buttons).
namespace cmd {
inline constexpr int kEncodeFiles = 32777;
inline constexpr int kDecodeFiles = 32852;
inline constexpr int kNormalizeFiles = 32853;
inline constexpr int kMp3Player = 32848;
inline constexpr int kViewLog = 32833;
inline constexpr int kEject = 32802;
inline constexpr int kImportCdPlayerIni = 32857;
inline constexpr int kExportCdPlayerIni = 32858;
inline constexpr int kExit = 32778;
inline constexpr int kTrackInfo = 32784;
inline constexpr int kDiscInfo = 32859;
inline constexpr int kDiscInfoKey = 32782;
inline constexpr int kSelectAll = 32785;
inline constexpr int kSelectNone = 32786;
inline constexpr int kInvertSelection = 32787;
inline constexpr int kCopyToClipboard = 32789;
inline constexpr int kOptions = 32788;
inline constexpr int kExtract = 32790;
inline constexpr int kOpenOutputFolder = 32814;
inline constexpr int kRefreshToc = 32807;
inline constexpr int kVolumeControl = 32830;
inline constexpr int kHelpContents = 32834;
inline constexpr int kHomePage = 32846;
inline constexpr int kCddbSite = 32799;
inline constexpr int kAbout = 32801;
inline constexpr int kContextSelectAll = 32824;
inline constexpr int kContextSelectNone = 32819;
inline constexpr int kContextInvert = 32820;
inline constexpr int kContextTrackInfo = 32817;
inline constexpr int kSystemAbout = 0x0010;
inline constexpr int kButtonOptions = 33001;
inline constexpr int kButtonQueryCddb = 33002;
inline constexpr int kButtonMp3Player = 33003;
inline constexpr int kButtonOutputFolder = 33004;
inline constexpr int kButtonExit = 33005;
inline constexpr int kButtonTrackInfo = 33006;
inline constexpr int kMoveFirst = 33007;
inline constexpr int kMoveUp = 33008;
inline constexpr int kMoveDown = 33009;
inline constexpr int kMoveLast = 33010;
inline constexpr int kButtonExtract = 33011;
inline constexpr int kButtonHomePage = 33012;
inline constexpr int kMinimize = 33013;
inline constexpr int kButtonEject = 33018;
inline constexpr int kOpenDiscImage = 32900;
inline constexpr int kFileMenu = 34006;
inline constexpr int kHelpMenu = 34009;
}  // namespace cmd

// Window messages the main window handles itself.
inline constexpr std::uint32_t kRunExtractMessage = 0x0480;
inline constexpr std::uint32_t kLaunchPlayerMessage = 0x0478;
inline constexpr std::uint32_t kActivateMessage = 0x0BD1;

class CMainDialog : public QWidget, public platform::MessageTarget, public platform::DeviceChangeHandler {
    Q_OBJECT
public:
    // What the window asks of the desktop; tests replace these.
    struct Desktop {
        // Files for a file job, as byte paths: `command` is one of the three file commands.
        std::function<std::vector<std::string>(QWidget* parent, int command)> chooseFiles;
        std::function<bool(const QString& target)> open;  // a folder, file or web address
        // Starts a player: a program path, or a command line with options (PlayerStartCommand).
        std::function<bool(const QString& player)> launch;
        std::function<void(QWidget* parent, const QString& text)> about;
    };
    static Desktop DesktopServices();

    CMainDialog();
    ~CMainDialog() override;

    void SetDesktop(Desktop desktop) { desktop_ = std::move(desktop); }

    // The window's start: settings, layout, encoder, drives, disc, command line.
    // `commandLine` is the text after the program name.
    void Initialise(const std::string& commandLine);
    // Media notices from the system; call once after Initialise.
    void WatchDevices();

    // Runs one command as a menu item, key or button does.
    void RunCommand(int command);

    // Shutdown: disc information, autoplay, settings, log; then the window closes.
    void Exit();

    // A size request as a drag or the system makes it.
    void RequestSize(QSize size);

    bool Initialised() const { return initialised_; }
    bool CommandBusy() const { return host_.Busy(); }
    JobHost& Host() { return host_; }
    CTrackListView* TrackListView() const { return list_; }
    CScrollLabel* StatusLine() const { return status_; }
    CScrollLabel* TimeDisplay() const { return time_; }
    CSkinSlider* SeekSlider() const { return seek_; }
    CSkinSlider* VolumeSlider() const { return volume_; }
    const std::vector<CSkinButton*>& Buttons() const { return buttons_; }
    CSkinButton* Button(int command) const;
    ProcessingDialog* Processing() const { return processing_; }
    const cdrom::CdDevice& Device() const { return device_; }
    QString DefaultStatusText() const;
    QMenu* Menu(MenuId menu) const { return menus_[static_cast<int>(menu)]; }
    // The submenu a menu button has open, if any.
    std::optional<MenuId> OpenMenu() const { return openMenu_; }

    platform::LResult HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override;
    void OnMediaArrival(char letter) override;
    void OnMediaRemoval(char letter) override;

    // Puts a disc image into a virtual drive and shows that drive (main_window_images.cpp);
    // false, after telling the user why, when the image cannot be opened.
    bool OpenDiscImage(const std::string& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateControls();
    void CreateShortcuts();
    void LayOut();
    bool OpenDrive(const std::optional<char>& driveLetter);
    void RefreshDisc();
    void MediaArrived(char letter);
    void MediaRemoved(char letter);
    // The refresh a disc arrival asked for while the window was busy.
    void RefreshAfterBusyArrival();
    void SaveDisc();
    void ShowStatus(unsigned stringId);

    void Extract();
    void StartFileJob(int command);
    // The file job on `files` under the command's busy mark; with no files the mark stays
    // with `busy` and ends with it. Paths stay the bytes the file system gave: a name that
    // is no valid UTF-8 must still open.
    void RunFileJob(CommandScope& busy, int command, const std::vector<std::string>& files);
    // Opens the job dialog, which takes the busy mark over from `busy` and ends it when it
    // closes.
    void OpenProcessing(CommandScope& busy, JobMode mode, int total);
    void MoveRow(RowMove move);
    void CopyToClipboard();
    void Eject();
    void Mp3Player();
    void LaunchPlayer();
    void About();
    void OpenMenuButton(MenuId menu);
    void ShowContextMenu(QPoint globalPos);

    // Each feature of the window keeps its commands, messages and state in a file of its own
    // (main_window_<feature>.cpp); a feature answers true for what it handled.

    // ---- naming and settings: options sheet, info dialogs, case commands ----
    bool RunNamingCommand(int command);
public:
    // The Options dialog and, after its OK, the steps that apply it. The conversion
    // commands' file dialog runs it while the command already holds the busy mark.
    void RunOptions(bool commandHoldsBusy);
private:
    void ApplyOptions(int chosenUnit, bool colorsChanged);
    void ChangeDrive();
    void DiscInfoCommand();
    void TrackInfoCommand();
    // The disc an information dialog opens on: its id and its rows at that moment.
    struct OpenedDisc {
        std::uint32_t discId = 0;
        std::vector<TrackRow> rows;
    };
    OpenedDisc DiscBeingEdited() const;
    // Puts a dialog's edits where they belong: into the window's information while the
    // disc is still listed (true), else into the departed disc's stored record (false).
    bool KeepEdits(const OpenedDisc& opened, const DiscInfo& edited);

    // ---- CD player and master volume ----
    bool RunPlayerCommand(int command);
    bool HandlePlayerMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam);
public:
    // Stops playing (before a job, a drive change, on media removal): device, timer, panel.
    void StopPlayer();
    player::CCdAudioPlayer& Player() { return player_; }
    const player::PlayerTrackTable& PlayerTracks() const { return playerTracks_; }
    const player::PlayerPanel& PlayerPanelState() const { return *playerPanel_; }
    bool PlayerTimerActive() const;
private:
    // At start: notify window, master volume and the volume slider.
    void StartPlayer();
    // On refresh: the player's device moves to the current drive and takes its tracks from
    // the table of contents the refresh has just read.
    void BringPlayerToDrive(const cdrom::DiscToc& toc);
    // Media removed from the current drive: stop the device and the timer.
    void PlayerMediaRemoved();
    // The door opens; the removal notice that follows stops playing.
    void EjectPlayerDisc();

    // ---- CDDB ----
public:
    // The window's one CDDB control, initialised with the settings on first use; the options
    // sheet passes its values on with cddb::ApplyCddbOptions and empties the cache with
    // ClearCache(1).
    cddb::CCDDBControl& CddbControl();
    // The CDDB dialog that receives the control's events (0 before the first one opened).
    platform::WindowHandle CurrentCddbWindow() const { return currentCddbWindow_; }

private:
    bool RunCddbCommand(int command);
    bool HandleCddbMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam);
    void QueryCddb();
    void SubmitToCddb(bool busyAlready);
    void OpenMusicBrowser();
    void RegisterWithCddb();
    bool CddbRegistered();
    void StoreCddbDisc(const cddb::CddbDisc& disc);

    // ---- requests from the file manager ----
    bool HandleShellMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam);
    void TakeExtractRequest();
    void TakeFileRequest(int command);
    // Makes listed drive `index` current and reads its disc; false (nothing changed) when
    // the drive does not open.
    bool SwitchToDrive(int index);

    // ---- disc images ----
    bool RunImageCommand(int command);
    // The start-up message without a drive, with the way to a disc image.
    void SayNoDrive();
    // The empty list's hint while there is no drive.
    void ShowNoDriveHint();

    // ---- cdplayer.ini exchange ----
    void ExchangeCdPlayerIni(int command);

    Desktop desktop_;
    cdrom::CdDevice device_;
    bool haveDrive_ = false;
    cdrom::DiscToc toc_;
    DiscInfo info_;
    CTrackListView* list_ = nullptr;
    ListViewRows rows_{list_};
    JobHost host_;
    platform::ProcessMessageListener listener_;
    std::unique_ptr<platform::DeviceNoticeWatcher> watcher_;

    QPixmap background_;
    std::vector<CSkinButton*> buttons_;
    CScrollLabel* status_ = nullptr;
    CScrollLabel* time_ = nullptr;
    CSkinSlider* seek_ = nullptr;
    CSkinSlider* volume_ = nullptr;
    std::array<QMenu*, 4> menus_{};
    QMenu* contextMenu_ = nullptr;
    std::optional<MenuId> openMenu_;
    std::optional<MenuId> switchTo_;
    QPointer<ProcessingDialog> processing_;

    bool initialised_ = false;
    bool exiting_ = false;
    bool resizing_ = false;
    QPoint dragStart_;
    QSize sizeAtStart_;
    bool paused_ = false;
    // A disc arrived in the current drive while the busy mark was set.
    bool arrivalWhileBusy_ = false;
    // What the MP3 Player command starts: the player setting or the system's open command.
    std::string playerCommand_;

    // ---- naming and settings state ----
    // Set when Track Info changed a record; the disc's information is saved at removal,
    // Eject, a drive change and exit whether or not it is set.
    bool discInfoChanged_ = false;

    // ---- player state ----
    class PlayerPanelView;
    player::CCdAudioPlayer player_;
    player::PlayerTrackTable playerTracks_;
    std::unique_ptr<player::PlayerView> playerView_;
    std::unique_ptr<player::PlayerPanel> playerPanel_;
    std::unique_ptr<player::CVolumeOutMaster> volumeMaster_;
    QTimer* playerTimer_ = nullptr;

    // ---- CDDB state ----
    std::unique_ptr<cddb::CCDDBControl> cddb_;
    platform::WindowHandle currentCddbWindow_ = 0;
    cddb::DiscPtr browserDisc_;  // the disc the music browser hands over with 0x47E

    // ---- file-manager request state ----
};

}  // namespace velmora::ui
