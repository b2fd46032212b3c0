#include "ui/main_window.h"

#include <QFile>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QShortcut>
#include <QUrl>
#include <QWindow>

#include "app/command_line.h"
#include "app/settings.h"
#include "app/startup.h"
#include "discinfo/cdplayer_exchange.h"
#include "discinfo/disc_database.h"
#include "pipeline/encoder_binding.h"
#include "pipeline/job_messages.h"
#include "pipeline/log_store.h"
#include "pipeline/play_list.h"
#include "platform/files.h"
#include "platform/text_trim.h"
#include "resources/art/art.h"
#include "resources/string_table.h"
#include "ui/conversion_file_dialog.h"
#include "ui/log_dialog.h"
#include "ui/main_layout.h"
#include "ui/processing_dialog.h"
#include "ui/scroll_label.h"
#include "ui/skin_art.h"
#include "ui/skin_button.h"
#include "ui/skin_slider.h"

namespace velmora::ui {
namespace {

// The HTML manual: beside the program, in the manual folder of the program data (an
// installed program or the build tree), or in the program folder. Empty when none holds it.
QString ManualPath() {
    const std::string programs = platform::ExecutableFolder();
    for (const std::string& folder : {programs, platform::ProgramDataFolder() + "manual/", platform::ProgramFolder()}) {
        if (platform::FileExists(folder + "Velmora.html")) return QString::fromStdString(folder + "Velmora.html");
    }
    return {};
}

constexpr char kHomePageUrl[] = "https://velmora.org/";

// How long Exit waits for a cancelled job to end before it saves anyway. A job tests its
// cancel event between chunks, so it ends well within this; a drive stuck in its read
// time-outs must not keep the settings from being saved.
constexpr int kExitWaitMs = 5000;
constexpr char kCddbSiteUrl[] = "https://gnudb.org/";

QString Text(unsigned id) { return QString::fromUtf8(res::LoadString(id)); }
QString UiText(res::Text text) { return QString::fromUtf8(res::GetText(text)); }

void Say(unsigned id) { platform::ShowMessage(res::LoadString(id)); }

// Where each menu button opens its submenu, and the area over which the pointer switches
// to that submenu while another one is open (client coordinates of the design size).
struct MenuButtonPlace {
    MenuId menu;
    int command;
    QPoint popupAt;
    QRect switchArea;
};
constexpr std::array<MenuButtonPlace, 4> kMenuButtons{{
    {MenuId::File, 34006, {20, 34}, {QPoint(20, 15), QPoint(45, 32)}},
    {MenuId::Edit, 34007, {60, 34}, {QPoint(60, 15), QPoint(88, 32)}},
    {MenuId::Action, 34008, {102, 34}, {QPoint(102, 15), QPoint(146, 32)}},
    {MenuId::Help, 34009, {160, 34}, {QPoint(160, 15), QPoint(190, 32)}},
}};

// The keys of the window; each runs its command while the window itself is active.
struct KeyBinding {
    QKeyCombination key;
    int command;
};
const KeyBinding kKeys[] = {
    {Qt::CTRL | Qt::Key_A, 32824}, {Qt::CTRL | Qt::Key_C, 32789},
    {Qt::CTRL | Qt::Key_E, 32802}, {Qt::CTRL | Qt::Key_F, 32814},
    {Qt::CTRL | Qt::Key_N, 32786}, {Qt::CTRL | Qt::Key_O, 32788},
    {Qt::CTRL | Qt::Key_P, 32793}, {Qt::CTRL | Qt::Key_Q, 32791},
    {Qt::CTRL | Qt::Key_R, 32857}, {Qt::CTRL | Qt::Key_S, 32794},
    {Qt::CTRL | Qt::Key_V, 32830}, {Qt::CTRL | Qt::Key_X, 32790},
    {Qt::Key_F1, 32834},           {Qt::Key_F2, 32784},
    {Qt::Key_F3, 32782},           {Qt::Key_F5, 32807},
    {Qt::Key_F12, 32848},          {Qt::Key_Return, 32784},
    {Qt::Key_Enter, 32784},
};

QString FileFilter(int command) {
    return command == cmd::kDecodeFiles ? QStringLiteral("MP3 Files (*.mp3);;All Files (*)")
                                        : QStringLiteral("WAV Files (*.wav);;All Files (*)");
}

}  // namespace

platform::MessageBoxPresenter InstallQtMessageBoxPresenter() {
    return platform::SetMessageBoxPresenter([](const platform::MessageBoxRequest& r) {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(QString::fromStdString(r.title));
        box.setText(QString::fromStdString(r.text));
        switch (r.icon) {
        case platform::MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
        case platform::MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case platform::MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case platform::MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
        case platform::MessageIcon::None: break;
        }
        using B = QMessageBox::StandardButton;
        switch (r.buttons) {
        case platform::MessageButtons::Ok: box.setStandardButtons(B::Ok); break;
        case platform::MessageButtons::OkCancel: box.setStandardButtons(B::Ok | B::Cancel); break;
        case platform::MessageButtons::YesNo: box.setStandardButtons(B::Yes | B::No); break;
        case platform::MessageButtons::YesNoCancel: box.setStandardButtons(B::Yes | B::No | B::Cancel); break;
        case platform::MessageButtons::RetryCancel: box.setStandardButtons(B::Retry | B::Cancel); break;
        }
        switch (box.exec()) {
        case B::Cancel: return platform::MessageResult::Cancel;
        case B::Retry: return platform::MessageResult::Retry;
        case B::Yes: return platform::MessageResult::Yes;
        case B::No: return platform::MessageResult::No;
        default: return platform::MessageResult::Ok;
        }
    });
}

// ---- the list view as a track list ----

int ListViewRows::RowCount() const { return view_ ? view_->RowCount() : 0; }
int ListViewRows::ItemData(int row) const { return view_->ItemData(row); }
std::string ListViewRows::TitleText(int row) const { return view_->Text(row, 1).toStdString(); }
void ListViewRows::SetTitleText(int row, const std::string& title) {
    view_->SetText(row, 1, QString::fromStdString(title));
}
void ListViewRows::Clear() {
    if (view_) view_->DeleteAllRows();
}
void ListViewRows::AppendRow(const TrackRow& row) {
    view_->AddTrack(row.itemData, {QString::fromStdString(row.number), QString::fromStdString(row.title),
                                   QString::fromStdString(row.length), QString::fromStdString(row.size)});
    if (row.checked) view_->SetChecked(view_->RowCount() - 1, true);
}
bool ListViewRows::IsChecked(int row) const { return view_->Checked(row); }
void ListViewRows::SetChecked(int row, bool checked) { view_->SetChecked(row, checked); }
std::vector<TrackRow> ListViewRows::Rows() const {
    std::vector<TrackRow> rows;
    for (int r = 0; r < RowCount(); ++r)
        rows.push_back({view_->Text(r, 0).toStdString(), view_->Text(r, 1).toStdString(),
                        view_->Text(r, 2).toStdString(), view_->Text(r, 3).toStdString(), view_->ItemData(r),
                        view_->Checked(r)});
    return rows;
}

// ---- the window ----

CMainDialog::Desktop CMainDialog::DesktopServices() {
    Desktop d;
    d.chooseFiles = [](QWidget* parent, int command) {
        const QString title = command == cmd::kDecodeFiles ? QStringLiteral("Decode MP3 to WAV")
                              : command == cmd::kNormalizeFiles ? QStringLiteral("Normalize WAV Files")
                                                                : QStringLiteral("Encode WAV to MP3");
        // Its "Options..." runs the sheet under the busy mark the conversion command holds.
        auto* window = qobject_cast<CMainDialog*>(parent);
        return ChooseConversionFiles(parent, title, FileFilter(command),
                                     window ? std::function<void()>([window] { window->RunOptions(true); })
                                            : std::function<void()>());
    };
    d.open = [](const QString& target) {
        const QUrl url = target.contains(QStringLiteral("://")) ? QUrl(target) : QUrl::fromLocalFile(target);
        return QDesktopServices::openUrl(url);
    };
    d.launch = [](const QString& player) {
        const PlayerCommand command = PlayerStartCommand(player.toStdString());
        if (command.program.empty()) return false;
        QStringList arguments;
        for (const std::string& argument : command.arguments) arguments << QString::fromStdString(argument);
        return QProcess::startDetached(QString::fromStdString(command.program), arguments);
    };
    d.about = [](QWidget* parent, const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, Text(101), text, QMessageBox::Ok, parent);
        box.setIconPixmap(art::AppIcon().pixmap(64, 64));
        box.setTextFormat(Qt::RichText);
        // The two links open in the desktop's browser.
        box.setTextInteractionFlags(Qt::TextBrowserInteraction);
        box.exec();
    };
    return d;
}

