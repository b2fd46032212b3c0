/*
 * Opens a Qt (not native) file dialog for several existing files. When an options callback is
 * given, a row with a hint and an Options button is added under the dialog's grid, and each click
 * runs the callback while the dialog stays open. It returns the selected files encoded for the
 * file system, or nothing when cancelled.
 */
#include "ui/conversion_file_dialog.h"

#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "resources/string_table.h"

namespace velmora::ui {

std::vector<std::string> ChooseConversionFiles(QWidget* parent, const QString& title, const QString& filter,
                                               const std::function<void()>& options) {
    QFileDialog dialog(parent, title, QString(), filter);
    // The dialog's own widgets are needed to place the button beside its list.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (options) {
        // If the layout is not a grid, the dialog opens without the row.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            auto* row = new QHBoxLayout;
            row->addStretch(1);
            row->addWidget(new QLabel(QString::fromUtf8(res::GetText(res::Text::FileDialogOptionsHint)), &dialog));
            auto* button = new QPushButton(QString::fromUtf8(res::GetText(res::Text::ButtonOptions)), &dialog);
            button->setObjectName(QStringLiteral("options"));
            // The callback is captured by reference, which holds because the dialog never outlives
            // this call.
            QObject::connect(button, &QPushButton::clicked, &dialog, [&options] { options(); });
            row->addWidget(button);
            // A new last row spanning every column of the grid.
            grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    std::vector<std::string> files;
    // encodeName gives each path in the file system's byte encoding.
    for (const QString& file : dialog.selectedFiles()) files.push_back(QFile::encodeName(file).toStdString());
    return files;
}

}  // namespace velmora::ui
