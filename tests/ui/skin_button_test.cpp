/*
 * Tests skin buttons at three levels. The first is the bare frame state, whose calls return the
 * value to post to the main window or nothing when the frame is unchanged. The second is the
 * button layout, where anchors shift buttons by the window's extra size. The third is the
 * CSkinButton widget, which emits its command on click and posts status help to a recording
 * main-window target.
 */
#include "ui/skin_button.h"

#include "qt_application.h"
#include "skin_posts.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

using test::PostedMessage;

TEST(SkinButtonState, FramePriorityIsDisabledPressedHoverNormal) {
    // The state is built with 134, the value that Enter returns when the frame turns to hover.
    SkinButtonState state(134);
    EXPECT_EQ(state.Frame(), ButtonFrame::Normal);
    EXPECT_EQ(state.Enter(), 134u);
    EXPECT_EQ(state.Frame(), ButtonFrame::Hover);
    EXPECT_EQ(state.Press(), std::nullopt);  // pressed frame: nothing posted
    EXPECT_EQ(state.Frame(), ButtonFrame::Pressed);
    EXPECT_EQ(state.SetEnabled(false), std::nullopt);
    EXPECT_EQ(state.Frame(), ButtonFrame::Disabled);
    EXPECT_EQ(state.Enter(), std::nullopt);
    EXPECT_EQ(state.Frame(), ButtonFrame::Disabled);
    EXPECT_EQ(state.SetEnabled(true), 134u);  // enabled under the pointer: hovered at once
    EXPECT_EQ(state.Frame(), ButtonFrame::Hover);
}

// Release posts 0 and returns to Normal even while the pointer is still over the button, so only a
// fresh Enter hovers again.
TEST(SkinButtonState, ReleaseDrawsNormalAndPostsZeroEvenOverTheButton) {
    SkinButtonState state(134);
    state.Enter();
    state.Press();
    EXPECT_EQ(state.Release(), 0u);
    EXPECT_EQ(state.Frame(), ButtonFrame::Normal);
    EXPECT_EQ(state.Enter(), 134u);  // the next movement hovers again
    EXPECT_EQ(state.Leave(), 0u);
    EXPECT_EQ(state.Leave(), std::nullopt);  // no repeat for an unchanged frame
}

TEST(SkinButtonLayout, AnchorsFollowTheExtraSize) {
    // An unknown command falls back to the first record.
    const auto find = [](std::uint16_t command) {
        for (const auto& record : kSkinButtons)
            if (record.command == command) return record;
        return kSkinButtons[0];
    };
    // This is 80 pixels wider and 48 taller than the 420 by 352 design size.
    const QSize big(500, 400);
    EXPECT_EQ(SkinButtonPosition(find(34006), big), QPoint(22, 15));     // none
    EXPECT_EQ(SkinButtonPosition(find(33005), big), QPoint(490, 0));     // right
    EXPECT_EQ(SkinButtonPosition(find(33019), big), QPoint(463, 359));   // bottom-right
    // At the design size there is no extra size to follow.
    EXPECT_EQ(SkinButtonPosition(find(33011), {420, 352}), QPoint(242, 22));
}

class SkinButtonWidget : public ::testing::Test {
protected:
    void SetUp() override { test::Application(); }
    // The recorder stands in for the main window that receives the buttons' posted help.
    test::PostRecorder mainWindow;
};

TEST_F(SkinButtonWidget, ClickEmitsCommandAndHoverPostsStatusHelp) {
    CSkinButton button(kSkinButtons[0], mainWindow.handle());
    button.show();
    EXPECT_EQ(button.size(), QSize(30, 30));  // without art: the frame size of the record
    EXPECT_EQ(button.toolTip(), QStringLiteral("Extract"));
    QSignalSpy commands(&button, &CSkinButton::commandIssued);

    // The enter event is sent directly, so hovering needs no real pointer.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.frame(), ButtonFrame::Hover);
    // Take runs the event loop first, so the posted hover help has arrived before it is read.
    EXPECT_EQ(mainWindow.Take(), (std::vector<PostedMessage>{{0x0479, 134, 0}}));

    QTest::mousePress(&button, Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(button.frame(), ButtonFrame::Pressed);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(button.frame(), ButtonFrame::Normal);
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0][0].value<quint16>(), 33011);
    // Release posts 0 to the same message, clearing the help text.
    EXPECT_EQ(mainWindow.Take(), (std::vector<PostedMessage>{{0x0479, 0, 0}}));

    button.setEnabled(false);
    EXPECT_EQ(button.frame(), ButtonFrame::Disabled);
    // A disabled button ignores the click, so the command count stays at one.
    QTest::mouseClick(&button, Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(commands.size(), 1);
}

TEST_F(SkinButtonWidget, NoMainWindowSwallowsTheHelp) {
    // With handle 0 there is no main window, and the help posting has no target.
    CSkinButton button(kSkinButtons[6], 0);
    button.show();
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), button.mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.frame(), ButtonFrame::Hover);
    EXPECT_TRUE(mainWindow.Take().empty());
}

}  // namespace
}  // namespace velmora::ui
