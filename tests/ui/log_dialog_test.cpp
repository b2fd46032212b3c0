/*
 * Tests the log window and the etched banner label. The LogDialog tests fill the shared log store,
 * open a dialog and compare its rows, Clear and sideways scrolling with the store, clearing the
 * store at the start and end because it is shared by every test. The EtchedLabel test paints the
 * banner on a parent with distinct window, light and dark colours, then finds each colour's pixels
 * to check the shadow offset, alignment, centring and transparent background.
 */
#include "ui/log_dialog.h"

#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "pipeline/log_store.h"
#include "tests/ui/qt_application.h"
#include "ui/etched_label.h"

namespace velmora::ui {
namespace {

// The list's rows as text, top to bottom.
std::vector<std::string> Rows(const LogDialog& dialog) {
    std::vector<std::string> rows;
    for (int i = 0; i < dialog.list()->count(); ++i) rows.push_back(dialog.list()->item(i)->text().toStdString());
    return rows;
}

TEST(LogDialog, ListsTheStoreAndClearEmptiesBoth) {
    test::Application();
    Log().Clear();
    Log().Append("2024-01-02 03:04:05 (x) Extracting One ...");
    Log().Append("(2024-01-02 03:04:06) Error: Disk full!\n");
    {
        LogDialog dialog;
        EXPECT_EQ(dialog.windowTitle(), "Velmora Log");
        // The second entry keeps its trailing line feed.
        EXPECT_EQ(Rows(dialog), Log().Lines()) << "lines as stored, the line feed included";
        dialog.clearButton()->click();
        EXPECT_EQ(dialog.list()->count(), 0);
        EXPECT_TRUE(Log().Lines().empty());
    }
    Log().Append("later");
    LogDialog reopened;
    // A dialog opened after the clear shows only what was appended since.
    EXPECT_EQ(Rows(reopened), std::vector<std::string>{"later"});
    Log().Clear();
}

TEST(LogDialog, ScrollsSidewaysOverEightHundredPixels) {
    test::Application();
    Log().Clear();
    Log().Append("short");
    Log().Append(std::string(400, 'W'));  // far wider than the extent
    LogDialog dialog;
    dialog.resize(420, 300);
    dialog.show();
    QCoreApplication::processEvents();
    const QScrollBar* bar = dialog.list()->horizontalScrollBar();
    // The scroll range plus the visible width gives the sideways extent, which must come to 800
    // even though the 400-character row is wider.
    EXPECT_EQ(bar->maximum() + dialog.list()->viewport()->width(), 800);
    Log().Clear();
}

// Bounding box of the pixels of one colour.
QRect PixelsOf(const QImage& image, QColor colour) {
    // Each matching pixel grows the box; with no match the QRect stays empty, which the test
    // checks before comparing edges.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour) box |= QRect(x, y, 1, 1);
    return box;
}

TEST(EtchedLabel, DrawsLightCopyOnePixelDownRightThenDarkOnTheParentsBackground) {
    test::Application();
    QWidget parent;
    parent.resize(200, 40);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::green);
    palette.setColor(QPalette::Light, Qt::red);
    palette.setColor(QPalette::Dark, Qt::blue);
    parent.setPalette(palette);
    parent.setAutoFillBackground(true);
    auto* label = EtchedLabel::Banner(&parent);
    QFont font = EtchedLabel::BannerFont();
    font.setStyleStrategy(QFont::NoAntialias);  // plain pixels for the comparison
    label->setFont(font);
    label->setGeometry(0, 0, 200, 40);
    EXPECT_EQ(label->text(), "Velmora");
    EXPECT_TRUE(label->font().bold());
    EXPECT_TRUE(label->font().italic());
    EXPECT_EQ(label->font().pixelSize(), 18);

    const QImage image = parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect light = PixelsOf(image, Qt::red);
    const QRect dark = PixelsOf(image, Qt::blue);
    ASSERT_FALSE(dark.isEmpty());
    ASSERT_FALSE(light.isEmpty());
    // The light copy lies one pixel right of and below the dark one, so its right and bottom edges
    // are one past.
    EXPECT_EQ(light.right(), dark.right() + 1);
    EXPECT_EQ(light.bottom(), dark.bottom() + 1);
    EXPECT_LE(dark.left(), 4) << "left-aligned";
    // Vertically centred: the ink sits about as far from the top as from the bottom.
    EXPECT_LE(std::abs(dark.top() - (39 - light.bottom())), 8);
    // The corner pixel away from the text still shows the parent's green.
    EXPECT_EQ(image.pixelColor(199, 0), QColor(Qt::green)) << "transparent around the text";

    label->setText("Other");
    EXPECT_EQ(label->text(), "Other");
}

}  // namespace
}  // namespace velmora::ui
