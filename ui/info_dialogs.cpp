/*
 * Builds the two hand-edit dialogs on one shared field panel. InfoFields creates the boxes, picks
 * limits and labels by its disc flag, and moves text both ways: Fill puts a record into the boxes
 * and Take writes them back. CDiscInfoDialog edits record 0 of a DiscInfo and CTrackInfoDialog
 * edits one record. Both write back only in accept, so Cancel leaves the record unchanged unless
 * the copy button already ran.
 */
#include "ui/info_dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "pipeline/genre_table.h"
#include "resources/string_table.h"
#include "ui/dialog_parts.h"
#include "ui/char_limit.h"
#include "ui/etched_label.h"
#include "discinfo/info_editing.h"

namespace velmora::ui {
namespace {

using res::Text;

using parts::Buddy;
using parts::Q;
using parts::S;
using parts::UiText;

QLineEdit* Edit(QWidget* parent, int limit) {
    auto* edit = new QLineEdit(parent);
    // A limit of 0 or less leaves the box unlimited; the track dialog passes 0 for every box but
    // Title.
    if (limit > 0) LimitCharacters(edit, limit);
    return edit;
}


// The banner, then OK and Cancel as plain buttons like the Options dialog's.
QWidget* BottomRow(QDialog* dialog) {
    auto* row = new QWidget(dialog);
    auto* ok = new QPushButton(UiText(Text::ButtonOkPlain), row);
    ok->setDefault(true);
    auto* cancel = new QPushButton(UiText(Text::ButtonCancel), row);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(EtchedLabel::Banner(row));
    layout->addStretch(1);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    return row;
}

}  // namespace

InfoFields::InfoFields(bool disc, QWidget* parent) : QWidget(parent), disc_(disc) {
    // The disc dialog limits its first fields; the track dialog only the title.
    const int limit = disc ? 250 : 0;
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    if (!disc) {
        // Title exists only in the track dialog, which is why Fill and Take test it for null.
        title = Edit(this, 255);
        form->addRow(UiText(Text::LabelTitle), title);
    }
    album = Edit(this, limit);
    artist = Edit(this, limit);
    year = Edit(this, disc ? 4 : 0);
    year->setMaximumWidth(80);
    genre = new QComboBox(this);
    parts::TypableList(genre);
    // Entries are added in table order and stop at the first null or empty name, so each entry's
    // index equals its table index and SelectedGenre can return it directly.
    for (int g = 0; g < kGenreCount && kGenreTable[g] && *kGenreTable[g]; ++g) genre->addItem(QString::fromUtf8(kGenreTable[g]));
    comment = new QPlainTextEdit(this);
    comment->setFixedHeight(56);
    composer = Edit(this, 0);
    origArtist = Edit(this, 0);
    copyright = Edit(this, 0);
    url = Edit(this, 0);
    encodedBy = Edit(this, 0);
    if (disc) {
        form->addRow(UiText(Text::LabelAlbumTitleAccel), album);
        form->addRow(UiText(Text::LabelArtistAccel), artist);
        // The year box sits inside the returned row, followed by the genre label and box, so one
        // form row carries both fields.
        form->addRow(Buddy(this, Text::LabelYearAccel, year), YearAndGenre(this, Text::LabelGenreAccel));
        form->addRow(UiText(Text::LabelCommentAccel), comment);
    } else {
        form->addRow(UiText(Text::LabelArtist), artist);
        form->addRow(UiText(Text::LabelAlbum), album);
        form->addRow(Buddy(this, Text::LabelYear, year), YearAndGenre(this, Text::LabelGenre));
        form->addRow(UiText(Text::LabelComment), comment);
    }
    form->addRow(UiText(Text::LabelComposer), composer);
    form->addRow(UiText(Text::LabelOrigArtist), origArtist);
    form->addRow(UiText(Text::LabelCopyright), copyright);
    form->addRow(UiText(Text::LabelUrl), url);
    form->addRow(UiText(Text::LabelEncodedBy), encodedBy);
}

QHBoxLayout* InfoFields::YearAndGenre(QWidget* parent, Text genreLabel) {
    auto* row = new QHBoxLayout;
    row->addWidget(year);
    row->addWidget(Buddy(parent, genreLabel, genre));
    row->addWidget(genre, 1);
    return row;
}

void InfoFields::Fill(const TrackInfo& r) {
    if (title) title->setText(Q(r.Title));
    artist->setText(Q(r.Artist));
    album->setText(Q(r.Album));
    year->setText(Q(r.Year));
    comment->setPlainText(Q(r.Comment));
    // Only the disc dialog limits the comment, to 250 characters, and it does so after the stored
    // text is already in the box.
    if (disc_) LimitCharacters(comment, 250);
    composer->setText(Q(r.Composer));
    origArtist->setText(Q(r.OrigArtist));
    copyright->setText(Q(r.Copyright));
    url->setText(Q(r.URL));
    encodedBy->setText(Q(r.EncodedBy));
    // No entry is selected: a name outside the table shows as typed text.
    genre->setCurrentIndex(-1);
    // The track dialog leaves the edit text blank for an empty name; the disc dialog always sets
    // it, even when it is empty.
    if (disc_ || !r.GenreName.empty()) genre->setEditText(Q(r.GenreName));
}

void InfoFields::Take(TrackInfo& r) const {
    if (title) r.Title = S(title->text());
    r.Artist = S(artist->text());
    r.Album = S(album->text());
    r.Year = S(year->text());
    r.Comment = S(comment->toPlainText());
    r.Composer = S(composer->text());
    r.OrigArtist = S(origArtist->text());
    r.Copyright = S(copyright->text());
    r.URL = S(url->text());
    r.EncodedBy = S(encodedBy->text());
    // The genre name is the box's visible text, whether it was picked from the list or typed.
    r.GenreName = S(genre->currentText());
}

int InfoFields::SelectedGenre() const {
    // An entry counts as selected only while the box shows its text.
    const int index = genre->currentIndex();
    // Example: after picking entry 3 and then typing over it, the index can stay 3 while the text
    // differs, so -1 is returned.
    return index >= 0 && genre->itemText(index) == genre->currentText() ? index : -1;
}

CDiscInfoDialog::CDiscInfoDialog(DiscInfo& info, int tracks, const std::string& volumeId, QWidget* parent)
    : QDialog(parent), info_(info), tracks_(tracks) {
    setWindowTitle(UiText(Text::DiscInfoTitle));
    fields_ = new InfoFields(true, this);
    fields_->Fill(info_.Records[0]);
    QString summary = UiText(Text::DiscInfoSummary);
    // Every "%s" becomes the volume id and every "%d" becomes the track count.
    summary.replace(QStringLiteral("%s"), Q(volumeId)).replace(QStringLiteral("%d"), QString::number(tracks));
    summary_ = new QLabel(summary, this);
    copy_ = new QPushButton(UiText(Text::CopyInfoToEachTrack), this);
    connect(copy_, &QPushButton::clicked, this, &CDiscInfoDialog::CopyToEachTrack);
    auto* middle = new QHBoxLayout;
    middle->addWidget(summary_, 1);
    middle->addWidget(copy_, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fields_);
    layout->addLayout(middle);
    layout->addWidget(BottomRow(this));
    setMinimumWidth(440);
}

void CDiscInfoDialog::CopyToEachTrack() {
    // The boxes go into record 0 first, so the copy spreads what is on screen rather than the
    // record's earlier text.
    fields_->Take(info_.Records[0]);
    CopyDiscInfoToTracks(info_, tracks_);
    // The flag stays set after a later Cancel, because record 0 and the tracks have already
    // changed.
    copied_ = true;
}

void CDiscInfoDialog::accept() {
    TrackInfo& disc = info_.Records[0];
    fields_->Take(disc);
    // Only OK stores the genre index, which is -1 when the box's text matches no selected entry.
    disc.Genre = fields_->SelectedGenre();
    QDialog::accept();
}

CTrackInfoDialog::CTrackInfoDialog(TrackInfo& record, QWidget* parent) : QDialog(parent), record_(record) {
    setWindowTitle(UiText(Text::TrackInformationTitle));
    fields_ = new InfoFields(false, this);
    fields_->Fill(record_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fields_);
    layout->addWidget(BottomRow(this));
    setMinimumWidth(420);
}

void CTrackInfoDialog::accept() {
    fields_->Take(record_);
    QDialog::accept();
}

}  // namespace velmora::ui
