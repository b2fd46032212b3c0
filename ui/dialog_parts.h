#pragma once
// Small pieces the settings and information dialogs share: texts of the string table as
// Qt strings, UTF-8 conversions and labels that lead their field.
#include <QLabel>
#include <QString>
#include <string>

#include "resources/string_table.h"

namespace velmora::ui::parts {

inline QString UiText(res::Text text) { return QString::fromUtf8(res::GetText(text)); }
inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline std::string S(const QString& text) { return text.toStdString(); }

// A label whose accelerator moves the focus to `field`.
inline QLabel* Buddy(QWidget* parent, res::Text text, QWidget* field) {
    auto* label = new QLabel(UiText(text), parent);
    label->setBuddy(field);
    return label;
}

}  // namespace velmora::ui::parts
