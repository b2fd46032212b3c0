#pragma once
// One page of the Options dialog. A page builds its controls once, keeps typed pointers to
// them, fills them from the settings in Load and writes them back in Store; the sheet only
// chooses the page and calls these in order.
#include <QHBoxLayout>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "resources/string_table.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace velmora {
struct AppSettings;
}

namespace velmora::ui {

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

class OptionPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Shows the values of `settings` in the controls.
    virtual void Load(const AppSettings& settings) = 0;
    // Checks the controls and writes them into `settings`; on a failure shows the warning,
    // puts the focus on the field, writes nothing and returns false.
    virtual bool Store(AppSettings& settings) = 0;
    // Reads the number fields back and tests their limits (when the user leaves the page);
    // on a failure shows the warning, puts the focus on the field and returns false.
    virtual bool ReadBack() { return true; }

protected:
    // Reads an integer field within low..high into `value`; a disabled field that fails
    // leaves `value` as it was.
    static bool ReadNumber(QLineEdit* edit, int low, int high, int& value);
};

// The warning of a number outside its limits.
std::string NumberLimitWarning(int low, int high);

// The controls the pages are built from. Each control is named "c<id>" after its
// identifier so tests and inspection can find it; the pages themselves hold pointers.
namespace option_controls {

QLineEdit* Edit(QWidget* page, int id, int limit = 0);
QLineEdit* NumberEdit(QWidget* page, int id);
QCheckBox* Check(QWidget* page, int id, res::Text text);
QComboBox* List(QWidget* page, int id, const QStringList& entries);
QPushButton* Button(QWidget* page, int id, res::Text text);
// The "..." beside a field: the chooser's answer replaces the field's text.
using PathChooser = std::function<std::optional<QString>(QWidget*, const QString&)>;
QPushButton* ChooserButton(QWidget* page, int id, QLineEdit* field, const PathChooser& chooser);
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, int stretchAfter = -1);
QStringList Texts(std::initializer_list<res::Text> texts);

// Selects entry `value`, or `fallback` when the list has no such entry.
void Select(QComboBox* box, int value, int fallback = 0);
// A folder as the pages show it: without trailing separators.
QString ShownFolder(const std::string& folder);
void EnableAll(std::initializer_list<QWidget*> controls, bool on);

}  // namespace option_controls

}  // namespace velmora::ui