CMainDialog::CMainDialog() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), desktop_(DesktopServices()) {
    setWindowTitle(QStringLiteral("Velmora"));
    // The icon theme's application icon (installed with the program), else the built-in one.
    setWindowIcon(QIcon::fromTheme(QStringLiteral(VELMORA_APP_ID), art::AppIcon()));
    setMouseTracking(true);
    // The window manager's own resizes keep to the limits the size grip keeps to.
    setMinimumSize(kMinWindowWidth, kMinWindowHeight);
    setMaximumSize(kMaxWindowWidth, kMaxWindowHeight);
    setAcceptDrops(true);
    background_ = LoadSkinArt(QStringLiteral("background"));
    // The job host names itself the main window for log lines; replies to the window's
    // own messages come here.
    SetMainWindowHandle(host_.handle());
    // Queued: the command that cleared the mark finishes its own steps first.
    host_.onIdle = [this] {
        if (arrivalWhileBusy_) QMetaObject::invokeMethod(this, [this] { RefreshAfterBusyArrival(); }, Qt::QueuedConnection);
    };
}

CMainDialog::~CMainDialog() {
    // A job dialog still open goes first, while the host it reports to is alive.
    if (processing_) {
        processing_->disconnect(this);
        delete processing_;
    }
    Detach();
    watcher_.reset();
    // The wait serves the worker's messages; the host's own end joins whatever is left.
    host_.BeginShutdown();
    host_.WaitForWorker(kExitWaitMs);
}

