// The skin's bitmaps: every one is compiled in, has the size the window lays it out with
// at 1x and twice that at 2x, and shows something different in each of its frames.
#include "resources/art/art.h"
#include "tests/ui/qt_application.h"

#include <gtest/gtest.h>

#include <QImage>
#include <iterator>
#include <vector>

namespace velmora::art {
namespace {

QString TwinPath(const QString& path) {
    QString twin = path;
    return twin.replace(QStringLiteral(".png"), QStringLiteral("@2x.png"));
}

// One bitmap: its path, its 1x size and how many frames of equal width it holds.
struct Bitmap {
    QString path;
    int width;
    int height;
    int frames;
};

std::vector<Bitmap> AllBitmaps() {
    std::vector<Bitmap> all = {
        {ArtPath(131), 420, 352, 1},
        {ArtPath(146), 24, 12, 2},
        {ArtPath(214), 36, 12, 3},
        {ArtPath(128), 256, 256, 1},
        {QStringLiteral(":/art/app_icon_16.png"), 16, 16, 1},
        {QStringLiteral(":/art/app_icon_32.png"), 32, 32, 1},
        {QStringLiteral(":/art/app_icon_48.png"), 48, 48, 1},
    };
    // The buttons' bitmap sizes by id, as the window's button table gives them.
    const struct {
        int id, width, height;
    } buttons[] = {
        {157, 120, 30}, {236, 120, 30}, {133, 120, 30}, {134, 120, 30}, {135, 120, 30},
        {209, 36, 11},  {136, 36, 11},  {138, 100, 17}, {143, 112, 17}, {144, 176, 17},
        {145, 120, 17}, {153, 60, 15},  {154, 60, 15},  {151, 56, 14},  {155, 60, 15},
        {156, 60, 15},  {206, 72, 134}, {230, 36, 11},  {231, 36, 11},  {232, 36, 11},
        {233, 36, 11},  {234, 36, 11},  {235, 36, 11},
    };
    EXPECT_EQ(std::size(buttons), std::size(kButtonBitmapIds));
    for (const auto& b : buttons) all.push_back({ArtPath(b.id), b.width, b.height, 4});
    for (const char* name : kMenuIconNames) all.push_back({IconPath(QLatin1String(name)), 16, 16, 1});
    return all;
}

bool HasVisiblePixel(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) return true;
    return false;
}

TEST(Art, EveryBitmapHasItsSizeAtOneAndTwiceAtTwoTimes) {
    test::Application();
    for (const Bitmap& b : AllBitmaps()) {
        SCOPED_TRACE(b.path.toStdString());
        ASSERT_FALSE(b.path.isEmpty());
        const QImage one(b.path);
        const QImage two(TwinPath(b.path));
        ASSERT_FALSE(one.isNull());
        ASSERT_FALSE(two.isNull());
        EXPECT_EQ(one.size(), QSize(b.width, b.height));
        EXPECT_EQ(two.size(), QSize(2 * b.width, 2 * b.height));
    }
}

TEST(Art, EveryFrameIsVisibleAndDiffersFromTheOthers) {
    test::Application();
    for (const Bitmap& b : AllBitmaps()) {
        for (const QString& path : {b.path, TwinPath(b.path)}) {
            SCOPED_TRACE(path.toStdString());
            const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(image.isNull());
            const int frameWidth = image.width() / b.frames;
            std::vector<QImage> frames;
            for (int i = 0; i < b.frames; ++i) {
                const QRect area(i * frameWidth, 0, frameWidth, image.height());
                EXPECT_TRUE(HasVisiblePixel(image, area)) << "frame " << i << " is fully transparent";
                frames.push_back(image.copy(area));
            }
            for (int i = 0; i < b.frames; ++i)
                for (int j = i + 1; j < b.frames; ++j)
                    EXPECT_NE(frames[i], frames[j]) << "frames " << i << " and " << j << " are the same";
        }
    }
}

TEST(Art, PathsByIdAndCommand) {
    test::Application();
    EXPECT_EQ(ArtPath(131), QStringLiteral(":/art/background.png"));
    EXPECT_EQ(ArtPath(157), QStringLiteral(":/art/button_157.png"));
    EXPECT_TRUE(ArtPath(0).isEmpty());
    EXPECT_TRUE(ArtPath(137).isEmpty());  // between button ids, not a bitmap
    EXPECT_TRUE(IconPath(QStringLiteral("no_such_icon")).isEmpty());
    EXPECT_TRUE(CommandIconPath(32777).isEmpty());  // a menu command without an icon
    // A menu command and the skin button of the same action share one icon.
    EXPECT_EQ(CommandIconPath(32790), QStringLiteral(":/art/icon_extract.png"));
    EXPECT_EQ(CommandIconPath(33011), CommandIconPath(32790));
    for (int command : {32790, 32788, 32791, 32848, 32814, 32778, 33007, 33008, 33009, 33010, 33006,
                        33015, 33016, 33017, 33018, 33014, 33019, 32789, 32807, 32801, 32834})
        EXPECT_FALSE(QImage(CommandIconPath(command)).isNull()) << command;
    const QIcon icon = AppIcon();
    EXPECT_EQ(icon.availableSizes().size(), 4);
    EXPECT_EQ(icon.pixmap(16).size(), QSize(16, 16));
}

}  // namespace
}  // namespace velmora::art
