/*
 * Builds the lookup dialog's five stacked pages in the order of the Page enum (progress, candidate
 * list, full info, no match, error), so CurrentPage and Show simply cast between page index and
 * enum. HandleMessage turns the worker thread's messages into page changes: status and bar
 * updates, a filled candidate list, a found disc, no match, or an error taken from
 * state_.TakeCompletion. OnOk either confirms the disc on the full-info page (store_,
 * state_.Confirm, accept) or sends the chosen candidate's index to state_.Choose. Cancel and both
 * Submit New buttons go through session_.Cancel, and each handler first checks
 * session_.Finished(), so nothing acts after the dialog has ended.
 */
#include "ui/cddb_query_wizard.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/message_box.h"
#include "ui/dialog_parts.h"
#include "ui/cddb_pages.h"

namespace velmora::ui {

using parts::Q;

namespace {

// Returns a page with a word-wrapped heading and, when `detail` is non-null, a second label whose
// pointer is written to *detail so its text can be set later; the stretch keeps both at the top.
QWidget* TextPage(const QString& heading, QLabel** detail) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(heading);
    label->setWordWrap(true);
    layout->addWidget(label);
    if (detail) {
        *detail = new QLabel;
        (*detail)->setWordWrap(true);
        (*detail)->setTextFormat(Qt::PlainText);
        layout->addWidget(*detail);
    }
    layout->addStretch();
    return page;
}

}  // namespace

// The mode picks the state's Kind; no disc is passed, because a lookup starts without one and
// learns it from the worker.
CddbLookupDialog::CddbLookupDialog(cddb::CCDDBControl& control, Mode mode, QWidget* parent)
    : CddbDialog(control, mode == Mode::Query ? cddb::CddbDialogState::Kind::Query : cddb::CddbDialogState::Kind::Browser,
                 nullptr, parent),
      mode_(mode) {
    setWindowTitle(mode == Mode::Query ? QStringLiteral("Querying CDDB") : QStringLiteral("CDDB Music Browser"));
    setModal(true);

    pages_ = new QStackedWidget;
    // Index 0 must be the progress page, and each page below must be added in Page enum order, or
    // CurrentPage and Show point at the wrong page.
    pages_->addWidget(CddbProgressPage(QStringLiteral("Reading CD TOC..."), status_, bar_));
    // Candidates
    auto* listPage = new QWidget;
    auto* ll = new QVBoxLayout(listPage);
    ll->addWidget(new QLabel(QStringLiteral("CDDB found some potential matches:")));
    list_ = new QTreeWidget;
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setHeaderLabels({QStringLiteral("No."), QStringLiteral("Title"), QStringLiteral("Artist")});
    // "No." keeps its width; the title takes what the artist leaves.
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    list_->setColumnWidth(0, 35);
    list_->setColumnWidth(2, 130);
    list_->setUniformRowHeights(true);
    ll->addWidget(list_);
    // A double-click acts as OK; OnOk ignores it unless the list page is showing and the row is
    // selected.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnOk(); });
    pages_->addWidget(listPage);
    // Full info
    auto* full = new QWidget;
    auto* fl = new QVBoxLayout(full);
    fl->addWidget(new QLabel(QStringLiteral("CDDB found this matched disc:")));
    artist_ = new QLabel;
    title_ = new QLabel;
    year_ = new QLabel;
    // Plain text, so disc names containing markup characters show exactly as stored.
    for (QLabel* l : {artist_, title_, year_}) {
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        fl->addWidget(l);
    }
    auto* more = new QPushButton(QStringLiteral("&More Disc Info..."));
    connect(more, &QPushButton::clicked, this, [this] {
        // disc_ is set only once a disc reaches the full-info page in query mode; until then the
        // button does nothing.
        if (disc_) control_.ShowDiscDialog(disc_, 1);
    });
    auto* moreRow = new QHBoxLayout;
    moreRow->addStretch();
    moreRow->addWidget(more);
    fl->addStretch();
    fl->addLayout(moreRow);
    pages_->addWidget(full);
    pages_->addWidget(TextPage(QStringLiteral("Sorry! No matched disc was found!"), nullptr));
    // The no-match page needs no detail label; the error page has an empty heading, and its label
    // becomes error_ for ShowError.
    pages_->addWidget(TextPage(QString(), &error_));

    ok_ = new QPushButton(QStringLiteral("&OK"));
    ok_->setEnabled(false);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("&Cancel"));
    // Two Submit New buttons: one at the left, shown beside the candidate list, and one that takes
    // OK's place on the no-match page.
    submitNewAbove_ = new QPushButton(QStringLiteral("&Submit New"));
    submitNewInPlace_ = new QPushButton(QStringLiteral("&Submit New"));
    submitNewAbove_->hide();
    submitNewInPlace_->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(submitNewAbove_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(submitNewInPlace_);
    buttons->addWidget(cancel_);
    connect(ok_, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { OnCancel(); });
    for (QPushButton* b : {submitNewAbove_, submitNewInPlace_})
        connect(b, &QPushButton::clicked, this, [this] {
            // The flag is set before OnCancel, so it is already in place whether the dialog ends
            // now or on the cancelled completion; callers read it through SubmitNewChosen.
            submitNew_ = true;
            OnCancel();
        });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttons);
    resize(460, 300);
}