void CMainDialog::Initialise(const std::string& commandLine) {
    platform::EnsureProgramFolder();
    LoadSettings();
    CreateControls();
    CreateShortcuts();
    StartPlayer();

    const AppSettings& s = Settings();
    move(s.WindowLeft, s.WindowTop);
    resize(ClampSizeRequest({s.WindowWidth, s.WindowHeight}).value_or(QSize(kMinWindowWidth, kMinWindowHeight)));
    LayOut();
    time_->setText(QStringLiteral("00:00"));
    seek_->setRange(0, 0);

    if (!LoadEncoder(s.MP3Encoder)) Say(res::kNoEncoderFound);

    // Without a drive the window still opens complete: it registers, takes the command
    // line's folder and resizes like any other, only the list stays empty.
    const CommandLineOptions options = ParseCommandLine(commandLine);
    if (OpenDrive(commandLine.empty() ? std::nullopt : options.driveLetter)) {
        RefreshDisc();
        DisableAutoPlayAtStart();
    }
    ShowNoDriveHint();
    DefaultPlayerPath() = SystemMp3PlayerPath();
    status_->setText(DefaultStatusText());
    show();

    RegisterMainWindow(handle(), listener_);
    if (!commandLine.empty()) {
        ApplyFolderOption(options.folder);
        if (!options.tracks.empty() && MarkRows(rows_, options.tracks))
            platform::PostMessage(handle(), kRunExtractMessage, 0, 0);
    }
    if (const std::uint32_t request = StartupFileRequestMessage(handle()); request != 0)
        platform::PostMessage(handle(), request, 0, 0);
    initialised_ = true;
}

void CMainDialog::WatchDevices() {
    if (!watcher_) watcher_ = std::make_unique<platform::DeviceNoticeWatcher>(*this);
}

bool CMainDialog::OpenDrive(const std::optional<char>& driveLetter) {
    device_.EnumerateDrives();
    if (device_.DriveCount() == 0) {
        SayNoDrive();
        return false;
    }
    const int saved = Settings().CDROMDriver;
    device_.SetCurrentDrive(saved >= 0 && saved < device_.DriveCount() ? saved : 0);
    if (driveLetter) {
        const int index = device_.IndexOfLetter(*driveLetter);
        if (index >= 0) device_.SetCurrentDrive(index);
    }
    if (!device_.OpenCdDevice()) {
        Say(res::kCdromOpenFailed);
        return false;
    }
    haveDrive_ = true;
    return true;
}

