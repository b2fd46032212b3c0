#pragma once
// The CDDB lookup dialogs: QueryWizard ("Querying CDDB") finds the disc, lets the user
// pick among candidates and, on OK, has the names stored; MusicBrowserDialog ("CDDB Music
// Browser") finds it the same way and hands the disc to the control's browser. Both show
// one page at a time while a worker thread drives the control; neither ever waits for
// that thread or the network.
#include <QDialog>
#include <functional>

#include "cddb/cddb_context.h"
#include "cddb/cddb_control.h"
#include "ui/cddb_pages.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace velmora::ui {

class CddbLookupDialog : public CddbDialog {
    Q_OBJECT
public:
    enum class Mode { Query, Browser };
    enum Page { kProgressPage, kListPage, kFullInfoPage, kNoMatchPage, kErrorPage };

    // `store` receives the disc when the user accepts it (query); `browse` the disc or
    // nullptr to open the control's browser on (browser).
    CddbLookupDialog(cddb::CCDDBControl& control, Mode mode, QWidget* parent = nullptr);
    ~CddbLookupDialog() override;

    void SetStore(std::function<void(const cddb::CddbDisc&)> store) { store_ = std::move(store); }
    void SetBrowse(std::function<void(cddb::DiscPtr)> browse) { browse_ = std::move(browse); }

    bool SubmitNewChosen() const { return submitNew_; }
    Page CurrentPage() const;
    QString StatusText() const;
    QString ErrorText() const;
    QTreeWidget* List() const { return list_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* SubmitNewButton() const { return submitNewAbove_; }
    QPushButton* SubmitNewInPlace() const { return submitNewInPlace_; }
    QString FullInfoText() const;

    platform::LResult HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override;

private:
    void Show(Page page);
    void ShowError(const QString& text);
    void ShowDisc(const cddb::DiscPtr& disc);
    void ShowList(const cddb::CddbMatchList& list);
    void ShowNoMatch();
    void OnOk();
    void OnCancel() override;
    void Finish(bool accepted);

    Mode mode_;
    std::function<void(const cddb::CddbDisc&)> store_;
    std::function<void(cddb::DiscPtr)> browse_;
    bool fullInfo_ = false;
    bool submitNew_ = false;
    cddb::DiscPtr disc_;  // shown on the full-info page

    QStackedWidget* pages_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLabel* artist_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* year_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* submitNewAbove_ = nullptr;
    QPushButton* submitNewInPlace_ = nullptr;
};

}  // namespace velmora::ui
