#pragma once
// The CDDB control's own dialogs: user registration, the disc dialog (view or edit a
// disc with its tracks) and the music browser's view of a disc.
#include <QDialog>

#include "cddb/cddb_control.h"

class QComboBox;
class QLineEdit;
class QTreeWidget;

namespace velmora::ui {

// Name and e-mail address for the CDDB server; OK only with both, the address plausible.
class CddbRegistrationDialog : public QDialog {
    Q_OBJECT
public:
    explicit CddbRegistrationDialog(const cddb::CddbUser& user, QWidget* parent = nullptr);
    cddb::CddbUser User() const;
    QLineEdit* NameEdit() const { return name_; }
    QLineEdit* EmailEdit() const { return email_; }
    void accept() override;

private:
    QLineEdit* name_ = nullptr;
    QLineEdit* email_ = nullptr;
};

// The disc dialog: mode 1 views, mode 2 edits; Exec returns 0x100 | 1 when an edit changed
// the disc, 1 for OK without changes, 0 for Cancel.
class CddbDiscDialog : public QDialog {
    Q_OBJECT
public:
    CddbDiscDialog(cddb::CddbDisc& disc, int mode, QWidget* parent = nullptr);
    int Run();
    QLineEdit* ArtistEdit() const { return artist_; }
    QComboBox* GenreBox() const { return genre_; }
    QTreeWidget* Tracks() const { return tracks_; }
    void Commit();

private:
    cddb::CddbDisc& disc_;
    int mode_;
    QLineEdit* artist_ = nullptr;
    QLineEdit* title_ = nullptr;
    QLineEdit* year_ = nullptr;
    QComboBox* genre_ = nullptr;
    QTreeWidget* tracks_ = nullptr;
};

// Installs the three dialogs on the control, parented to `parent`.
void InstallCddbDialogs(cddb::CCDDBControl& control, QWidget* parent);

}  // namespace velmora::ui
