#pragma once
// The folder browser of the option pages: a tree of folders under "Current Selection",
// opened on a folder, with a status line that names the selected folder.
#include <QDialog>
#include <optional>

class QFileSystemModel;
class QLabel;
class QTreeView;

namespace velmora::ui {

// The status text of a selected folder: its first 35 characters and "..." when longer.
QString FolderStatusText(const QString& folder);

class CFolderBrowser : public QDialog {
    Q_OBJECT
public:
    CFolderBrowser(const QString& start, QWidget* parent = nullptr);
    QString SelectedFolder() const;
    QLabel* Status() const { return status_; }
    void Select(const QString& folder);

private:
    QFileSystemModel* model_ = nullptr;
    QTreeView* tree_ = nullptr;
    QLabel* status_ = nullptr;
};

// Runs the browser; the chosen folder, or nothing on Cancel.
std::optional<QString> BrowseForFolder(QWidget* parent, const QString& start);

}  // namespace velmora::ui
