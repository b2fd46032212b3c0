/*
 * Builds the controls the option pages are made of and checks their number fields. Each factory
 * creates a widget parented to the page and names it "c<id>" so it can be found by name later.
 * NumberLimitWarning fills the limits into a shared text, and ReadNumber shows it when a typed
 * number falls outside its range.
 */
#include "ui/options/option_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "platform/message_box.h"
#include "platform/text_trim.h"
#include "ui/char_limit.h"
#include "ui/dialog_parts.h"

namespace velmora::ui {

using parts::Q;
using parts::S;
using parts::UiText;
using res::Text;

// The first "%d" gets `low` and every remaining one `high`, so for limits 1 and 99 the text's two
// placeholders become 1 and 99.
std::string NumberLimitWarning(int low, int high) {
    QString text = UiText(Text::NumberLimitWarning);
    const int first = static_cast<int>(text.indexOf(QStringLiteral("%d")));
    text.replace(first, 2, QString::number(low));
    text.replace(QStringLiteral("%d"), QString::number(high));
    return S(text);
}

bool OptionPage::ReadNumber(QLineEdit* edit, int low, int high, int& value) {
    bool ok = false;
    // The text is parsed as a 64-bit number, so input beyond int such as 3000000000 fails the
    // range test instead of wrapping. Surrounding blanks are ignored, so " 42 " with limits 1..100
    // stores 42.
    const qlonglong number = edit->text().trimmed().toLongLong(&ok);
    if (ok && number >= low && number <= high) {
        value = static_cast<int>(number);
        return true;
    }
    // A field switched off cannot be corrected by the user: it keeps the stored value
    // instead of holding the page.
    if (!edit->isEnabled()) return true;
    platform::ShowMessage(NumberLimitWarning(low, high), platform::MessageButtons::Ok, platform::MessageIcon::Warning);
    // Focus and selection land on the bad text so the user can type over it; returning false keeps
    // the caller on this page.
    edit->setFocus();
    edit->selectAll();
    return false;
}

namespace option_controls {
namespace {

template <typename W>
W* Named(W* widget, int id) {
    // For id 1020 the name is "c1020", the pattern the sheet's Control lookup searches for.
    widget->setObjectName(QStringLiteral("c%1").arg(id));
    return widget;
}

}  // namespace

QLineEdit* Edit(QWidget* page, int id, int limit) {
    auto* edit = Named(new QLineEdit(page), id);
    if (limit > 0) LimitCharacters(edit, limit);
    return edit;
}
QLineEdit* NumberEdit(QWidget* page, int id) { return Edit(page, id, 10); }
QCheckBox* Check(QWidget* page, int id, Text text) { return Named(new QCheckBox(UiText(text), page), id); }
QComboBox* List(QWidget* page, int id, const QStringList& entries) {
    auto* box = Named(new QComboBox(page), id);
    box->addItems(entries);
    return box;
}
QPushButton* Button(QWidget* page, int id, Text text) { return Named(new QPushButton(UiText(text), page), id); }
QPushButton* ChooserButton(QWidget* page, int id, QLineEdit* field, const PathChooser& chooser) {
    auto* button = Button(page, id, Text::ButtonBrowse);
    button->setFixedWidth(32);
    QObject::connect(button, &QPushButton::clicked, page, [page, field, &chooser] {
        // An unset chooser makes the button do nothing, and a cancelled one leaves the field's
        // text as it is.
        if (!chooser) return;
        if (const auto chosen = chooser(page, field->text())) field->setText(*chosen);
    });
    return button;
}
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, int stretchAfter) {
    auto* row = new QHBoxLayout;
    int i = 0;
    for (QWidget* w : widgets) {
        // With stretchAfter negative, the first widget takes the spare width. Otherwise a stretch
        // follows the widget at that index, so Row({a, b, c}, 1) lays out a, b, space, c.
        row->addWidget(w, i == 0 && stretchAfter < 0 ? 1 : 0);
        if (i++ == stretchAfter) row->addStretch(1);
    }
    return row;
}
QStringList Texts(std::initializer_list<Text> texts) {
    QStringList list;
    for (Text t : texts) list << UiText(t);
    return list;
}

void Select(QComboBox* box, int value, int fallback) {
    // An out-of-range value, such as 5 in a three-entry list, selects `fallback` instead.
    box->setCurrentIndex(value >= 0 && value < box->count() ? value : fallback);
}
QString ShownFolder(const std::string& folder) {
    std::string shown = folder;
    platform::TrimTrailing(shown, platform::IsSlashOrBackslash, 1);
    return Q(shown);
}
void EnableAll(std::initializer_list<QWidget*> controls, bool on) {
    for (QWidget* control : controls) control->setEnabled(on);
}

}  // namespace option_controls
}  // namespace velmora::ui
