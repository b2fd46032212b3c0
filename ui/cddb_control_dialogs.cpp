/*
 * Builds the Qt dialogs a CDDB control asks for: registration of a name and e-mail address, a disc
 * dialog that views or edits a disc and its tracks, and a browser view of one disc.
 * InstallCddbDialogs hands the control callbacks that construct each dialog on demand and run it
 * modally. No dialog outlives the call that opened it. The disc dialog works on the caller's disc
 * in place: Commit writes the fields back, and Run compares the disc before and after to decide
 * what to report.
 */
#include "ui/cddb_control_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "cddb/cddb_genres.h"
#include "platform/message_box.h"
#include "ui/dialog_parts.h"

namespace velmora::ui {

using parts::Q;

CddbRegistrationDialog::CddbRegistrationDialog(const cddb::CddbUser& user, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Register with CDDB"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("CDDB names you to the server when it looks discs up, and needs an e-mail "
                                            "address to accept the discs you submit."));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    // Both fields start from the stored user, so reopening the dialog edits the earlier entry.
    name_ = new QLineEdit(Q(user.name));
    email_ = new QLineEdit(Q(user.email));
    name_->setMaxLength(100);
    email_->setMaxLength(100);
    form->addRow(QStringLiteral("&Name:"), name_);
    form->addRow(QStringLiteral("&E-mail address:"), email_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(380, sizeHint().height());
}

cddb::CddbUser CddbRegistrationDialog::User() const {
    // Surrounding blanks are trimmed, so a name of only spaces comes back empty and fails accept.
    return {name_->text().trimmed().toStdString(), email_->text().trimmed().toStdString()};
}

void CddbRegistrationDialog::accept() {
    const cddb::CddbUser user = User();
    // On invalid input a message is shown and the dialog stays open, since QDialog::accept is
    // skipped.
    if (user.name.empty()) {
        platform::ShowMessage("Please input your name!");
        return;
    }
    if (!cddb::PlausibleEmail(user.email)) {
        platform::ShowMessage("Please input a valid e-mail address!");
        return;
    }
    QDialog::accept();
}

CddbDiscDialog::CddbDiscDialog(cddb::CddbDisc& disc, int mode, QWidget* parent)
    : QDialog(parent), disc_(disc), mode_(mode) {
    setWindowTitle(mode == 2 ? QStringLiteral("Edit CDDB Disc Info") : QStringLiteral("CDDB Disc Info"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    artist_ = new QLineEdit(Q(disc.artist));
    title_ = new QLineEdit(Q(disc.title));
    year_ = new QLineEdit(Q(disc.year));
    genre_ = new QComboBox;
    // Entry 0 is blank with empty data. findData returns -1 for a code missing from the list, and
    // std::max turns that into this blank entry.
    genre_->addItem(QString(), QString());
    for (const cddb::Genre& g : cddb::GenreList()) genre_->addItem(QString::fromUtf8(g.name), QString::fromLatin1(g.code));
    genre_->setCurrentIndex(std::max(0, genre_->findData(QString::fromStdString(disc.genreCode))));
    form->addRow(QStringLiteral("&Artist:"), artist_);
    form->addRow(QStringLiteral("&Title:"), title_);
    form->addRow(QStringLiteral("&Year:"), year_);
    form->addRow(QStringLiteral("&Genre:"), genre_);
    layout->addLayout(form);
    tracks_ = new QTreeWidget;
    tracks_->setRootIsDecorated(false);
    tracks_->setHeaderLabels({QStringLiteral("No."), QStringLiteral("Title"), QStringLiteral("Artist")});
    tracks_->header()->setStretchLastSection(false);
    tracks_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    tracks_->setColumnWidth(0, 40);
    tracks_->setColumnWidth(2, 130);
    // Disc tracks are numbered from 1 while tree items start at 0, so track n sits in item n - 1.
    for (int n = 1; n <= disc.NumberOfTracks(); ++n) {
        auto* item = new QTreeWidgetItem({QString::number(n), Q(disc.Track(n)->title), Q(disc.Track(n)->artist)});
        if (mode == 2) item->setFlags(item->flags() | Qt::ItemIsEditable);
        tracks_->addTopLevelItem(item);
    }
    layout->addWidget(tracks_, 1);
    const bool edit = mode == 2;
    // Any mode other than 2 shows the disc read-only with only a Close button.
    for (QLineEdit* e : {artist_, title_, year_}) e->setReadOnly(!edit);
    genre_->setEnabled(edit);
    auto* buttons = new QDialogButtonBox(edit ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel : QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(460, 420);
}

void CddbDiscDialog::Commit() {
    disc_.artist = artist_->text().toStdString();
    disc_.title = title_->text().toStdString();
    disc_.year = year_->text().toStdString();
    disc_.genreCode = genre_->currentData().toString().toStdString();
    // Bounded by both counts, so a tree with fewer rows than the disc leaves the remaining tracks
    // untouched.
    for (int n = 1; n <= disc_.NumberOfTracks() && n <= tracks_->topLevelItemCount(); ++n) {
        disc_.Track(n)->title = tracks_->topLevelItem(n - 1)->text(1).toStdString();
        disc_.Track(n)->artist = tracks_->topLevelItem(n - 1)->text(2).toStdString();
    }
}

int CddbDiscDialog::Run() {
    const cddb::CddbDisc before = disc_;
    // In edit mode Cancel gives 0. In any other mode the result is 1 however the dialog was
    // closed, and nothing is committed.
    if (exec() != QDialog::Accepted || mode_ != 2) return mode_ == 2 ? 0 : 1;
    Commit();
    bool changed = before.artist != disc_.artist || before.title != disc_.title || before.year != disc_.year ||
                   before.genreCode != disc_.genreCode;
    for (int n = 1; n <= disc_.NumberOfTracks(); ++n)
        changed = changed || before.Track(n)->title != disc_.Track(n)->title ||
                  before.Track(n)->artist != disc_.Track(n)->artist;
    // 0x101 is 0x100 | 1: OK plus a flag that some field differs from the snapshot taken before
    // exec.
    return changed ? 0x101 : 1;
}

void InstallCddbDialogs(cddb::CCDDBControl& control, QWidget* parent) {
    // QPointer turns null if the parent is deleted, so later dialogs then open without a parent
    // instead of on a dangling one.
    QPointer<QWidget> owner(parent);
    control.SetRegistrationPrompt([owner](cddb::CddbUser& user) {
        CddbRegistrationDialog dialog(user, owner);
        if (dialog.exec() != QDialog::Accepted) return false;
        // The caller's user is overwritten only on OK.
        user = dialog.User();
        return true;
    });
    control.SetDiscDialog([owner](cddb::CddbDisc& disc, int mode) {
        CddbDiscDialog dialog(disc, mode, owner);
        return dialog.Run();
    });
    control.SetBrowser([owner](cddb::DiscPtr disc) {
        // The browser shows the disc it was opened on, or says there is none.
        if (!disc) {
            platform::ShowMessage("CDDB does not know this disc yet. Use \"Submit to CDDB...\" to add it.");
            return;
        }
        // Mode 1 opens the disc read-only; only the window title differs from the ordinary disc
        // dialog.
        CddbDiscDialog dialog(*disc, 1, owner);
        dialog.setWindowTitle(QStringLiteral("CDDB Music Browser"));
        dialog.Run();
    });
}

}  // namespace velmora::ui