CddbLookupDialog::~CddbLookupDialog() { Detach(); }

CddbLookupDialog::Page CddbLookupDialog::CurrentPage() const { return static_cast<Page>(pages_->currentIndex()); }
QString CddbLookupDialog::StatusText() const { return status_->text(); }
QString CddbLookupDialog::ErrorText() const { return error_->text(); }
// The three labels joined by line breaks, each already carrying its "Artist:", "Title:" or "Year:"
// prefix.
QString CddbLookupDialog::FullInfoText() const { return artist_->text() + "\n" + title_->text() + "\n" + year_->text(); }

void CddbLookupDialog::Show(Page page) { pages_->setCurrentIndex(page); }

void CddbLookupDialog::ShowError(const QString& text) {
    error_->setText(QStringLiteral("Failed: ") + text);
    Show(kErrorPage);
}

void CddbLookupDialog::ShowDisc(const cddb::DiscPtr& disc) {
    // A null disc changes nothing.
    if (!disc) return;
    if (mode_ == Mode::Browser) {
        // The browser opens on the disc once this dialog has gone.
        if (browse_) browse_(disc);
        Finish(true);
        return;
    }
    artist_->setText(QStringLiteral("Artist: ") + Q(disc->artist));
    year_->setText(QStringLiteral("Year: ") + Q(disc->year));
    title_->setText(QStringLiteral("Title: ") + Q(disc->title));
    Show(kFullInfoPage);
    // From now on OnOk confirms this disc instead of reading the list; the flag is never cleared.
    fullInfo_ = true;
    disc_ = disc;
    ok_->setEnabled(true);
    ok_->setDefault(true);
    ok_->setFocus();
    submitNewAbove_->hide();
}

void CddbLookupDialog::ShowList(const cddb::CddbMatchList& list) {
    Show(kListPage);
    list_->clear();
    // The match list is numbered from 1, and the "No." column shows that number, while Choose
    // later gets the row's 0-based index: the third row shows "3" and sends 2.
    for (int n = 1; n <= list.Count(); ++n) {
        const cddb::DiscPtr d = list.Item(n);
        list_->addTopLevelItem(new QTreeWidgetItem({QString::number(n), Q(d->title), Q(d->artist)}));
    }
    // The first candidate is made the current row.
    if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
    list_->setFocus();
    ok_->setEnabled(true);
    ok_->setDefault(true);
    ok_->setFocus();
    submitNewAbove_->show();
}

