#pragma once
// The two dialogs that edit the disc information by hand: Disc Info for the disc record and
// Track Information for one track's record.
#include <QDialog>
#include <string>

#include "discinfo/disc_info.h"
#include "resources/string_table.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velmora::ui {

// The fields both dialogs edit, laid out in the same way.
class InfoFields : public QWidget {
    Q_OBJECT
public:
    // `disc` gives the disc dialog's limits and labels, else the track dialog's.
    InfoFields(bool disc, QWidget* parent);
    // Copies the record's texts into the boxes (the genre box is filled after them).
    void Fill(const TrackInfo& record);
    // Takes the boxes back into the record's texts (Title only where the box exists).
    void Take(TrackInfo& record) const;
    // The genre table index of the selected genre entry; -1 when none is selected.
    int SelectedGenre() const;

    QLineEdit* title = nullptr;  // track dialog only
    QLineEdit* artist = nullptr;
    QLineEdit* album = nullptr;
    QLineEdit* year = nullptr;
    QComboBox* genre = nullptr;
    QPlainTextEdit* comment = nullptr;
    QLineEdit* composer = nullptr;
    QLineEdit* origArtist = nullptr;
    QLineEdit* copyright = nullptr;
    QLineEdit* url = nullptr;
    QLineEdit* encodedBy = nullptr;

private:
    QHBoxLayout* YearAndGenre(QWidget* parent, res::Text genreLabel);
    bool disc_;
};

// Disc Info on record 0 of `info`; "Copy info to each track" copies onto the first
// `tracks` track records at once.
class CDiscInfoDialog : public QDialog {
    Q_OBJECT
public:
    CDiscInfoDialog(DiscInfo& info, int tracks, const std::string& volumeId, QWidget* parent = nullptr);
    void accept() override;
    void CopyToEachTrack();
    // Whether "Copy info to each track" changed the information (Cancel keeps that).
    bool Copied() const { return copied_; }
    InfoFields* Fields() const { return fields_; }
    QLabel* Summary() const { return summary_; }
    QPushButton* CopyButton() const { return copy_; }

private:
    DiscInfo& info_;
    int tracks_;
    InfoFields* fields_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* copy_ = nullptr;
    bool copied_ = false;
};

// Track Information on one record; OK writes the boxes back into it.
class CTrackInfoDialog : public QDialog {
    Q_OBJECT
public:
    CTrackInfoDialog(TrackInfo& record, QWidget* parent = nullptr);
    void accept() override;
    InfoFields* Fields() const { return fields_; }

private:
    TrackInfo& record_;
    InfoFields* fields_ = nullptr;
};

}  // namespace velmora::ui
