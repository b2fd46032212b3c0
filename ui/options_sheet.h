#pragma once
// The Options dialog: six pages chosen from a tree, each filled from the settings when it
// is created, checked when the user leaves it and stored page by page on OK. What needs
// more than a stored value (engine, drive, command set, CDDB, autoplay, repaint) is done
// by the caller after OK, from what the sheet reports.
#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmora::ui {

class COptionColor;

// The dialogs the sheet opens; tests replace them.
struct OptionsChoosers {
    // A folder starting at `start`; nothing on Cancel.
    std::function<std::optional<QString>(QWidget* parent, const QString& start)> folder;
    // An executable program for the player field; nothing on Cancel.
    std::function<std::optional<QString>(QWidget* parent, const QString& start)> program;
    // A colour from the colour chooser opened on `current` with the page's custom colours.
    using ColorChooser = std::function<std::optional<std::uint32_t>(QWidget* parent, std::uint32_t current,
                                                                    std::array<std::uint32_t, 16>& custom)>;
    ColorChooser color;
    static OptionsChoosers System();
};

// One page: its controls, filled from the settings when created.
class OptionPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Reads the controls back and tests their limits; on a failure shows the warning, puts
    // the focus on the field and returns false.
    virtual bool ReadBack() { return true; }
    // The control with the dialog's identifier `id`, or nullptr.
    QWidget* Control(int id) const;

protected:
    // Reads an integer field within low..high into `value`; a disabled field that fails
    // leaves `value` as it was.
    bool ReadNumber(int id, int low, int high, int& value);
};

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
    // The control `id` of any page (each identifier is unique within the sheet).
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
    bool StoreGeneral();
    bool StoreMp3();
    bool StoreCddb();
    bool StoreCdrom();
    void StoreMisc();

    OptionsChoosers choosers_;  // the pages' buttons call these
    QTreeWidget* tree_ = nullptr;
    QStackedWidget* area_ = nullptr;
    std::array<OptionPage*, kPageCount> pages_{};
    QPushButton* ok_ = nullptr;
    int chosenUnit_ = 0;
    bool colorsChanged_ = false;
    bool reverting_ = false;
};

// The Advanced dialog of the MP3 page: the copyright, original and private bits, stored by
// its own OK.
class CAdvancedDialog : public QDialog {
    Q_OBJECT
public:
    explicit CAdvancedDialog(QWidget* parent = nullptr);
    void accept() override;
    QCheckBox* Bit(int index) const { return bits_[index]; }

private:
    std::array<QCheckBox*, 3> bits_{};
};

// The warning of a number outside its limits.
std::string NumberLimitWarning(int low, int high);

}  // namespace velmora::ui
