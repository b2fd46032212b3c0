/*
 * Builds the Options dialog and the system dialogs its pages call. The constructor creates the six
 * pages, loads each from the settings and pairs it with a tree item that carries its index.
 * Selecting an item runs PageChanged, which lets the page being left check its fields before the
 * area switches. OK stores the pages in order and stops at the first that fails; on success it
 * records the chosen drive and whether the colours changed, for the caller to read afterwards.
 */
#include "ui/options_sheet.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "app/settings.h"
#include "resources/string_table.h"
#include "ui/dialog_parts.h"
#include "ui/etched_label.h"
#include "ui/folder_browser.h"
#include "ui/options/cddb_page.h"
#include "ui/options/cdrom_page.h"
#include "ui/options/color_page.h"
#include "ui/options/general_page.h"
#include "ui/options/misc_page.h"
#include "ui/options/mp3_page.h"
#include "ui/skin_art.h"

namespace velmora::ui {
namespace {

using parts::UiText;
using res::Text;

std::optional<QString> ChooseProgram(QWidget* parent, const QString& start) {
    // The dialog opens in the folder of the current program; an empty field leaves the starting
    // folder to the dialog.
    QFileDialog dialog(parent, QString(), start.isEmpty() ? QString() : QFileInfo(start).path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The filter names the players' programs; on this system a program is an executable
    // file, whatever its name.
    QString filter = QString::fromUtf8(res::GetText(Text::FilterMp3PlayerProgram));
    // Keeps the text before the first '(' and appends " (*)", so every executable is listed; a
    // text with no '(' is kept whole.
    filter = filter.left(filter.indexOf(u'(')) + QStringLiteral(" (*)");
    dialog.setNameFilter(filter);
    dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
}

std::optional<std::uint32_t> ChooseColor(QWidget* parent, std::uint32_t current, std::array<std::uint32_t, 16>& custom) {
    // The sixteen custom colours go into the dialog and are read back even when it is cancelled,
    // so custom slots the user edited are kept either way.
    for (int k = 0; k < 16; ++k) QColorDialog::setCustomColor(k, ColorFromRef(custom[k]));
    const QColor chosen = QColorDialog::getColor(ColorFromRef(current), parent);
    for (int k = 0; k < 16; ++k) {
        const QColor c = QColorDialog::customColor(k);
        // Red goes in the low byte, green next and blue above it: red 0x12, green 0x34 and blue
        // 0x56 give 0x563412.
        custom[k] = static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
                    static_cast<std::uint32_t>(c.blue()) << 16;
    }
    if (!chosen.isValid()) return std::nullopt;
    return static_cast<std::uint32_t>(chosen.red()) | static_cast<std::uint32_t>(chosen.green()) << 8 |
           static_cast<std::uint32_t>(chosen.blue()) << 16;
}

}  // namespace

OptionsChoosers OptionsChoosers::System() {
    return {BrowseForFolder, ChooseProgram, ChooseColor};
}

COptionsSheet::COptionsSheet(std::vector<std::string> units, int currentUnit, QWidget* parent, OptionsChoosers choosers)
    : QDialog(parent), choosers_(std::move(choosers)), chosenUnit_(currentUnit) {
    setWindowTitle(UiText(Text::OptionsTitle));
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("c1114"));
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    tree_->setFixedWidth(120);
    area_ = new QStackedWidget(this);
    area_->setObjectName(QStringLiteral("c1115"));

    // Pages with browse buttons get choosers_, so their buttons open the dialogs this sheet was
    // given.
    pages_[kGeneral] = new COptionGeneral(choosers_, area_);
    pages_[kMp3] = new COptionMP3(area_);
    pages_[kCddb] = new COptionCDDB(choosers_, onClearCddbCache, area_);
    pages_[kCdrom] = cdromPage_ = new COptionCDROM(units, currentUnit, area_);
    pages_[kAppearance] = colorPage_ = new COptionColor(choosers_.color, area_);
    pages_[kMisc] = new COptionMisc(choosers_, area_);
    const Text names[] = {Text::OptionsPageOutput, Text::OptionsPageMp3, Text::OptionsPageCddb,
                          Text::OptionsPageCdrom, Text::OptionsPageAppearance, Text::OptionsPageMisc};
    for (int i = 0; i < kPageCount; ++i) {
        // Each page loads before it is added. The item's user data holds the page index that both
        // PageChanged and the stacked area use, so `names` must list the pages in PageIndex order.
        pages_[i]->Load(Settings());
        area_->addWidget(pages_[i]);
        auto* item = new QTreeWidgetItem(tree_, {UiText(names[i])});
        item->setData(0, Qt::UserRole, i);
    }
    // The signal is connected before the first selection, so selecting the General item already
    // goes through PageChanged; with no previous item there is nothing to check.
    connect(tree_, &QTreeWidget::currentItemChanged, this, &COptionsSheet::PageChanged);
    tree_->setCurrentItem(tree_->topLevelItem(kGeneral));

    ok_ = new QPushButton(UiText(Text::ButtonOkPlain), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(UiText(Text::ButtonCancel), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(ok_, &QPushButton::clicked, this, &COptionsSheet::accept);
    connect(cancel, &QPushButton::clicked, this, &COptionsSheet::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(tree_);
    top->addWidget(area_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(EtchedLabel::Banner(this));
    bottom->addStretch(1);
    bottom->addWidget(ok_);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    resize(600, 420);
}

OptionPage* COptionsSheet::CurrentPage() const { return qobject_cast<OptionPage*>(area_->currentWidget()); }

QWidget* COptionsSheet::Control(int id) const { return findChild<QWidget*>(QStringLiteral("c%1").arg(id)); }

void COptionsSheet::SelectPage(int index) { tree_->setCurrentItem(tree_->topLevelItem(index)); }

void COptionsSheet::ShowOnly(int index) { area_->setCurrentIndex(index); }

void COptionsSheet::PageChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    // reverting_ blocks the change signal raised by setting the tree back, so the failed check
    // does not run a second time.
    if (reverting_ || !current) return;
    if (previous) {
        OptionPage* leaving = pages_[previous->data(0, Qt::UserRole).toInt()];
        // Only the page actually on show is checked. The focus taken here is the field ReadBack
        // has just put it on, and it is restored after the tree selection moves back.
        if (area_->currentWidget() == leaving && !leaving->ReadBack()) {
            // The selection stays on the page whose field failed; the field keeps the focus.
            reverting_ = true;
            QWidget* focus = QApplication::focusWidget();
            tree_->setCurrentItem(previous);
            reverting_ = false;
            if (focus) focus->setFocus();
            return;
        }
    }
    ShowOnly(current->data(0, Qt::UserRole).toInt());
}

void COptionsSheet::accept() {
    // Page by page: what passed stays stored even when a later page fails.
    for (int index = 0; index < kPageCount; ++index) {
        // Store writes into the live settings, so pages before a failing one remain written.
        // ShowOnly switches the area without going through the tree, so no ReadBack runs, and the
        // focus returns to the failing field.
        if (!pages_[index]->Store(Settings())) {
            QWidget* focus = QApplication::focusWidget();
            ShowOnly(index);
            if (focus) focus->setFocus();
            return;
        }
        // The drive is read right after its page stores; the colour flag is read only once every
        // page has passed, just before closing.
        if (pages_[index] == cdromPage_) chosenUnit_ = cdromPage_->ChosenUnit();
    }
    colorsChanged_ = colorPage_->Changed();
    QDialog::accept();
}

}  // namespace velmora::ui
