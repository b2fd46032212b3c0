/*
 * Builds the submit wizard's four stacked pages in Page enum order (progress, edit, success,
 * error). The worker's messages move it along: kSubmitEdit fills the edit page from disc_,
 * kSubmitted shows success, and kSubmitError or a failed completion shows the error page. OnSubmit
 * checks a copy carrying the edited artist and title, then writes them into disc_, hands the disc
 * to store_ and calls state_.Confirm to start the send. OnEditDisc opens the control's disc dialog
 * on the same disc. Cancel goes through the shared session, and this wizard always ends rejected.
 */
#include "ui/cddb_submit_wizard.h"

#include <QFont>
#include <QFormLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "cddb/cddb_apply.h"
#include "platform/message_box.h"
#include "ui/dialog_parts.h"
#include "ui/cddb_pages.h"
#include "ui/etched_label.h"

namespace velmora::ui {

using parts::Q;

namespace {

// For example, n = 3 gives "Track 3".
std::string TrackPlaceholder(int n) { return "Track " + std::to_string(n); }  // shown for a blank title

}  // namespace

SubmitWizard::SubmitWizard(cddb::CCDDBControl& control, cddb::DiscPtr disc, QWidget* parent)
    : CddbDialog(control, cddb::CddbDialogState::Kind::Submit, disc, parent), disc_(std::move(disc)) {
    setWindowTitle(QStringLiteral("Submitting to CDDB"));
    setModal(true);
    pages_ = new QStackedWidget;

    pages_->addWidget(CddbProgressPage(QStringLiteral("Retrieving Genre List Form CDDB..."), status_, bar_));

    auto* edit = new QWidget;
    auto* el = new QVBoxLayout(edit);
    auto* form = new QFormLayout;
    artist_ = new QLineEdit;
    title_ = new QLineEdit;
    form->addRow(QStringLiteral("&Artist:"), artist_);
    form->addRow(QStringLiteral("&Title:"), title_);
    el->addLayout(form);
    el->addWidget(new QLabel(QStringLiteral("Tracks:")));
    tracks_ = new QTreeWidget;
    tracks_->setRootIsDecorated(false);
    tracks_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tracks_->setHeaderLabels({QStringLiteral("No."), QStringLiteral("Title")});
    tracks_->setColumnWidth(0, 40);
    tracks_->setColumnWidth(1, 250);
    tracks_->header()->setStretchLastSection(true);
    el->addWidget(tracks_, 1);
    editDisc_ = new QPushButton(QStringLiteral("&Edit Disc Info..."));
    auto* er = new QHBoxLayout;
    er->addStretch();
    er->addWidget(editDisc_);
    el->addLayout(er);
    connect(editDisc_, &QPushButton::clicked, this, [this] { OnEditDisc(); });
    pages_->addWidget(edit);

    auto* ok = new QWidget;
    auto* ol = new QVBoxLayout(ok);
    ol->addStretch();
    ol->addWidget(new QLabel(QStringLiteral("Successfully Submitted. Thanks.")));
    ol->addWidget(new QLabel(QStringLiteral("Your CD information will be available soon.")));
    ol->addStretch();
    pages_->addWidget(ok);

    auto* err = new QWidget;
    auto* rl = new QVBoxLayout(err);
    rl->addStretch();
    rl->addWidget(new QLabel(QStringLiteral("Submit Failed!")));
    error_ = new QLabel;
    error_->setWordWrap(true);
    error_->setTextFormat(Qt::PlainText);
    rl->addWidget(error_);
    rl->addStretch();
    pages_->addWidget(err);

    // The product-name label, bold, at the bottom left.
    auto* banner = new EtchedLabel(QStringLiteral("Velmora"));
    // A bold 18-point banner in the etched label's banner family.
    banner->setLabelFont(EtchedLabel::BannerFont().family(), 18, QFont::Bold, false);

    submit_ = new QPushButton(QStringLiteral("&Submit"));
    // Submit stays hidden until the edit page appears.
    submit_->hide();
    cancel_ = new QPushButton(QStringLiteral("&Cancel"));
    connect(submit_, &QPushButton::clicked, this, [this] { OnSubmit(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { OnCancel(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(banner);
    buttons->addStretch();
    buttons->addWidget(submit_);
    buttons->addWidget(cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttons);
    resize(440, 380);
}

SubmitWizard::~SubmitWizard() { Detach(); }

SubmitWizard::Page SubmitWizard::CurrentPage() const { return static_cast<Page>(pages_->currentIndex()); }
QString SubmitWizard::StatusText() const { return status_->text(); }
QString SubmitWizard::ErrorText() const { return error_->text(); }
void SubmitWizard::Show(Page page) { pages_->setCurrentIndex(page); }

void SubmitWizard::FillTitles() {
    // Rebuilds the track list from disc_ for tracks 1 to NumberOfTracks; the number is zero-padded
    // to two digits (7 gives "07", 12 gives "12"), and a title of exactly one space shows the
    // placeholder instead.
    tracks_->clear();
    for (int n = 1; n <= disc_->NumberOfTracks(); ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "%02d", n);
        const std::string& title = disc_->Track(n)->title;
        tracks_->addTopLevelItem(
            new QTreeWidgetItem({QString::fromLatin1(number), title == " " ? Q(TrackPlaceholder(n)) : Q(title)}));
    }
}

// Each time the edit page opens, the boxes are refilled from disc_, replacing anything typed
// before.
void SubmitWizard::ShowEdit() {
    Show(kEditPage);
    artist_->setText(Q(disc_->artist));
    title_->setText(Q(disc_->title));
    FillTitles();
    submit_->show();
    // Enabled again, because OnSubmit disables it while a submission runs.
    submit_->setEnabled(true);
    submit_->setDefault(true);
}

void SubmitWizard::ShowError(const QString& text) {
    Show(kErrorPage);
    // The text is shown as received under the page's "Submit Failed!" heading.
    error_->setText(text);
    submit_->hide();
    cancel_->setText(QStringLiteral("Close"));
}

platform::LResult SubmitWizard::HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    if (session_.Finished()) return 0;
    switch (message) {
    case cddb::msg::kCompleted: {
        const auto r = state_.TakeCompletion(*reinterpret_cast<const cddb::CompletionArgs*>(wParam));
        if (r.show == cddb::CddbDialogState::Reaction::Show::kFailure) {
            ShowError(QString::fromStdString(r.failure));
            // The error page stays up unless the state asks to close.
            if (r.close) Finish();
        }
        return 0;
    }
    case cddb::msg::kProgress: {
        ShowCddbProgress(*reinterpret_cast<const cddb::ProgressArgs*>(wParam), status_, bar_, session_.Cancelling());
        return 0;
    }
    case cddb::msg::kSubmitEdit: ShowEdit(); return 0;
    case cddb::msg::kSubmitError: ShowError(Q(*reinterpret_cast<const std::string*>(lParam))); return 0;
    // After success only Close remains; pressing it reaches OnCancel, which ends the dialog when
    // nothing runs.
    case cddb::msg::kSubmitted:
        Show(kSuccessPage);
        submit_->hide();
        cancel_->setText(QStringLiteral("Close"));
        return 0;
    case cddb::msg::kSubmitConnecting:
        if (!session_.Cancelling()) status_->setText(QStringLiteral("Connecting to CDDB server..."));
        return 0;
    default: return 0;
    }
}

void SubmitWizard::OnSubmit() {
    // The edits are checked as the disc would go, before anything of them is kept.
    cddb::CddbDisc checked = *disc_;
    checked.artist = artist_->text().toStdString();
    checked.title = title_->text().toStdString();
    if (const std::string problem = cddb::SubmissionProblem(checked, control_); !problem.empty()) {
        platform::ShowMessage(problem);
        return;
    }
    disc_->artist = artist_->text().toStdString();
    disc_->title = title_->text().toStdString();
    // What the user confirmed is kept even when the submission then fails.
    if (store_) store_(*disc_);
    Show(kProgressPage);
    // Disabled until the edit page shows again, so one confirmation starts one send.
    submit_->setEnabled(false);
    state_.Confirm();
}

void SubmitWizard::OnEditDisc() {
    // The boxes are written into disc_ first, so the disc dialog opens on what was typed.
    disc_->artist = artist_->text().toStdString();
    disc_->title = title_->text().toStdString();
    const int r = control_.ShowDiscDialog(disc_, 2);
    // Only when the returned value has the 0x100 bit set are the boxes and track list refilled
    // from disc_.
    if (r & 0x100) {
        artist_->setText(Q(disc_->artist));
        title_->setText(Q(disc_->title));
        FillTitles();
    }
}

void SubmitWizard::OnCancel() {
    if (session_.Finished()) return;
    if (!session_.Cancel()) {
        Finish();
        return;
    }
    // Unlike the lookup dialog, the current page is left as it is.
    status_->setText(QStringLiteral("Cancel CDDB Submitting..."));
}

void SubmitWizard::Finish() {
    if (!session_.End()) return;
    // Reject is used for every ending, including after a successful submission.
    QDialog::reject();
}

}  // namespace velmora::ui
