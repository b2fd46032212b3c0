#pragma once
// SubmitWizard ("Submitting to CDDB"): makes sure the control's lists are loaded, lets the
// user check artist, title and track titles (the rest in the control's disc dialog),
// writes what was confirmed into the disc information and submits.
#include <QDialog>
#include <functional>

#include "cddb/cddb_context.h"
#include "cddb/cddb_control.h"
#include "ui/cddb_pages.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace velmora::ui {

class SubmitWizard : public CddbDialog {
    Q_OBJECT
public:
    enum Page { kProgressPage, kEditPage, kSuccessPage, kErrorPage };

    SubmitWizard(cddb::CCDDBControl& control, cddb::DiscPtr disc, QWidget* parent = nullptr);
    ~SubmitWizard() override;

    // Receives the disc as confirmed, before it is sent.
    void SetStore(std::function<void(const cddb::CddbDisc&)> store) { store_ = std::move(store); }

    Page CurrentPage() const;
    QString StatusText() const;
    QString ErrorText() const;
    QLineEdit* ArtistEdit() const { return artist_; }
    QLineEdit* TitleEdit() const { return title_; }
    QTreeWidget* Tracks() const { return tracks_; }
    QPushButton* SubmitButton() const { return submit_; }
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* EditDiscButton() const { return editDisc_; }

    platform::LResult HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override;

private:
    void Show(Page page);
    void ShowEdit();
    void ShowError(const QString& text);
    void FillTitles();
    void OnSubmit();
    void OnEditDisc();
    void OnCancel() override;
    void Finish();

    cddb::DiscPtr disc_;
    std::function<void(const cddb::CddbDisc&)> store_;

    QStackedWidget* pages_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLineEdit* artist_ = nullptr;
    QLineEdit* title_ = nullptr;
    QTreeWidget* tracks_ = nullptr;
    QPushButton* editDisc_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* submit_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace velmora::ui