void CMainDialog::CreateControls() {
    list_ = new CTrackListView(this);
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { RunCommand(cmd::kTrackInfo); });
    status_ = new CScrollLabel(this);
    time_ = new CScrollLabel(this);
    seek_ = new CSkinSlider(kSeekSliderMessage, handle(), this);
    volume_ = new CSkinSlider(kVolumeSliderMessage, handle(), this);
    seek_->setToolTip(UiText(res::Text::TooltipSeek));
    volume_->setToolTip(UiText(res::Text::TooltipVolume));
    status_->setToolTip(UiText(res::Text::TooltipStatusLine));
    time_->setToolTip(UiText(res::Text::TooltipTimeDisplay));
    for (const SkinButtonRecord& record : kSkinButtons) {
        auto* button = new CSkinButton(record, handle(), this);
        connect(button, &CSkinButton::commandIssued, this, [this](quint16 command) { RunCommand(command); });
        buttons_.push_back(button);
    }
    for (int m = 0; m < 4; ++m) {
        menus_[m] = BuildMenu(MenuItems(static_cast<MenuId>(m)), this);
        menus_[m]->installEventFilter(this);
    }
    contextMenu_ = BuildMenu(ContextMenuItems(), this);
    for (QMenu* menu : {menus_[0], menus_[1], menus_[2], menus_[3], contextMenu_}) {
        connect(menu, &QMenu::hovered, this, [this](QAction* action) {
            platform::PostMessage(handle(), kStatusHelpMessage, ActionCommand(action), 0);
        });
    }
}

void CMainDialog::CreateShortcuts() {
    for (const KeyBinding& k : kKeys) {
        auto* shortcut = new QShortcut(QKeySequence(k.key), this);
        // Only while the main window itself is active: a dialog over it takes the keys.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, command = k.command] { RunCommand(command); });
    }
}

void CMainDialog::LayOut() {
    if (!list_) return;
    const MainLayout l = LayoutChildren(size());
    list_->setGeometry(l.list);
    status_->setGeometry(l.status);
    time_->setGeometry(l.time);
    volume_->setGeometry(l.volume);
    seek_->setGeometry(l.seek);
    for (CSkinButton* button : buttons_) button->move(SkinButtonPosition(button->record(), size()));
}

QString CMainDialog::DefaultStatusText() const {
    return haveDrive_ ? QString::fromStdString(device_.DriveLabel()) : QString();
}

CSkinButton* CMainDialog::Button(int command) const {
    for (CSkinButton* b : buttons_)
        if (b->command() == command) return b;
    return nullptr;
}

void CMainDialog::ShowStatus(unsigned stringId) {
    if (!status_) return;
    if (stringId == 0) {
        status_->setText(DefaultStatusText());
        return;
    }
    const QString text = Text(stringId);
    if (!text.isEmpty()) status_->setText(text);
}

// ---- disc ----

void CMainDialog::RefreshDisc() {
    if (!haveDrive_) {
        rows_.Clear();
        return;
    }
    if (!cdrom::RefreshDisc(device_, toc_, info_, rows_, [this](const cdrom::DiscToc& read) { BringPlayerToDrive(read); })) rows_.Clear();
    paused_ = false;
}

void CMainDialog::SaveDisc() {
    if (toc_.readOk && rows_.RowCount() > 0) SaveDiscInfo(toc_.discId, info_, rows_);
}

void CMainDialog::OnMediaArrival(char letter) {
    QMetaObject::invokeMethod(this, [this, letter] { MediaArrived(letter); }, Qt::QueuedConnection);
}
void CMainDialog::OnMediaRemoval(char letter) {
    QMetaObject::invokeMethod(this, [this, letter] { MediaRemoved(letter); }, Qt::QueuedConnection);
}

void CMainDialog::MediaArrived(char letter) {
    if (!haveDrive_ || letter != device_.CurrentDriveLetter()) return;
    // A command in progress (a rip reading the disc it has, a dialog working on the list)
    // keeps the list; it follows the disc once the busy mark clears.
    if (host_.Busy()) {
        arrivalWhileBusy_ = true;
        return;
    }
    RefreshDisc();
}

void CMainDialog::RefreshAfterBusyArrival() {
    if (!arrivalWhileBusy_ || exiting_ || host_.Busy()) return;
    arrivalWhileBusy_ = false;
    RefreshDisc();
}

void CMainDialog::MediaRemoved(char letter) {
    if (!haveDrive_ || letter != device_.CurrentDriveLetter()) return;
    arrivalWhileBusy_ = false;
    PlayerMediaRemoved();
    status_->setText(DefaultStatusText());
    SaveDisc();
    rows_.Clear();
    toc_.readOk = false;
    paused_ = false;
}

// ---- commands ----

