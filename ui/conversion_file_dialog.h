#pragma once
// The file dialog of the conversion commands (encode, decode, normalize): several files of
// one kind, with an "Options..." button under the list that changes the settings before
// the job starts.
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace velmora::ui {

// The chosen files as the file system names them (bytes, not text), in the dialog's order;
// empty when the dialog was cancelled.
std::vector<std::string> ChooseConversionFiles(QWidget* parent, const QString& title, const QString& filter,
                                               const std::function<void()>& options);

}  // namespace velmora::ui