void CddbLookupDialog::ShowNoMatch() {
    // In browser mode nullptr goes to browse_ and the dialog is accepted instead of showing a
    // no-match page.
    if (mode_ == Mode::Browser) {
        if (browse_) browse_(nullptr);
        Finish(true);
        return;
    }
    Show(kNoMatchPage);
    // OK goes away and Submit New takes its place; "Close" still runs OnCancel, and with nothing
    // running that ends the dialog.
    ok_->hide();
    submitNewInPlace_->show();
    cancel_->setText(QStringLiteral("Close"));
}

platform::LResult CddbLookupDialog::HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    if (session_.Finished()) return 0;
    switch (message) {
    case cddb::msg::kCompleted: {
        // The completion arrives through wParam, while list, disc and error payloads arrive
        // through lParam; each is read only during this call.
        const auto r = state_.TakeCompletion(*reinterpret_cast<const cddb::CompletionArgs*>(wParam));
        using Reaction = cddb::CddbDialogState::Reaction;
        if (r.show == Reaction::Show::kFailure) {
            ShowError(QString::fromStdString(r.failure));
            // The error page stays up unless the state asks to close; closing then counts as
            // rejected.
            if (r.close) Finish(false);
        } else if (r.show == Reaction::Show::kDisc) {
            ShowDisc(r.disc);
        }
        return 0;
    }
    case cddb::msg::kProgress: {
        // While a cancel is under way the status keeps its "Cancel..." text.
        ShowCddbProgress(*reinterpret_cast<const cddb::ProgressArgs*>(wParam), status_, bar_, session_.Cancelling());
        return 0;
    }
    case cddb::msg::kMatchList: ShowList(*reinterpret_cast<const cddb::CddbMatchList*>(lParam)); return 0;
    case cddb::msg::kDisc: ShowDisc(*reinterpret_cast<const cddb::DiscPtr*>(lParam)); return 0;
    case cddb::msg::kNoMatch: ShowNoMatch(); return 0;
    case cddb::msg::kLookupError: ShowError(Q(*reinterpret_cast<const std::string*>(lParam))); return 0;
    case cddb::msg::kConnecting:
        if (!session_.Cancelling()) status_->setText(QStringLiteral("Connecting to CDDB server..."));
        return 0;
    default: return 0;
    }
}

void CddbLookupDialog::OnOk() {
    if (session_.Finished()) return;
    if (fullInfo_) {
        if (disc_ && store_) store_(*disc_);
        state_.Confirm();
        Finish(true);
        return;
    }
    // On the progress, no-match and error pages OK does nothing.
    if (CurrentPage() != kListPage) return;
    QTreeWidgetItem* item = list_->currentItem();
    // A current row that is not selected (for example, deselected by the user) is not taken as a
    // choice.
    if (!item || !item->isSelected()) {
        platform::ShowMessage("Please select an item!");
        return;
    }
    // Back to the progress page while the chosen candidate is fetched; OK stays disabled until
    // ShowDisc enables it.
    Show(kProgressPage);
    ok_->setEnabled(false);
    submitNewAbove_->hide();
    state_.Choose(list_->indexOfTopLevelItem(item));
}

void CddbLookupDialog::OnCancel() {
    if (session_.Finished()) return;
    // When nothing was running the dialog ends now as rejected; otherwise it waits for the
    // cancelled completion with the cancel text showing.
    if (!session_.Cancel()) {
        Finish(false);
        return;
    }
    status_->setText(QStringLiteral("Cancel CDDB Querying..."));
    Show(kProgressPage);
}

void CddbLookupDialog::Finish(bool accepted) {
    // End fails on a second call, so accept or reject runs at most once, even if a completion and
    // a button both reach here.
    if (!session_.End()) return;
    state_.ReleaseHeld();
    accepted ? QDialog::accept() : QDialog::reject();
}

}  // namespace velmora::ui