void CMainDialog::RunCommand(int command) {
    switch (command) {
    case cmd::kExtract:
    case cmd::kButtonExtract: Extract(); return;
    case cmd::kEncodeFiles:
    case cmd::kDecodeFiles:
    case cmd::kNormalizeFiles: StartFileJob(command); return;
    case cmd::kExit:
    case cmd::kButtonExit: Exit(); return;
    case cmd::kMinimize: showMinimized(); return;
    case cmd::kMoveFirst: MoveRow(RowMove::First); return;
    case cmd::kMoveUp: MoveRow(RowMove::Up); return;
    case cmd::kMoveDown: MoveRow(RowMove::Down); return;
    case cmd::kMoveLast: MoveRow(RowMove::Last); return;
    case cmd::kSelectAll:
    case cmd::kContextSelectAll: list_->SetAllChecked(true); return;
    case cmd::kSelectNone:
    case cmd::kContextSelectNone: list_->SetAllChecked(false); return;
    case cmd::kInvertSelection:
    case cmd::kContextInvert: list_->InvertChecks(); return;
    case cmd::kRefreshToc: {
        const CommandScope busy(host_);
        if (!busy) return;
        // The refresh reads the disc's stored information back: what was typed since the
        // last save is stored first, as a removal does.
        SaveDisc();
        RefreshDisc();
        return;
    }
    case cmd::kCopyToClipboard: CopyToClipboard(); return;
    case cmd::kEject:
    case cmd::kButtonEject: Eject(); return;
    case cmd::kMp3Player:
    case cmd::kButtonMp3Player: Mp3Player(); return;
    case cmd::kOpenOutputFolder:
    case cmd::kButtonOutputFolder: desktop_.open(QString::fromStdString(CurrentOutputFolder())); return;
    case cmd::kHomePage:
    case cmd::kButtonHomePage: desktop_.open(QString::fromLatin1(kHomePageUrl)); return;
    case cmd::kCddbSite: desktop_.open(QString::fromLatin1(kCddbSiteUrl)); return;
    case cmd::kHelpContents: {
        const CommandScope busy(host_);
        if (!busy) return;
        const QString manual = ManualPath();
        if (manual.isEmpty()) {
            platform::ShowMessage(res::GetText(res::Text::HelpManualMissing));
        } else {
            desktop_.open(manual);
        }
        return;
    }
    case cmd::kAbout:
    case cmd::kSystemAbout: About(); return;
    case cmd::kViewLog: {
        const CommandScope busy(host_);
        if (!busy) return;
        LogDialog dialog(this);
        dialog.exec();
        return;
    }
    default:
        if (command >= cmd::kFileMenu && command <= cmd::kHelpMenu) {
            OpenMenuButton(static_cast<MenuId>(command - cmd::kFileMenu));
            return;
        }
        if (command == cmd::kImportCdPlayerIni || command == cmd::kExportCdPlayerIni) {
            ExchangeCdPlayerIni(command);
            return;
        }
        if (RunNamingCommand(command) || RunPlayerCommand(command) || RunCddbCommand(command) ||
            RunImageCommand(command))
            return;
        return;
    }
}

// Both directions need the disc's media identity; without it the exchange says so and
// changes nothing. The disc database takes imported values at its next save.
void CMainDialog::ExchangeCdPlayerIni(int command) {
    const std::string volumeId = toc_.readOk ? QueryVolumeId(toc_) : std::string();
    if (command == cmd::kImportCdPlayerIni)
        ImportFromCdPlayerIni(volumeId, info_, rows_);
    else
        ExportToCdPlayerIni(volumeId, info_, rows_);
}

void CMainDialog::MoveRow(RowMove move) {
    if (!list_->MoveHighlighted(move)) Say(124);
}

void CMainDialog::CopyToClipboard() {
    QApplication::clipboard()->setText(QString::fromStdString(cdrom::TocClipboardText(rows_.Rows())));
}

void CMainDialog::Eject() {
    EjectPlayerDisc();
    SaveDisc();
    rows_.Clear();
    toc_.readOk = false;
    paused_ = false;
}

void CMainDialog::Mp3Player() {
    std::string& setting = Settings().MP3Player;
    platform::TrimTrailing(setting, platform::IsBlank);
    DefaultPlayerPath() = setting.empty() ? SystemMp3PlayerPath() : setting;
    if (DefaultPlayerPath().empty()) {
        Say(57696);
        return;
    }
    // The system's player starts by its whole open command: cutting the command to a path
    // loses the options a desktop's player may need (and splits a quoted path).
    playerCommand_ = setting.empty() ? SystemMp3OpenCommand() : setting;
    platform::PostMessage(handle(), kLaunchPlayerMessage, 0, 0);
}

