/*
 * Computes the main window's child rectangles and its resize limits from the client size alone.
 */
#include "ui/main_layout.h"

#include <algorithm>

namespace velmora::ui {

MainLayout LayoutChildren(QSize client) {
    const int w = client.width();
    const int h = client.height();
    MainLayout l;
    // The margins are fixed. At the 420x352 minimum, the list is 365x234 at (27,62) and the seek
    // bar is 100 wide.
    l.list = QRect(27, 62, w - 55, h - 118);
    l.status = QRect(27, h - 22, w - 120, 20);
    l.time = QRect(w - 65, h - 22, 52, 20);
    l.volume = QRect(47, h - 42, 115, 16);
    l.seek = QRect(196, h - 42, w - 320, 16);
    return l;
}

std::optional<QSize> ClampSizeRequest(QSize requested) {
    // Example: a request of 400x300 returns nothing, while 400x700 becomes 420x600.
    if (requested.width() <= kMinWindowWidth && requested.height() <= kMinWindowHeight) return std::nullopt;
    return QSize(std::clamp(requested.width(), kMinWindowWidth, kMaxWindowWidth),
                 std::clamp(requested.height(), kMinWindowHeight, kMaxWindowHeight));
}

bool OnSizeGrip(QPoint point, QSize client) {
    return point.x() >= client.width() - kSizeGrip && point.y() >= client.height() - kSizeGrip &&
           point.x() < client.width() && point.y() < client.height();
}

}  // namespace velmora::ui
