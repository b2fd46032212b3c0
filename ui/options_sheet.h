#pragma once
// The Options dialog: six pages chosen from a tree, each loaded from the settings when it
// is created, checked when the user leaves it and stored page by page on OK. What needs
// more than a stored value (engine, drive, command set, CDDB, autoplay, repaint) is done
// by the caller after OK, from what the sheet reports.
#include <QDialog>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ui/options/option_page.h"

class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmora::ui {

class COptionColor;
class COptionCDROM;

class COptionsSheet : public QDialog {
    Q_OBJECT
public:
    // `units` are the labels of the listed drives and `currentUnit` the current one.
    COptionsSheet(std::vector<std::string> units, int currentUnit, QWidget* parent = nullptr,
                  OptionsChoosers choosers = OptionsChoosers::System());

    // Empties the CDDB cache at once ("&Clear" of the CDDB page); nothing when unset.
    std::function<void()> onClearCddbCache;

    // What OK decided, for the steps that follow it.
    int ChosenUnit() const { return chosenUnit_; }
    bool ColorsChanged() const { return colorsChanged_; }

    QTreeWidget* Tree() const { return tree_; }
    OptionPage* Page(int index) const { return pages_[index]; }
    OptionPage* CurrentPage() const;
    // The control `id` of any page, found by its object name "c<id>" (each identifier is
    // unique within the sheet); for tests and inspection, the pages hold their own.
    QWidget* Control(int id) const;
    QPushButton* OkButton() const { return ok_; }
    // Selects page `index` as a click on the tree does (refused when the page shown fails
    // its check).
    void SelectPage(int index);

    enum PageIndex { kGeneral, kMp3, kCddb, kCdrom, kAppearance, kMisc, kPageCount };

    void accept() override;

private:
    void PageChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void ShowOnly(int index);

    OptionsChoosers choosers_;  // the pages' buttons call these
    QTreeWidget* tree_ = nullptr;
    QStackedWidget* area_ = nullptr;
    std::array<OptionPage*, kPageCount> pages_{};
    COptionCDROM* cdromPage_ = nullptr;
    COptionColor* colorPage_ = nullptr;
    QPushButton* ok_ = nullptr;
    int chosenUnit_ = 0;
    bool colorsChanged_ = false;
    bool reverting_ = false;
};

}  // namespace velmora::ui