void CMainDialog::LaunchPlayer() {
    const QString player = QString::fromStdString(DefaultPlayerPath());
    if (player.isEmpty() || desktop_.launch(QString::fromStdString(playerCommand_))) return;
    platform::ShowMessage(Text(57703).replace(QStringLiteral("%s"), player).toStdString());
}

// Name and version, the CDDB notice with the two links, and the encoder engine line.
static QString AboutText(const QString& engine) {
    return QStringLiteral("<p><b>Velmora Version %1</b><br>Audio-CD ripper and MP3 encoder</p>"
                          "<p>Track names from the network come from CDDB.<br>"
                          "<a style=\"color:#0000ff\" href=\"%2\">CDDB web site</a> &nbsp; "
                          "<a style=\"color:#0000ff\" href=\"%3\">Velmora home page</a></p>"
                          "<p>Current MP3 Encode Engine:<br>%4</p>")
        .arg(QStringLiteral(VELMORA_VERSION), QString::fromLatin1(kCddbSiteUrl), QString::fromLatin1(kHomePageUrl),
             engine);
}

void CMainDialog::About() {
    const CommandScope busy(host_);
    if (!busy) return;
    const QString engine = EncoderLoaded() ? QString::fromStdString(EncoderDisplayName())
                                           : QStringLiteral("No encoder library loaded");
    desktop_.about(this, AboutText(engine));
}

void CMainDialog::Extract() {
    CommandScope busy(host_);
    if (!busy) return;
    const int marked = list_->MarkedCount();
    if (marked == 0) {
        Say(res::kSelectOneItem);
        return;
    }
    StopPlayer();
    host_.SetDisc(&device_, &toc_, &info_, &rows_);
    OpenProcessing(busy, JobMode::Rip, marked);
}

void CMainDialog::StartFileJob(int command) {
    CommandScope busy(host_);
    if (!busy) return;
    RunFileJob(busy, command, desktop_.chooseFiles(this, command));
}

void CMainDialog::RunFileJob(CommandScope& busy, int command, const std::vector<std::string>& files) {
    if (files.empty()) return;
    StopPlayer();
    RipJob& job = host_.FileJob();
    job.tracks.clear();
    for (const std::string& file : files) {
        RipTrack item;
        item.Title = file;
        job.tracks.push_back(std::move(item));
    }
    const JobMode mode = command == cmd::kDecodeFiles      ? JobMode::DecodeFiles
                         : command == cmd::kNormalizeFiles ? JobMode::NormalizeFiles
                                                           : JobMode::EncodeFiles;
    OpenProcessing(busy, mode, static_cast<int>(files.size()));
}

void CMainDialog::OpenProcessing(CommandScope& busy, JobMode mode, int total) {
    auto* dialog = new ProcessingDialog(mode, total, host_.handle(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    processing_ = dialog;
    host_.SetDialog(dialog->handle());
    host_.onNothingSelected = [dialog] { dialog->reject(); };
    connect(dialog, &QDialog::finished, this, [this] {
        host_.SetDialog(0);
        host_.onNothingSelected = nullptr;
        // The busy mark stays with the host until its worker has ended.
        host_.EndCommand();
    });
    // The dialog holds the mark from here: it ends it when it closes.
    busy.Release();
    dialog->open();
}

void CMainDialog::Exit() {
    if (exiting_) return;
    exiting_ = true;
    // No command begins from here on and a running job is cancelled. Its worker may be
    // waiting for this thread to take a log line or its end message, so the wait keeps
    // the event loop running rather than joining it outright.
    host_.BeginShutdown();
    host_.WaitForWorker(kExitWaitMs);
    SaveDisc();
    // Nothing plays while the settings are saved, and no message reaches the window once
    // its player and mixer are gone.
    StopPlayer();
    player_.Close();
    Detach();
    RestoreAutoPlayAtExit();
    WindowPlacement placement;
    const QRect frame = geometry();
    placement.left = frame.x();
    placement.top = frame.y();
    placement.width = frame.width();
    placement.height = frame.height();
    placement.columnWidths = list_ ? list_->ColumnWidths() : Settings().ColumnWidth;
    SaveSettings(&placement);
    Log().Clear();
    volumeMaster_.reset();
    close();
    QApplication::quit();
}

// ---- window messages ----

platform::LResult CMainDialog::HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    switch (message) {
    case kStatusHelpMessage: ShowStatus(static_cast<unsigned>(wParam)); return 0;
    case kRunExtractMessage:
        if (wParam == 0) repaint();
        Extract();
        return 0;
    case kLaunchPlayerMessage: LaunchPlayer(); return 0;
    case kActivateMessage:
        if (isMinimized()) showNormal();
        raise();
        activateWindow();
        return 0;
    default:
        if (HandlePlayerMessage(message, wParam, lParam) || HandleCddbMessage(message, wParam, lParam) ||
            HandleShellMessage(message, wParam, lParam))
            return 0;
        return 0;
    }
}

// ---- painting, moving, resizing ----

void CMainDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintSkinBackground(painter, background_, size(), QPoint(0, 0));
}

void CMainDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void CMainDialog::RequestSize(QSize requested) {
    const std::optional<QSize> size = ClampSizeRequest(requested);
    if (!size) return;
    resize(*size);
    if (initialised_) {
        LayOut();
        update();
    }
}

void CMainDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    if (OnSizeGrip(at, size())) {
        resizing_ = true;
        dragStart_ = event->globalPosition().toPoint();
        sizeAtStart_ = size();
        grabMouse();
        return;
    }
    // The window has no frame: it is dragged by its body.
    if (windowHandle()) windowHandle()->startSystemMove();
}

void CMainDialog::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (resizing_ || OnSizeGrip(at, size())) setCursor(Qt::SizeFDiagCursor);
    else unsetCursor();
    if (!resizing_) return;
    const QPoint d = event->globalPosition().toPoint() - dragStart_;
    RequestSize(sizeAtStart_ + QSize(d.x(), d.y()));
}

void CMainDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (!resizing_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const QPoint d = event->globalPosition().toPoint() - dragStart_;
    RequestSize(sizeAtStart_ + QSize(d.x(), d.y()));
    resizing_ = false;
    releaseMouse();
    unsetCursor();
    // The Title column takes whatever width the other three leave.
    const std::array<int, 4> widths = list_->ColumnWidths();
    list_->setColumnWidth(1, std::max(0, list_->viewport()->width() - widths[0] - widths[2] - widths[3]));
}

void CMainDialog::closeEvent(QCloseEvent* event) {
    // Only Exit closes the window; the system's close request is ignored.
    if (exiting_) event->accept();
    else event->ignore();
}

void CMainDialog::keyPressEvent(QKeyEvent* event) {
    // Escape does nothing here (the window is no dialog that it would close); Enter is the
    // Track Info key.
    event->accept();
}

// ---- menus ----

void CMainDialog::OpenMenuButton(MenuId menu) {
    std::optional<MenuId> next = menu;
    while (next) {
        const MenuButtonPlace& place = kMenuButtons[static_cast<int>(*next)];
        CSkinButton* button = Button(place.command);
        openMenu_ = next;
        switchTo_.reset();
        if (button) button->setEnabled(false);
        QAction* chosen = menus_[static_cast<int>(*next)]->exec(mapToGlobal(place.popupAt));
        for (const MenuButtonPlace& p : kMenuButtons)
            if (CSkinButton* b = Button(p.command)) b->setEnabled(true);
        openMenu_.reset();
        ShowStatus(0);
        next = switchTo_;
        switchTo_.reset();
        if (!next && chosen) RunCommand(ActionCommand(chosen));
    }
}

bool CMainDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove && openMenu_ && watched == menus_[static_cast<int>(*openMenu_)]) {
        // The menu buttons act as a menu bar: pointing at another one switches to its menu.
        const QPoint at = mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        for (const MenuButtonPlace& place : kMenuButtons) {
            if (place.menu == *openMenu_ || !place.switchArea.contains(at)) continue;
            switchTo_ = place.menu;
            static_cast<QMenu*>(watched)->close();
            break;
        }
    }
    if (event->type() == QEvent::ContextMenu && (watched == list_ || watched == list_->viewport())) {
        ShowContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CMainDialog::ShowContextMenu(QPoint globalPos) {
    if (!list_->rect().contains(list_->mapFromGlobal(globalPos))) return;
    if (QAction* chosen = contextMenu_->exec(globalPos)) RunCommand(ActionCommand(chosen));
}

}  // namespace velmora::ui
