/*
 * Draws and manages the main window's track list. The delegate paints each cell itself: a
 * background fill, a check box cut from a two-frame skin bitmap in column 0, and elided, shadowed
 * text. It also toggles that box on a left press inside it. CTrackListView builds a four-column,
 * single-selection, non-editable tree of top-level rows. Each row keeps its disc position under
 * Qt::UserRole of column 0 and its mark as column 0's check state. Row accessors go through
 * topLevelItem, so a row out of range reads as -1, empty text or unchecked, and setters on it do
 * nothing.
 */
#include "ui/track_list_view.h"

#include "app/settings.h"
#include "resources/string_table.h"
#include "ui/dialog_parts.h"
#include "ui/skin_art.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace velmora::ui {
namespace {

constexpr int kBoxSize = 12;
constexpr int kBoxTop = 3;
constexpr int kNumberLeft = 15;
constexpr int kNumberTop = 1;
constexpr int kMinimumRowHeight = 16;
// The empty list's notice sits at ((width - 120) / 2, (height - 20) / 2).
constexpr int kNoticeWidth = 120;
constexpr int kNoticeHeight = 20;

// Listed in column order (number, title, length, size); the constructor turns each id into header
// text.
constexpr std::array<unsigned, 4> kHeaderStrings{res::kColumnNumber, res::kColumnTitle, res::kColumnLength,
                                                res::kColumnSize};

using parts::StringText;

}  // namespace

// Computes the target index before the row is taken out. For example, Up from row 3 of 5 gives 2,
// and Last from row 4 of 5 gives -1 because it is already last.
int MoveDestination(RowMove move, int row, int count) {
    if (row < 0 || row >= count) return -1;
    const int last = count - 1;
    switch (move) {
    case RowMove::First: return row > 0 ? 0 : -1;
    case RowMove::Up: return row > 0 ? row - 1 : -1;
    case RowMove::Down: return row < last ? row + 1 : -1;
    case RowMove::Last: return row < last ? last : -1;
    }
    // Reached only with a value outside the four enumerators.
    return -1;
}

TrackListDelegate::TrackListDelegate(QObject* parent)
    : QStyledItemDelegate(parent), boxes_(LoadSkinArt(QStringLiteral("checkboxes"))) {}

QRect TrackListDelegate::CheckBoxRect(const QRect& cell) {
    return {cell.left(), cell.top() + kBoxTop, kBoxSize, kBoxSize};
}

void TrackListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const AppSettings& settings = Settings();
    const QRect cell = option.rect;
    painter->save();
    painter->setClipRect(cell);
    painter->fillRect(cell, ColorFromRef(settings.BackgroundColor));
    const bool highlighted = option.state & QStyle::State_Selected;
    const TextColors colors{ColorFromRef(highlighted ? settings.TextSelColor : settings.TextColor),
                            ShadowFromSettings()};
    QRect textRect = cell;
    int align = Qt::AlignHCenter;
    if (index.column() == 0) {
        if (!boxes_.isNull()) {
            // Ticked box first in the bitmap, then the empty one; the source is in the
            // bitmap's own pixels.
            const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            // Each frame is half the bitmap's width. A 24-pixel-wide bitmap gives 12-pixel frames,
            // with the ticked source at x 0 and the empty one at x 12; the source rect is scaled
            // into the 12 x 12 box.
            const int frame = boxes_.width() / 2;
            painter->drawPixmap(CheckBoxRect(cell), boxes_, QRect(ticked ? 0 : frame, 0, frame, boxes_.height()));
        }
        // Starts the number 15 pixels in, clear of the 12-pixel box. Adding 1 to both top and
        // bottom moves the rect down a pixel without changing its height.
        textRect = cell.adjusted(kNumberLeft, kNumberTop, 0, kNumberTop);
        align = Qt::AlignLeft;
    }
    painter->setFont(option.font);
    // Elides against the narrowed rect, so column 0 loses its 15 pixels before the text is cut.
    const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                       textRect.width());
    DrawShadowedText(*painter, textRect, align | Qt::AlignVCenter | Qt::TextSingleLine, text, colors);
    painter->restore();
}

