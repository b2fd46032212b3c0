/*
 * Checks ScrollState, the arithmetic behind a scrolling label, and CScrollLabel, the widget that
 * drives it with a timer. The state tests call SetText and SetWidths directly. The widget tests go
 * through setText and simulated double-clicks, then read the state back through scrollState().
 */
#include "ui/scroll_label.h"

#include "qt_application.h"

#include <QTest>
#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

TEST(ScrollState, FortySevenCharactersStandFortyEightScroll) {
    ScrollState state;
    state.SetLabelWidth(300);
    // Both text widths fit the 300-pixel label, so the change from standing to running between
    // these two calls follows the character count, not the width.
    state.SetText(47, 280);
    EXPECT_FALSE(state.Running());
    state.SetText(48, 290);
    EXPECT_TRUE(state.Running());
    EXPECT_EQ(state.Offset(), 0);
}

TEST(ScrollState, TicksAdvanceByThreeAndComeBackFromTheRight) {
    ScrollState state;
    // Text width 10 and label width 200, in the order the drag test's clamps confirm: the offset
    // wraps once it reaches 10 and re-enters at minus 200.
    state.SetWidths(10, 200);
    state.SetText(60, 10);
    state.Tick();
    EXPECT_EQ(state.Offset(), 3);
    state.Tick();
    state.Tick();
    EXPECT_EQ(state.Offset(), 9);
    state.Tick();  // 12 reaches the text width: re-enter at the right edge
    EXPECT_EQ(state.Offset(), -200);
    state.Tick();
    EXPECT_EQ(state.Offset(), -197);
    state.SetText(60, 10);  // a new text starts at the left again
    EXPECT_EQ(state.Offset(), 0);
}

TEST(ScrollState, DragFollowsThePointerWithinLimitsAndPausesScrolling) {
    ScrollState state;
    state.SetWidths(400, 100);
    state.SetText(60, 400);
    // Dragging adds the pointer's leftward travel to the offset, clamped between minus the label
    // width and the text width.
    state.BeginDrag(50);
    EXPECT_FALSE(state.Running());
    state.DragTo(20);  // pointer 30 left: text moves left
    EXPECT_EQ(state.Offset(), 30);
    state.DragTo(-1000);
    EXPECT_EQ(state.Offset(), 400);  // text width
    state.DragTo(5000);
    EXPECT_EQ(state.Offset(), -100);  // minus the label width
    state.EndDrag();
    EXPECT_TRUE(state.Running());

    state.DoubleClick(false);  // frozen: a drag does not restart it
    state.BeginDrag(0);
    state.EndDrag();
    EXPECT_FALSE(state.Running());
    state.DoubleClick(false);
    EXPECT_TRUE(state.Running());
}

TEST(ScrollState, TenCtrlDoubleClicksBringTheStepBackToOne) {
    ScrollState state;
    std::vector<int> steps;
    for (int i = 0; i < 10; ++i) {
        // From the default step of three, each Ctrl double-click raises it by two up to 21, and
        // the tenth wraps to one; none of them freezes the state.
        state.DoubleClick(true);
        steps.push_back(state.Step());
    }
    EXPECT_EQ(steps, (std::vector<int>{5, 7, 9, 11, 13, 15, 17, 19, 21, 1}));
    EXPECT_FALSE(state.Frozen());
}

TEST(ScrollLabel, TimerRunsOnlyForLongUnfrozenTexts) {
    test::Application();
    CScrollLabel label;
    label.resize(300, 20);
    label.show();
    label.setText(QString(47, 'x'));
    EXPECT_FALSE(label.timerActive());
    label.setText(QString(48, 'x'));
    EXPECT_TRUE(label.timerActive());

    QTest::mouseDClick(&label, Qt::LeftButton, {}, {10, 10});
    EXPECT_TRUE(label.scrollState().Frozen());
    EXPECT_FALSE(label.timerActive());
    QTest::mouseDClick(&label, Qt::LeftButton, Qt::ControlModifier, {10, 10});
    EXPECT_EQ(label.scrollState().Step(), 5);
    EXPECT_TRUE(label.scrollState().Frozen());
    QTest::mouseDClick(&label, Qt::LeftButton, {}, {10, 10});
    EXPECT_TRUE(label.timerActive());

    label.setText(QStringLiteral("Ready"));
    EXPECT_FALSE(label.timerActive());
    EXPECT_EQ(label.scrollState().Offset(), 0);
}

TEST(ScrollLabel, LongTextMovesEveryTick) {
    test::Application();
    CScrollLabel label;
    label.resize(200, 20);
    label.show();
    label.setText(QString(60, 'y'));
    // Two tick periods plus slack should give at least two steps of three pixels.
    QTest::qWait(ScrollState::kTickMs * 2 + 150);
    EXPECT_GE(label.scrollState().Offset(), 6);
}

}  // namespace
}  // namespace velmora::ui
