/*
 * Runs the dialog of a rip or file job, plus the file and player actions of its result page. Job
 * messages come in through HandleMessage and are applied to ProcessingState; Refresh then redraws
 * the title, the button and the page the state selects. showEvent posts the start request once.
 * done posts the cancel request once and detaches the window handle, deferring the detach when it
 * happens inside a message's handling. The result page's commands go through the replaceable
 * Actions, whose desktop versions open file dialogs, start players and show the log.
 */
#include "ui/processing_dialog.h"

#include <QDesktopServices>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/settings.h"
#include "pipeline/job_messages.h"
#include "pipeline/log_store.h"
#include "platform/message_box.h"
#include "platform/text_trim.h"
#include "resources/string_table.h"
#include "ui/dialog_parts.h"
#include "ui/etched_label.h"
#include "ui/log_dialog.h"

namespace velmora::ui {

using parts::Q;
using parts::UiText;

namespace {

// "Name(*.ext)|*.ext||" as a file dialog filter: "Name (*.ext)".
QString FileDialogFilter(const char* filter) {
    // For "Play lists(*.m3u)|*.m3u||" the text before the first '|' is "Play lists(*.m3u)", and a
    // space goes before the '(' to give "Play lists (*.m3u)". A text with no '|' is kept whole,
    // and a '(' at the start gets no space.
    QString text = QString::fromUtf8(filter);
    text = text.left(text.indexOf(u'|'));
    const int paren = text.indexOf(u'(');
    if (paren > 0 && text[paren - 1] != u' ') text.insert(paren, u' ');
    return text;
}

}  // namespace

std::string ChosenFilePath(const QString& chosen, const std::string& offeredFolder) {
    const QFileInfo file(chosen);
    // Both sides are compared as cleaned paths: offered "/music/" becomes "/music", which matches
    // the folder of "/music/a.m3u". The result is then the offered bytes with the trailing slash
    // trimmed, plus "/a.m3u".
    const QString offered = QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(offeredFolder)));
    // With no offered folder, or a file chosen elsewhere, the chosen path is encoded as it stands.
    if (offeredFolder.empty() || file.absolutePath() != offered) return QFile::encodeName(chosen).toStdString();
    std::string folder = offeredFolder;
    platform::TrimTrailing(folder, platform::IsSlash, 1);
    return folder + "/" + QFile::encodeName(file.fileName()).toStdString();
}

namespace {

std::string AskPlayListPath(QWidget* parent, const std::string& folder) {
    QFileDialog dialog(parent, QString(), QFile::decodeName(QByteArray::fromStdString(folder)),
                       FileDialogFilter(res::GetText(res::Text::FilterPlayListFiles)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension, such as "mix", is saved as "mix.m3u".
    dialog.setDefaultSuffix(QStringLiteral("m3u"));
    // Replacing is asked about even though the list is extended, as users expect of a
    // save dialog.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // An empty path tells CreatePlayList that nothing was chosen.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return ChosenFilePath(dialog.selectedFiles().front(), folder);
}

bool LaunchPlayer(const PlayNowPlan& plan, const std::string& path, const std::string& argumentText) {
    // The system's player is the desktop's handler for the file; a player of the user's
    // own is started with its argument text split as a shell would.
    if (plan.desktopHandler) return QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path)));
    // startDetached lets the player outlive this program. splitCommand keeps quoted words
    // together, so '"my song.mp3" -q' gives the two arguments 'my song.mp3' and '-q'.
    return QProcess::startDetached(Q(plan.player), QProcess::splitCommand(Q(argumentText)));
}

