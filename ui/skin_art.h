#pragma once
// The skin's shared pieces: loading its bitmaps, painting the window background with its
// one stretchable row and column, the text font of the skin and the one-pixel text
// shadow. Every skin control draws through these, so they all agree with the window.
#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>

class QFont;
class QPainter;
class QWidget;

namespace velmora::ui {

// The background bitmap's design size; larger windows stretch one column and one row.
inline constexpr int kSkinWidth = 420;
inline constexpr int kSkinHeight = 352;
inline constexpr int kStretchColumn = 242;
inline constexpr int kStretchRow = 100;

// The bitmap ":/art/<name>.png" (its "@2x" variant on high-density screens), or a null
// pixmap when the art is missing; callers then draw nothing in its place.
QPixmap LoadSkinArt(const QString& name);

// One piece of the background: `source` in bitmap pixels (design size), `target` in
// window pixels.
struct BackgroundSlice {
    QRect source;
    QRect target;
};
// The background of a window of `client` size as at most nine pieces: bitmap columns
// 0-241 at x 0, column 242 stretched over the extra width, columns 242-419 after it; rows
// likewise around row 100. Empty pieces are left out.
struct BackgroundLayout {
    std::array<BackgroundSlice, 9> slices{};
    int count = 0;
};
BackgroundLayout LayoutBackground(QSize client);

// Paints the window background as seen through a child at `origin` (its top-left corner
// in window coordinates) of a window of size `client`. Paints nothing when `art` is null.
void PaintSkinBackground(QPainter& painter, const QPixmap& art, QSize client, QPoint origin);

// Paints the piece of the window background that lies behind `child`.
void PaintBackgroundBehind(QPainter& painter, const QWidget& child, const QPixmap& art);

// A colour stored with red in the lowest byte, then green, then blue.
QColor ColorFromRef(std::uint32_t ref);

// The skin's text font: "Verdana" with a cell 14 pixels high, DejaVu Sans where Verdana
// is not installed.
QFont SkinTextFont();

// The text colours in use: `shadow` is invalid when the shadow is switched off.
struct TextColors {
    QColor text;
    QColor shadow;
};
// The shadow colour from the settings when their shadow switch is on, else invalid.
QColor ShadowFromSettings();

// Draws `text` in `rect` with Qt alignment `flags`: first one pixel right and down in
// the shadow colour (when valid), then in the text colour at its place.
void DrawShadowedText(QPainter& painter, const QRect& rect, int flags, const QString& text,
                      const TextColors& colors);

}  // namespace velmora::ui
