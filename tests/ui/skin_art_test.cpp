#include "ui/skin_art.h"

#include "qt_application.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

TEST(SkinBackground, DesignSizeIsCopiedInFourPieces) {
    const BackgroundLayout layout = LayoutBackground({420, 352});
    ASSERT_EQ(layout.count, 4);  // no stretched row or column
    for (int i = 0; i < layout.count; ++i) EXPECT_EQ(layout.slices[i].source, layout.slices[i].target);
}

TEST(SkinBackground, ExtraSizeStretchesColumn242AndRow100) {
    const BackgroundLayout layout = LayoutBackground({500, 400});
    ASSERT_EQ(layout.count, 9);
    // Middle column of the top band: bitmap column 242 over the 80 extra pixels.
    EXPECT_EQ(layout.slices[1].source, QRect(242, 0, 1, 100));
    EXPECT_EQ(layout.slices[1].target, QRect(242, 0, 80, 100));
    // Right part of the bottom band, shifted by both extras.
    EXPECT_EQ(layout.slices[8].source, QRect(242, 100, 178, 252));
    EXPECT_EQ(layout.slices[8].target, QRect(322, 148, 178, 252));
    // Stretched row under the left part.
    EXPECT_EQ(layout.slices[3].source, QRect(0, 100, 242, 1));
    EXPECT_EQ(layout.slices[3].target, QRect(0, 100, 242, 48));
}

TEST(SkinBackground, ChildSeesItsPieceOfTheWindow) {
    test::Application();
    // A bitmap whose column 242 is red and the rest blue: a child right of the stretch
    // seen through a wider window shows the stretched red column, then blue again.
    QPixmap art(420, 352);
    art.fill(Qt::blue);
    {
        QPainter p(&art);
        p.fillRect(242, 0, 1, 352, Qt::red);
    }
    QImage child(40, 10, QImage::Format_RGB32);
    child.fill(Qt::black);
    {
        QPainter p(&child);
        PaintSkinBackground(p, art, {460, 352}, {230, 50});
    }
    EXPECT_EQ(QColor(child.pixel(5, 5)), QColor(Qt::blue));   // column 235
    EXPECT_EQ(QColor(child.pixel(20, 5)), QColor(Qt::red));   // window x 250, stretched
    EXPECT_EQ(QColor(child.pixel(39, 5)), QColor(Qt::red));   // window x 269, stretched
}

TEST(SkinArt, MissingBitmapIsNullAndPaintsNothing) {
    test::Application();
    const QPixmap missing = LoadSkinArt(QStringLiteral("no_such_bitmap"));
    EXPECT_TRUE(missing.isNull());
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    PaintSkinBackground(p, missing, {420, 352}, {0, 0});
    p.end();
    EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(Qt::black));
}

TEST(SkinArt, ColoursKeepRedInTheLowestByte) {
    EXPECT_EQ(ColorFromRef(65280), QColor(0, 255, 0));
    EXPECT_EQ(ColorFromRef(65535), QColor(255, 255, 0));
    EXPECT_EQ(ColorFromRef(11847880), QColor(0xC8, 0xC8, 0xB4));
}

}  // namespace
}  // namespace velmora::ui
