#pragma once
// The main window's track list: one row per track with a check box and four columns
// (number, title, length, size), drawn entirely by the program in the colours of the
// settings. Each row keeps the track's position on the disc as its item data; the check
// mark marks it for extraction and playing; the highlighted row is the target of the
// track commands.
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <array>

namespace velmora::ui {

enum class RowMove { First, Up, Down, Last };

// Where the row at `row` of `count` rows goes, or -1 when the move leaves it in place
// (first row up or first, last row down or last, no such row).
int MoveDestination(RowMove move, int row, int count);

// Draws the cells: background, check box, texts with the shadow rule. The list's own
// drawing of a cell is replaced entirely.
class TrackListDelegate : public QStyledItemDelegate {
public:
    explicit TrackListDelegate(QObject* parent = nullptr);

    // The check box of a row in `cell` (column 0): at its left edge, 3 pixels down.
    static QRect CheckBoxRect(const QRect& cell);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    QPixmap boxes_;
};

class CTrackListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit CTrackListView(QWidget* parent = nullptr);

    // Appends a row with its four column texts, the track's position as item data and
    // the check mark cleared.
    void AddTrack(int position, const std::array<QString, 4>& columns);
    void DeleteAllRows();

    int RowCount() const { return topLevelItemCount(); }
    int ItemData(int row) const;
    QString Text(int row, int column) const;
    void SetText(int row, int column, const QString& text);
    // The row whose item data is `position`, or -1.
    int FindPosition(int position) const;

    bool Checked(int row) const;
    void SetChecked(int row, bool checked);
    void SetAllChecked(bool checked);
    void InvertChecks();
    int MarkedCount() const;
    // The first marked row, 0 when none is marked.
    int FirstMarked() const;

    // The highlighted row, or -1.
    int Highlighted() const;
    void SetHighlighted(int row);

    // Moves the highlighted row; its check mark, item data and highlight go with it.
    // False when no row is highlighted (the caller tells the user); true otherwise, also
    // when the row is already at that end.
    bool MoveHighlighted(RowMove move);

    std::array<int, 4> ColumnWidths() const;
    // Takes the colours of the settings over (background and header text) and repaints.
    void ApplyColors();

    // A text drawn below the empty list's notice (what to do about it); "" for none.
    void SetEmptyHint(const QString& hint);
    const QString& EmptyHint() const { return emptyHint_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString emptyHint_;
};

}  // namespace velmora::ui
