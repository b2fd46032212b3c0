#include "ui/log_dialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "pipeline/log_store.h"
#include "resources/string_table.h"
#include "ui/dialog_parts.h"
#include "ui/etched_label.h"

namespace velmora::ui {

using parts::UiText;

namespace {

// How far the list scrolls sideways, whatever the lines hold.
constexpr int kHorizontalExtent = 800;

}  // namespace

LogDialog::LogDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(UiText(res::Text::LogDialogTitle));

    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSortingEnabled(false);
    list_->setHorizontalScrollBarPolicy(::Qt::ScrollBarAsNeeded);
    list_->setVerticalScrollBarPolicy(::Qt::ScrollBarAsNeeded);
    list_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Every row is as wide as the extent: the list scrolls that far and no further, and
    // text beyond it is cut off rather than shortened with an ellipsis.
    list_->setTextElideMode(::Qt::ElideNone);
    list_->setWordWrap(false);
    list_->setMinimumSize(460, 220);

    clear_ = new QPushButton(UiText(res::Text::ButtonClear), this);
    auto* ok = new QPushButton(UiText(res::Text::ButtonOk), this);
    ok->setDefault(true);
    ok->setFocus();
    connect(clear_, &QPushButton::clicked, this, &LogDialog::ClearLog);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(EtchedLabel::Banner(this));
    buttons->addStretch(1);
    buttons->addWidget(clear_);
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);

    for (const std::string& line : Log().Lines()) AddLine(line);
    list_->setCurrentItem(nullptr);
}

void LogDialog::AddLine(const std::string& line) {
    // The line is listed as stored, a trailing line feed included; the row stays one line
    // high and shows the text from its top.
    auto* item = new QListWidgetItem(QString::fromUtf8(line), list_);
    item->setTextAlignment(::Qt::AlignLeft | ::Qt::AlignTop);
    item->setSizeHint(QSize(kHorizontalExtent, list_->fontMetrics().height() + 2));
}

void LogDialog::ClearLog() {
    list_->clear();
    Log().Clear();
}

void LogDialog::ShowLog(QWidget* parent) {
    LogDialog dialog(parent);
    dialog.exec();
}

}  // namespace velmora::ui
