/*
 * Shows a modal folder picker over a file-system model filtered to folders and drives. The
 * constructor builds the caption, the status line, a one-column tree and OK/Cancel, then calls
 * Select to open on the start folder. From then on, each change of the tree's current index
 * rewrites the status line through FolderStatusText. BrowseForFolder runs the dialog on the stack
 * and reads the selection only after OK.
 */
#include "ui/folder_browser.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

#include "resources/string_table.h"

namespace velmora::ui {

QString FolderStatusText(const QString& folder) {
    constexpr int kShown = 35;
    // Counted in characters, so a name in any script is never cut inside a character.
    const QList<uint> chars = folder.toUcs4();
    // Sizes are counted in code points, so a path of exactly 35 characters comes back whole, with
    // no dots.
    if (chars.size() <= kShown) return folder;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), kShown) + QStringLiteral("...");
}

CFolderBrowser::CFolderBrowser(const QString& start, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(res::GetText(res::Text::AppTitle)));
    auto* caption = new QLabel(QString::fromUtf8(res::GetText(res::Text::FolderBrowserCurrentSelection)), this);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QDir::rootPath());
    tree_ = new QTreeView(this);
    tree_->setModel(model_);
    // Only the name column stays; the model's other columns are hidden.
    for (int column = 1; column < model_->columnCount(); ++column) tree_->hideColumn(column);
    tree_->header()->hide();
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { status_->setText(FolderStatusText(SelectedFolder())); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(status_);
    layout->addWidget(tree_, 1);
    layout->addWidget(buttons);
    resize(360, 420);
    Select(start);
}

void CFolderBrowser::Select(const QString& folder) {
    QString path = folder;
    // Open on the nearest folder that exists.
    while (!path.isEmpty() && !QDir(path).exists()) path = QFileInfo(path).path() == path ? QString() : QFileInfo(path).path();
    if (path.isEmpty()) path = QDir::homePath();
    const QModelIndex index = model_->index(QDir::cleanPath(path));
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index);
    status_->setText(FolderStatusText(SelectedFolder()));
}

QString CFolderBrowser::SelectedFolder() const { return model_->filePath(tree_->currentIndex()); }

std::optional<QString> BrowseForFolder(QWidget* parent, const QString& start) {
    CFolderBrowser browser(start, parent);
    // An accepted dialog with no current index yields an empty path, so it also returns nothing.
    if (browser.exec() != QDialog::Accepted || browser.SelectedFolder().isEmpty()) return std::nullopt;
    return browser.SelectedFolder();
}

}  // namespace velmora::ui
