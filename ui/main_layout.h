#pragma once
// The main window's geometry: where its children sit for a client size, and which sizes
// a resize may take.
#include <QRect>
#include <QSize>
#include <optional>

namespace velmora::ui {

inline constexpr int kMinWindowWidth = 420;
inline constexpr int kMinWindowHeight = 352;
inline constexpr int kMaxWindowWidth = 800;
inline constexpr int kMaxWindowHeight = 600;
// The square at the bottom-right corner that starts a resize drag.
inline constexpr int kSizeGrip = 14;

struct MainLayout {
    QRect list;
    QRect status;
    QRect time;
    QRect volume;
    QRect seek;
};
MainLayout LayoutChildren(QSize client);

// A size request: none when both sides are at or below the design size (the request is
// ignored), otherwise each side clamped to its range.
std::optional<QSize> ClampSizeRequest(QSize requested);

// Whether `point` (client coordinates) lies on the size grip of a `client`-sized window.
bool OnSizeGrip(QPoint point, QSize client);

}  // namespace velmora::ui
