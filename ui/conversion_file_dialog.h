#pragma once
// The file dialog of the conversion commands (encode, decode, normalize): several files of
// one kind, with an "Options..." button under the list that changes the settings before
// the job starts.
#include <QStringList>
#include <functional>

class QWidget;

namespace velmora::ui {

QStringList ChooseConversionFiles(QWidget* parent, const QString& title, const QString& filter,
                                  const std::function<void()>& options);

}  // namespace velmora::ui