QLabel* WrappedText(res::Text text, QWidget* parent) {
    auto* label = new QLabel(UiText(text), parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

ProgressPage::ProgressPage(const QString& caption, QWidget* parent) : QWidget(parent) {
    group_ = new QGroupBox(caption, this);
    bar_ = new QProgressBar(group_);
    // The bar works in percent; QProgressBar ignores a value outside 0..100 and keeps the last
    // one.
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(true);
    bar_->setAlignment(Qt::AlignCenter);
    elapsed_ = new QLabel(UiText(res::Text::TimeZero), group_);
    estimated_ = new QLabel(UiText(res::Text::TimeZero), group_);

    auto* grid = new QGridLayout(group_);
    // The bar spans all four columns of row 0. The second row reads elapsed label, elapsed time,
    // estimated label, estimated time, and column 1 takes the spare width so the estimate sits at
    // the right.
    grid->addWidget(bar_, 0, 0, 1, 4);
    grid->addWidget(new QLabel(UiText(res::Text::TimeElapsed), group_), 1, 0);
    grid->addWidget(elapsed_, 1, 1);
    grid->addWidget(new QLabel(UiText(res::Text::TimeEstimated), group_), 1, 2, Qt::AlignRight);
    grid->addWidget(estimated_, 1, 3, Qt::AlignRight);
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group_);
    // The pages share one place; a short progress page keeps its box at the top.
    layout->addStretch(1);
}

void ProgressPage::Show(const std::string& caption, const ProgressTexts& texts) {
    group_->setTitle(Q(caption));
    // The bar's text is the job's own ("43.7%"); it holds no "%p"-style placeholders.
    bar_->setFormat(Q(texts.bar));
    bar_->setValue(texts.position);
    elapsed_->setText(Q(texts.elapsed));
    estimated_->setText(Q(texts.estimated));
}

ProcessingDialog::Actions ProcessingDialog::DesktopActions() {
    return {AskPlayListPath, LaunchPlayer, [](QWidget* parent) { LogDialog::ShowLog(parent); }};
}

ProcessingDialog::ProcessingDialog(JobMode mode, int total, platform::WindowHandle owner, QWidget* parent)
    : QDialog(parent), state_(mode, total), owner_(owner), actions_(DesktopActions()) {
    setModal(true);

    // pages_ must exist first, because BuildFailurePage and BuildSuccessPage parent their pages to
    // it.
    pages_ = new QStackedWidget(this);
    extractPage_ = new ProgressPage(Q(state_.extractCaption()), pages_);
    encodePage_ = new ProgressPage(Q(state_.encodeCaption()), pages_);
    failurePage_ = BuildFailurePage();
    successPage_ = BuildSuccessPage();
    for (QWidget* page : std::initializer_list<QWidget*>{extractPage_, encodePage_, failurePage_, successPage_}) pages_->addWidget(page);

    button_ = new QPushButton(this);
    button_->setDefault(true);
    // The one button closes with Rejected in every state, and done posts the cancel request on the
    // way.
    connect(button_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(EtchedLabel::Banner(this));
    bottom->addStretch(1);
    bottom->addWidget(button_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(bottom);
    setMinimumWidth(440);

    // Draws the state's initial title, button text and page before the first job message arrives.
    Refresh();
}

ProcessingDialog::~ProcessingDialog() {
    // Messages still on their way find no dialog.
    Detach();
}

QWidget* ProcessingDialog::BuildFailurePage() {
    auto* page = new QWidget(pages_);
    viewLog_ = new QPushButton(UiText(res::Text::ButtonViewLog), page);
    connect(viewLog_, &QPushButton::clicked, this, &ProcessingDialog::ViewLog);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(viewLog_);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(WrappedText(res::Text::ErrorPageText, page));
    layout->addStretch(1);
    layout->addLayout(buttons);
    return page;
}

QWidget* ProcessingDialog::BuildSuccessPage() {
    auto* page = new QWidget(pages_);
    resultList_ = new QListWidget(page);
    resultList_->setSelectionMode(QAbstractItemView::NoSelection);
    resultList_->setTextElideMode(Qt::ElideMiddle);
    // A few rows show; longer lists scroll.
    resultList_->setFixedHeight(resultList_->fontMetrics().height() * 5 + 2 * resultList_->frameWidth() + 4);
    playNow_ = new QPushButton(UiText(res::Text::ButtonPlayNow), page);
    createPlayList_ = new QPushButton(UiText(res::Text::ButtonCreatePlayList), page);
    connect(playNow_, &QPushButton::clicked, this, &ProcessingDialog::PlayNow);
    connect(createPlayList_, &QPushButton::clicked, this, &ProcessingDialog::CreatePlayList);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(playNow_);
    buttons->addWidget(createPlayList_);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(WrappedText(res::Text::SuccessPageText, page));
    layout->addWidget(resultList_, 1);
    layout->addLayout(buttons);
    return page;
}

QWidget* ProcessingDialog::currentPage() const { return pages_->currentWidget(); }

void ProcessingDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // started_ keeps a second show, such as after the dialog is hidden and shown again, from
    // posting another start request.
    if (started_) return;
    started_ = true;
    const auto [w, l] = state_.StartRequest();
    // The request is posted, not sent, so the owner starts the worker after this show has
    // finished.
    platform::PostMessage(owner_, msg::kStartJob, w, l);
}

platform::LResult ProcessingDialog::HandleMessage(std::uint32_t message, platform::WParam wParam,
                                                  platform::LParam lParam) {
    // Once closing, messages are answered with 0 and leave the state untouched.
    if (closing_) return 0;
    // handling_ tells done that a message is being handled, so it defers Detach until this call
    // has returned.
    handling_ = true;
    // Refresh runs only when OnMessage reports a change.
    if (state_.OnMessage(message, wParam, lParam)) Refresh();
    handling_ = false;
    return 0;
}

void ProcessingDialog::Refresh() {
    setWindowTitle(Q(state_.title()));
    button_->setText(Q(state_.buttonText()));
    switch (state_.page()) {
    case ProcessingPage::ExtractProgress:
        extractPage_->Show(state_.extractCaption(), state_.extractProgress());
        pages_->setCurrentWidget(extractPage_);
        break;
    case ProcessingPage::EncodeProgress:
    // When the state chooses no page, the encode progress page is shown.
    case ProcessingPage::None:
        encodePage_->Show(state_.encodeCaption(), state_.encodeProgress());
        pages_->setCurrentWidget(encodePage_);
        break;
    case ProcessingPage::Failure:
        pages_->setCurrentWidget(failurePage_);
        break;
    case ProcessingPage::Success:
        // The list is rebuilt only when its row count differs from the number of results, so
        // repeated refreshes keep the rows as they are.
        if (resultList_->count() != static_cast<int>(state_.results().size())) {
            resultList_->clear();
            for (const std::string& path : state_.results()) resultList_->addItem(Q(path));
        }
        pages_->setCurrentWidget(successPage_);
        break;
    }
}

void ProcessingDialog::done(int result) {
    // closing_ makes the cancel request and the detach happen once; QDialog::done still runs on
    // every call.
    if (!closing_) {
        closing_ = true;
        platform::PostMessage(owner_, msg::kCancelJob, 0, 0);
        // From here the worker's messages are swallowed; a worker waiting on a sent one
        // goes on at once. Inside a message's handling (a nested event loop there) the
        // handle goes once that handling is over.
        if (handling_) {
            auto* later = new QTimer(this);
            later->setSingleShot(true);
            connect(later, &QTimer::timeout, this, [this] { Detach(); });
            // A zero-interval single-shot timer fires on the next pass of the event loop, after
            // the current message's handling has returned.
            later->start(0);
        } else {
            Detach();
        }
    }
    QDialog::done(result);
}

void ProcessingDialog::PlayNow() {
    const PlayNowPlan plan = PlanPlayNow(Settings(), state_.results());
    switch (plan.outcome) {
    case PlayNowPlan::Outcome::NoPlayer:
        platform::ShowMessage(res::LoadString(res::kNoDefaultPlayer));
        return;
    case PlayNowPlan::Outcome::NoItems:
        platform::ShowMessage(res::LoadString(res::kNothingToPlay));
        return;
    case PlayNowPlan::Outcome::Launch:
        break;
    }
    for (std::size_t i = 0; i < plan.arguments.size(); ++i) {
        // Each argument text is launched with the result of the same index. The first failure
        // shows the player's name and stops, leaving players already started running; an unset
        // launchPlayer counts as a failure.
        if (actions_.launchPlayer && actions_.launchPlayer(plan, state_.results()[i], plan.arguments[i])) continue;
        platform::ShowMessage(detail::FormatText(res::LoadString(res::kPlayerLaunchFailed), plan.player.c_str()));
        return;
    }
}

void ProcessingDialog::CreatePlayList() {
    // An unset action or a cancelled dialog gives an empty path, and nothing happens.
    const std::string path = actions_.askPlayListPath ? actions_.askPlayListPath(this, state_.resultFolder()) : std::string();
    if (path.empty()) return;
    // The results are added to the chosen file, and the message tells whether that worked.
    if (AppendPlayList(path, state_.results()))
        platform::ShowMessage(res::LoadString(res::kPlayListCreated), platform::MessageButtons::Ok,
                              platform::MessageIcon::Information);
    else
        platform::ShowMessage(res::LoadString(res::kPlayListFailed), platform::MessageButtons::Ok,
                              platform::MessageIcon::Error);
}

void ProcessingDialog::ViewLog() {
    if (actions_.showLog) actions_.showLog(this);
}

}  // namespace velmora::ui
