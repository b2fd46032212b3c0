/*
 * Tests the track list: first the MoveDestination rule on its own, then a five-row CTrackListView
 * fixture. The fixture tests move the highlighted row, toggle marks by clicking the check box, and
 * check the colours and empty-list notice as actually painted. The painting tests change the
 * shared Settings() and read pixels from a grab of the widget, so the fixture restores the
 * settings afterwards.
 */
#include "ui/track_list_view.h"

#include "app/settings.h"
#include "qt_application.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

TEST(TrackListMoves, DestinationOfEachMove) {
    struct Case {
        RowMove move;
        int row, count, to;
    };
    // A destination of -1 means the move cannot happen: the row is already at that end, or it lies
    // outside 0..count-1, as with -1 or row 5 of 5.
    const Case cases[] = {
        {RowMove::First, 3, 5, 0}, {RowMove::First, 0, 5, -1}, {RowMove::Up, 3, 5, 2},
        {RowMove::Up, 0, 5, -1},   {RowMove::Down, 3, 5, 4},   {RowMove::Down, 4, 5, -1},
        {RowMove::Last, 1, 5, 4},  {RowMove::Last, 4, 5, -1},  {RowMove::Up, 0, 1, -1},
        {RowMove::Down, -1, 5, -1}, {RowMove::First, 5, 5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.move) << " row " << c.row << " of " << c.count);
        EXPECT_EQ(MoveDestination(c.move, c.row, c.count), c.to);
    }
}

class TrackList : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings() hands out shared settings that the tests overwrite, so a copy is kept here
        // and written back in TearDown.
        saved_ = Settings();
        list_.resize(500, 300);
        // Row i carries item data i, so Rows() shows where each original row went after a move.
        for (int i = 0; i < 5; ++i)
            list_.AddTrack(i, {QString::asprintf("%02d", i + 1), QStringLiteral("Track %1").arg(i + 1),
                               QStringLiteral("03:2%1").arg(i), QStringLiteral("34.5%1").arg(i)});
    }
    void TearDown() override { Settings() = saved_; }
    // Rows as item data, with '*' for a mark and '>' for the highlight.
    QString Rows() const {
        QString rows;
        for (int row = 0; row < list_.RowCount(); ++row) {
            if (row == list_.Highlighted()) rows += '>';
            rows += QString::number(list_.ItemData(row));
            if (list_.Checked(row)) rows += '*';
            rows += ' ';
        }
        return rows.trimmed();
    }
    // Members are initialised in declaration order, so the application exists before list_, the
    // first widget, is constructed.
    QApplication& app_ = test::Application();  // before any widget
    AppSettings saved_;
    CTrackListView list_;
};

TEST_F(TrackList, MovesCarryMarkDataAndHighlight) {
    EXPECT_FALSE(list_.MoveHighlighted(RowMove::Up));  // nothing highlighted: caller tells the user
    list_.SetChecked(2, true);
    list_.SetHighlighted(2);
    EXPECT_EQ(Rows(), "0 1 >2* 3 4");
    ASSERT_TRUE(list_.MoveHighlighted(RowMove::Up));
    EXPECT_EQ(Rows(), "0 >2* 1 3 4");
    list_.MoveHighlighted(RowMove::Last);
    EXPECT_EQ(Rows(), "0 1 3 4 >2*");
    list_.MoveHighlighted(RowMove::Down);  // already last: unchanged
    EXPECT_EQ(Rows(), "0 1 3 4 >2*");
    list_.MoveHighlighted(RowMove::First);
    EXPECT_EQ(Rows(), ">2* 0 1 3 4");
    list_.MoveHighlighted(RowMove::Up);
    EXPECT_EQ(Rows(), ">2* 0 1 3 4");
    list_.MoveHighlighted(RowMove::Down);
    EXPECT_EQ(Rows(), "0 >2* 1 3 4");
    EXPECT_EQ(list_.Text(1, 1), QStringLiteral("Track 3"));
    // FindPosition looks rows up by item data: item 2 is now at row 1, which is also the first
    // marked row.
    EXPECT_EQ(list_.FindPosition(2), 1);
    EXPECT_EQ(list_.FirstMarked(), 1);
}

TEST_F(TrackList, ClickOnTheBoxTogglesTheMarkOnly) {
    list_.show();
    const QRect cell = list_.visualItemRect(list_.topLevelItem(1));
    const QPoint box = TrackListDelegate::CheckBoxRect(cell).center();
    QTest::mouseClick(list_.viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(Rows(), "0 1* 2 3 4");
    // A click on the title column highlights the row and leaves its mark as it was.
    QTest::mouseClick(list_.viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(60, 8));  // title: highlight
    EXPECT_EQ(Rows(), "0 >1* 2 3 4");
    QTest::mouseClick(list_.viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(Rows(), "0 >1 2 3 4");
    list_.SetChecked(4, true);
    // Row 4 was marked, so inversion clears it and marks the other four.
    list_.InvertChecks();
    EXPECT_EQ(Rows(), "0* >1* 2* 3* 4");
    EXPECT_EQ(list_.MarkedCount(), 4);
    list_.SetAllChecked(false);
    EXPECT_EQ(list_.FirstMarked(), 0);
}

// Pixels of `colour` in the list as drawn.
int CountColour(QWidget& widget, const QColor& colour) {
    // Counts exact colour matches only, so edge pixels blended with the background are not
    // counted.
    const QImage image = widget.grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += QColor(image.pixel(x, y)) == colour;
    return count;
}

TEST_F(TrackList, ShadowAndHighlightColoursFollowTheSettings) {
    AppSettings& settings = Settings();
    // Colours here hold red in the low byte: 0x0000FF paints as (255, 0, 0) and 0x00FFFF as (255,
    // 255, 0).
    settings.TextColor = 0x00FF00;
    settings.TextSelColor = 0x00FFFF;
    settings.BackgroundColor = 0;
    settings.TextShadowColor = 0x0000FF;  // red, a colour nothing else uses
    const QColor shadow(255, 0, 0), highlighted(255, 255, 0);
    list_.show();

    // Each grab paints the list afresh, so the switch takes effect without another call on the
    // widget.
    settings.BoolShadowColor = 0;
    EXPECT_EQ(CountColour(list_, shadow), 0);
    EXPECT_EQ(CountColour(list_, highlighted), 0);
    settings.BoolShadowColor = 1;
    EXPECT_GT(CountColour(list_, shadow), 50);
    list_.SetHighlighted(3);
    EXPECT_GT(CountColour(list_, highlighted), 10);
}

TEST_F(TrackList, EmptyListSaysNoDiscFound) {
    Settings().TextColor = 0x00FF00;
    list_.show();
    const QColor text(0, 255, 0);
    EXPECT_GT(CountColour(list_, text), 0);  // the rows
    list_.DeleteAllRows();
    // The viewport is grabbed, not the list, so the pixel coordinates are those of the client area
    // the notice is centred in.
    const QImage image = list_.viewport()->grab().toImage();
    // The notice starts at ((w - 120) / 2, (h - 20) / 2) of the list's client area.
    const QPoint corner((image.width() - 120) / 2, (image.height() - 20) / 2);
    const QRect notice(corner, QSize(image.width() - corner.x(), 20));
    int inside = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == text) (notice.contains(x, y) ? inside : outside)++;
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace velmora::ui
