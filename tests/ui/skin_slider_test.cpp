#include "ui/skin_slider.h"

#include "qt_application.h"
#include "skin_posts.h"

#include <QTest>
#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

using test::PostedMessage;

TEST(SliderScale, ValueAndPositionArithmetic) {
    struct Case {
        int minimum, maximum, width, x, value, positionOfValue;
    };
    // value = (max - min) * x / (width - 12); position = (value - min) * (width - 12) / (max - min)
    const Case cases[] = {
        {0, 100, 112, 0, 0, 0},
        {0, 100, 112, 100, 100, 100},
        {0, 100, 112, 37, 37, 37},
        {0, 65535, 115, 103, 65535, 103},  // volume to the right end: the maximum
        {0, 300, 112, 50, 150, 50},
        {10, 110, 112, 50, 50, 40},       // the minimum is not added to the value
        {5, 5, 112, 50, 0, 0},            // empty range
        {0, 0, 115, 80, 0, 0},            // no mixer: 0 ... 0
        {0, 100, 12, 0, 0, 0},            // no room for the thumb to travel
        {0, 100, 8, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " w" << c.width << " x" << c.x);
        const SliderScale scale{c.minimum, c.maximum, c.width};
        EXPECT_EQ(scale.ValueAt(c.x), c.value);
        EXPECT_EQ(scale.PositionOf(c.value), c.positionOfValue);
    }
    EXPECT_EQ((SliderScale{0, 100, 112}.PositionOf(250)), 100);  // out of range stays on the track
}

TEST(SliderState, ClickAwayFromTheThumbJumpsAndPostsOneRelease) {
    SliderState state;
    state.scale = {0, 100, 112};
    const auto jump = state.Press(60);  // centre to the pointer: 54
    EXPECT_TRUE(jump.post);
    EXPECT_EQ(jump.value, 54);
    EXPECT_EQ(jump.dragging, 0);
    EXPECT_EQ(state.Position(), 54);
    EXPECT_FALSE(state.Dragging());
    EXPECT_FALSE(state.Release().post);

    state.SetPosition(100);
    const auto left = state.Press(-300);  // clamped to the left end
    EXPECT_TRUE(left.post);
    EXPECT_EQ(left.value, 0);
    EXPECT_EQ(state.Position(), 0);
    state.SetPosition(100);
    state.Press(111);  // on the thumb at 100..111: a drag, no jump
    EXPECT_TRUE(state.Dragging());
}

TEST(SliderState, DragPostsEachMoveAndReleaseOnlyWhenMoved) {
    SliderState state;
    state.scale = {0, 200, 112};
    state.SetPosition(100);  // thumb at 50
    EXPECT_FALSE(state.Press(53).post);
    const auto move = state.Move(63);
    EXPECT_TRUE(move.post);
    EXPECT_EQ(move.value, 120);
    EXPECT_EQ(move.dragging, 1);
    EXPECT_FALSE(state.Move(63).post);  // no movement, no notice
    EXPECT_EQ(state.Move(1000).value, 200);
    const auto release = state.Release();
    EXPECT_TRUE(release.post);
    EXPECT_EQ(release.value, 200);
    EXPECT_EQ(release.dragging, 0);

    state.Press(state.Position() + 2);  // grab without moving
    EXPECT_FALSE(state.Release().post);
}

TEST(SkinSlider, PostsItsMessageToTheParentHandle) {
    test::Application();
    test::PostRecorder parent;
    CSkinSlider slider(kSeekSliderMessage, parent.handle());
    slider.resize(112, 16);
    slider.setRange(0, 100);
    slider.setPosition(0);
    slider.show();

    QTest::mouseClick(&slider, Qt::LeftButton, {}, {56, 8});
    EXPECT_EQ(parent.Take(), (std::vector<PostedMessage>{{0x0465, 50, 0}}));
    EXPECT_EQ(slider.thumbPosition(), 50);

    QTest::mousePress(&slider, Qt::LeftButton, {}, {52, 8});
    EXPECT_TRUE(slider.dragging());
    QTest::mouseMove(&slider, {72, 8});
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, {72, 8});
    EXPECT_FALSE(slider.dragging());
    EXPECT_EQ(parent.Take(), (std::vector<PostedMessage>{{0x0465, 70, 1}, {0x0465, 70, 0}}));
}

}  // namespace
}  // namespace velmora::ui