QSize TrackListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    const int extra = index.column() == 0 ? kNumberLeft : 0;
    // Column 0 reserves room for the box, and two pixels are added as margin. The height is at
    // least 16: a 13-pixel font gives 16, an 18-pixel font gives 20.
    return {option.fontMetrics.horizontalAdvance(text) + extra + 2,
            std::max(kMinimumRowHeight, option.fontMetrics.height() + 2)};
}

bool TrackListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    // Only column 0 has a box, so clicks elsewhere keep the default handling.
    if (index.column() != 0) return false;
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !CheckBoxRect(option.rect).contains(mouse->position().toPoint()))
        return false;
    // The box toggles on the press (each press of a double click too); its release is
    // swallowed so it neither highlights the row nor opens anything.
    if (type == QEvent::MouseButtonRelease) return true;
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // Going through the model updates the item's check state, which Checked reads back.
    model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    return true;
}

// Uniform row heights let the view size every row from one, which holds because each row has the
// same font and minimum height.
CTrackListView::CTrackListView(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(4);
    setRootIsDecorated(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Parented to the view, so the delegate is deleted with it.
    setItemDelegate(new TrackListDelegate(this));
    setFont(SkinTextFont());

    QStringList headers;
    for (unsigned id : kHeaderStrings) headers << StringText(id);
    setHeaderLabels(headers);
    QHeaderView* head = header();
    head->setDefaultAlignment(Qt::AlignCenter);
    head->setSectionsClickable(false);
    head->setSectionsMovable(false);
    head->setStretchLastSection(false);
    const AppSettings& settings = Settings();
    // Widths come from the settings' four-entry ColumnWidth; ColumnWidths reads the current four
    // back in the same order.
    for (int column = 0; column < 4; ++column) setColumnWidth(column, settings.ColumnWidth[column]);
    ApplyColors();
}

void CTrackListView::ApplyColors() {
    const AppSettings& settings = Settings();
    // The list sits inside the skin's own frame; the header and the scroll bars take the
    // skin's graphite and the list's text colour instead of the desktop's light style.
    setFrameShape(QFrame::NoFrame);
    const QString text = ColorFromRef(settings.TextColor).name();
    setStyleSheet(QStringLiteral(
        "QHeaderView { background: #181c1b; border: none; }"
        "QHeaderView::section { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2a302e, "
        "stop:1 #181c1b); color: %1; border: none; border-right: 1px solid #0c0e0d; "
        "border-bottom: 1px solid #3a423f; padding: 1px 2px; }"
        "QScrollBar { background: #101312; border: none; }"
        "QScrollBar:vertical { width: 10px; } QScrollBar:horizontal { height: 10px; }"
        "QScrollBar::handle { background: #3a423f; border-radius: 3px; min-height: 16px; min-width: 16px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
                      .arg(text));
    // After the style sheet, which repolishes the viewport and would put back the palette
    // it found there.
    QPalette colors = viewport()->palette();
    // Base is the role the viewport's background is drawn in, so empty space below the rows
    // matches the cells.
    colors.setColor(QPalette::Base, ColorFromRef(settings.BackgroundColor));
    viewport()->setPalette(colors);
    viewport()->update();
}

void CTrackListView::AddTrack(int position, const std::array<QString, 4>& columns) {
    auto* item = new QTreeWidgetItem;
    for (int column = 0; column < 4; ++column) {
        item->setText(column, columns[column]);
        item->setTextAlignment(column, Qt::AlignCenter);
    }
    // ItemData and FindPosition read the position from here.
    item->setData(0, Qt::UserRole, position);
    // Setting a state here gives every row a check state role from the start, which the delegate
    // and Checked rely on.
    item->setCheckState(0, Qt::Unchecked);
    // ItemIsEditable is left out, so the texts can change only through SetText.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    addTopLevelItem(item);
}

void CTrackListView::DeleteAllRows() { clear(); }

int CTrackListView::ItemData(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

QString CTrackListView::Text(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

void CTrackListView::SetText(int row, int column, const QString& text) {
    if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(column, text);
}

// Linear scan that returns the first match when two rows hold the same position.
int CTrackListView::FindPosition(int position) const {
    for (int row = 0; row < RowCount(); ++row)
        if (ItemData(row) == position) return row;
    return -1;
}

bool CTrackListView::Checked(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item && item->checkState(0) == Qt::Checked;
}

void CTrackListView::SetChecked(int row, bool checked) {
    if (QTreeWidgetItem* item = topLevelItem(row)) item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void CTrackListView::SetAllChecked(bool checked) {
    for (int row = 0; row < RowCount(); ++row) SetChecked(row, checked);
}

void CTrackListView::InvertChecks() {
    for (int row = 0; row < RowCount(); ++row) SetChecked(row, !Checked(row));
}

int CTrackListView::MarkedCount() const {
    int count = 0;
    // Each checked row adds 1 through the bool-to-int conversion.
    for (int row = 0; row < RowCount(); ++row) count += Checked(row);
    return count;
}

int CTrackListView::FirstMarked() const {
    for (int row = 0; row < RowCount(); ++row)
        if (Checked(row)) return row;
    // Row 0 is also a valid answer, so MarkedCount tells "none marked" apart from "row 0 marked".
    return 0;
}

int CTrackListView::Highlighted() const {
    const QList<QTreeWidgetItem*> chosen = selectedItems();
    // Single selection leaves at most one item, and it is always a top-level row.
    return chosen.isEmpty() ? -1 : indexOfTopLevelItem(chosen.first());
}

void CTrackListView::SetHighlighted(int row) {
    QTreeWidgetItem* item = topLevelItem(row);
    // Any row out of range, -1 included, clears the highlight instead.
    if (!item) {
        clearSelection();
        return;
    }
    // Makes the row the current item for keyboard navigation, and then makes sure it is selected
    // as well.
    setCurrentItem(item);
    item->setSelected(true);
}

bool CTrackListView::MoveHighlighted(RowMove move) {
    const int row = Highlighted();
    if (row < 0) return false;
    const int to = MoveDestination(move, row, RowCount());
    // The row is already at that end: nothing changes, but a row was highlighted.
    if (to < 0) return true;
    // The row's own item moves, so its texts, item data and check mark go with it.
    QTreeWidgetItem* item = takeTopLevelItem(row);
    // The index is taken after removal. Moving A down in A B C takes it (leaving B C) and inserts
    // it at 1, giving B A C.
    insertTopLevelItem(to, item);
    SetHighlighted(to);
    // Keeps the moved row in view, for example after Last on a long list.
    scrollToItem(item);
    return true;
}

std::array<int, 4> CTrackListView::ColumnWidths() const {
    return {columnWidth(0), columnWidth(1), columnWidth(2), columnWidth(3)};
}

void CTrackListView::paintEvent(QPaintEvent* event) {
    const AppSettings& settings = Settings();
    {
        // The painter is scoped so it ends before the tree's own paintEvent opens a painter on the
        // same viewport.
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), ColorFromRef(settings.BackgroundColor));
    }
    // With rows present, the tree draws its rows over the fill just made.
    if (RowCount() > 0) return QTreeWidget::paintEvent(event);
    QPainter painter(viewport());
    painter.setFont(font());
    // The rect is centred on a 120 x 20 box. In a 400 x 300 viewport it starts at (140, 140) and
    // is one text line high.
    const QRect notice((viewport()->width() - kNoticeWidth) / 2, (viewport()->height() - kNoticeHeight) / 2,
                       viewport()->width(), painter.fontMetrics().height());
    const TextColors colors{ColorFromRef(settings.TextColor), ShadowFromSettings()};
    DrawShadowedText(painter, notice, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, StringText(res::kNoAudioCdFound),
                     colors);
    if (emptyHint_.isEmpty()) return;
    constexpr int kHintMargin = 24;
    // Starts one empty line below the notice and keeps 24 pixels clear on each side; word wrap
    // lets a long hint take several lines.
    const QRect hint(kHintMargin, notice.bottom() + painter.fontMetrics().height(), viewport()->width() - 2 * kHintMargin,
                     viewport()->height());
    DrawShadowedText(painter, hint, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, emptyHint_, colors);
}

void CTrackListView::SetEmptyHint(const QString& hint) {
    // An unchanged hint skips the repaint.
    if (hint == emptyHint_) return;
    emptyHint_ = hint;
    viewport()->update();
}

void CTrackListView::keyPressEvent(QKeyEvent* event) {
    // Space ticks or clears the highlighted row's box, as the mouse does on the box.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        const int row = Highlighted();
        if (row >= 0) SetChecked(row, !Checked(row));
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

}  // namespace velmora::ui
