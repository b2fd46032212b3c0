#pragma once
// Small pieces the settings and information dialogs share: texts of the string table as
// Qt strings, UTF-8 conversions and labels that lead their field.
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QString>
#include <string>

#include "resources/string_table.h"

namespace velmora::ui::parts {

// The one set of conversions between Qt strings and the program's UTF-8 text.
inline QString UiText(res::Text text) { return QString::fromUtf8(res::GetText(text)); }
inline QString StringText(unsigned id) { return QString::fromUtf8(res::LoadString(id)); }
inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline std::string S(const QString& text) { return text.toStdString(); }

// A label whose accelerator moves the focus to `field`.
inline QLabel* Buddy(QWidget* parent, res::Text text, QWidget* field) {
    auto* label = new QLabel(UiText(text), parent);
    label->setBuddy(field);
    return label;
}

// Makes `box` a list the user may also type into. Matching entries are offered in a popup
// list; the text stays as typed until one of them is chosen (completing in the box itself
// would store the rest of the first match with what was typed).
inline void TypableList(QComboBox* box) {
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->completer()->setCompletionMode(QCompleter::PopupCompletion);
}

}  // namespace velmora::ui::parts
