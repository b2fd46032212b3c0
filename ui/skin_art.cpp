/*
 * Loads skin bitmaps and paints the window background behind any child by cutting the design-size
 * bitmap into up to nine slices around one stretchable column and one stretchable row. LoadSkinArt
 * sets the density on double-size art, so LayoutBackground works in design pixels and
 * PaintSkinBackground scales its source rectangles back to bitmap pixels. The text helpers turn
 * settings colours into a one-pixel shadow under the skin font.
 */
#include "ui/skin_art.h"

#include "app/settings.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

namespace velmora::ui {

QPixmap LoadSkinArt(const QString& name) {
    // qGuiApp is null before the application object exists, so qApp is tested first. A double-size
    // file that fails to load falls back to the plain one.
    const QString base = QStringLiteral(":/art/") + name;
    // Pick the double-size drawing on high-density screens; it reports its density so
    // every caller keeps working in design pixels.
    if (qApp && qGuiApp->devicePixelRatio() > 1.0) {
        const QString dense = base + QStringLiteral("@2x.png");
        if (QFile::exists(dense)) {
            QPixmap pixmap(dense);
            if (!pixmap.isNull()) {
                pixmap.setDevicePixelRatio(2.0);
                return pixmap;
            }
        }
    }
    const QString plain = base + QStringLiteral(".png");
    // Missing art gives a null pixmap, which callers treat as nothing to draw.
    if (!QFile::exists(plain)) return {};
    return QPixmap(plain);
}

// For a 500 x 400 client, dw is 80 and dh is 48: column 242 fills x 242-321, columns 242-419 start
// at 322, and all nine slices appear. At exactly 420 x 352 the stretch pieces are empty and four
// slices remain.
BackgroundLayout LayoutBackground(QSize client) {
    const int dw = client.width() - kSkinWidth;
    const int dh = client.height() - kSkinHeight;
    // Column and row groups as (source start, source length, target start, target length).
    struct Span {
        int from, length, at, size;
    };
    // The max keeps the right part at its design place when the window is narrower than the
    // design, instead of moving it left.
    const std::array<Span, 3> columns{{{0, kStretchColumn, 0, kStretchColumn},
                                       {kStretchColumn, 1, kStretchColumn, dw},
                                       {kStretchColumn, kSkinWidth - kStretchColumn,
                                        kStretchColumn + std::max(dw, 0), kSkinWidth - kStretchColumn}}};
    const std::array<Span, 3> rows{{{0, kStretchRow, 0, kStretchRow},
                                    {kStretchRow, 1, kStretchRow, dh},
                                    {kStretchRow, kSkinHeight - kStretchRow,
                                     kStretchRow + std::max(dh, 0), kSkinHeight - kStretchRow}}};
    BackgroundLayout layout;
    for (const Span& row : rows) {
        if (row.size <= 0) continue;
        for (const Span& column : columns) {
            if (column.size <= 0) continue;
            layout.slices[layout.count++] = {QRect(column.from, row.from, column.length, row.length),
                                             QRect(column.at, row.at, column.size, row.size)};
        }
    }
    return layout;
}

void PaintSkinBackground(QPainter& painter, const QPixmap& art, QSize client, QPoint origin) {
    if (art.isNull()) return;
    const qreal density = art.devicePixelRatio();
    const BackgroundLayout layout = LayoutBackground(client);
    painter.save();
    // Shifting by the child's origin makes window coordinates land correctly in the child's own
    // painter.
    painter.translate(-origin);
    for (int i = 0; i < layout.count; ++i) {
        const BackgroundSlice& slice = layout.slices[i];
        // drawPixmap takes the source in the pixmap's device pixels, so design coordinates are
        // multiplied by its density.
        const QRectF source(slice.source.x() * density, slice.source.y() * density,
                            slice.source.width() * density, slice.source.height() * density);
        painter.drawPixmap(QRectF(slice.target), art, source);
    }
    painter.restore();
}

void PaintBackgroundBehind(QPainter& painter, const QWidget& child, const QPixmap& art) {
    const QWidget* window = child.window();
    // A top-level widget has no window behind it, so nothing is painted.
    if (window == &child) return;
    PaintSkinBackground(painter, art, window->size(), child.mapTo(window, QPoint(0, 0)));
}

QColor ColorFromRef(std::uint32_t ref) {
    // 0x00336699 gives red 0x99, green 0x66 and blue 0x33; the top byte is ignored.
    return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

QFont SkinTextFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    // A 12-pixel em gives both faces a line cell of about 14 pixels.
    font.setPixelSize(12);
    return font;
}

QColor ShadowFromSettings() {
    const AppSettings& settings = Settings();
    // An invalid QColor tells DrawShadowedText to skip the shadow.
    return settings.BoolShadowColor ? ColorFromRef(settings.TextShadowColor) : QColor();
}

void DrawShadowedText(QPainter& painter, const QRect& rect, int flags, const QString& text,
                      const TextColors& colors) {
    if (colors.shadow.isValid()) {
        painter.setPen(colors.shadow);
        painter.drawText(rect.translated(1, 1), flags, text);
    }
    painter.setPen(colors.text);
    painter.drawText(rect, flags, text);
}

}  // namespace velmora::ui
