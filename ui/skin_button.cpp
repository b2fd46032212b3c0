/*
 * Lays out and drives the main window's bitmap buttons. kSkinButtons holds each button's command,
 * string numbers, art, design position, frame size and anchor, and SkinButtonPosition shifts
 * anchored buttons as the window grows. SkinButtonState decides which of the four frames shows and
 * whether the status-line text changes. CSkinButton forwards each Qt pointer and enable event into
 * it, then Apply posts that text and repaints. A click emits the record's command.
 */
#include "ui/skin_button.h"

#include "resources/string_table.h"
#include "ui/skin_art.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace velmora::ui {

// Frame sizes: the five large buttons 120 x 30, window and player buttons 36 x 11, menu
// buttons 100, 112, 176 and 120 x 17, move buttons 60 x 15, track info 56 x 14 and the
// home-page banner 72 x 134, each a quarter of the bitmap wide.
const std::array<SkinButtonRecord, 23> kSkinButtons{{
    {33011, 133, 134, 157, 242, 22, 30, 30, ButtonAnchor::Right},
    {33001, 147, 148, 236, 272, 22, 30, 30, ButtonAnchor::Right},
    {33002, 104, 105, 133, 302, 22, 30, 30, ButtonAnchor::Right},
    {33003, 106, 107, 134, 332, 22, 30, 30, ButtonAnchor::Right},
    {33004, 108, 109, 135, 362, 22, 30, 30, ButtonAnchor::Right},
    {33013, 57673, 57674, 209, 400, 0, 9, 11, ButtonAnchor::Right},
    {33005, 110, 111, 136, 410, 0, 9, 11, ButtonAnchor::Right},
    {34006, 113, 114, 138, 22, 15, 25, 17, ButtonAnchor::None},
    {34007, 115, 116, 143, 60, 15, 28, 17, ButtonAnchor::None},
    {34008, 117, 118, 144, 102, 15, 44, 17, ButtonAnchor::None},
    {34009, 119, 120, 145, 160, 15, 30, 17, ButtonAnchor::None},
    {33007, 125, 126, 153, 399, 110, 15, 15, ButtonAnchor::Right},
    {33008, 127, 128, 154, 399, 138, 15, 15, ButtonAnchor::Right},
    {33006, 122, 123, 151, 399, 166, 14, 14, ButtonAnchor::Right},
    {33009, 129, 130, 155, 399, 194, 15, 15, ButtonAnchor::Right},
    {33010, 131, 132, 156, 399, 222, 15, 15, ButtonAnchor::Right},
    {33012, 57671, 57672, 206, 4, 106, 18, 134, ButtonAnchor::None},
    {33014, 135, 136, 230, 308, 311, 9, 11, ButtonAnchor::BottomRight},
    {33015, 137, 138, 231, 323, 311, 9, 11, ButtonAnchor::BottomRight},
    {33016, 139, 140, 232, 338, 311, 9, 11, ButtonAnchor::BottomRight},
    {33017, 141, 142, 233, 353, 311, 9, 11, ButtonAnchor::BottomRight},
    {33018, 143, 144, 234, 368, 311, 9, 11, ButtonAnchor::BottomRight},
    {33019, 145, 146, 235, 383, 311, 9, 11, ButtonAnchor::BottomRight},
}};

// For a 500 x 400 client, the Right button at 399, 110 moves to 479, 110, and the BottomRight one
// at 308, 311 moves to 388, 359.
QPoint SkinButtonPosition(const SkinButtonRecord& record, QSize client) {
    QPoint at(record.x, record.y);
    if (record.anchor != ButtonAnchor::None) at.rx() += client.width() - kSkinWidth;
    if (record.anchor == ButtonAnchor::BottomRight) at.ry() += client.height() - kSkinHeight;
    return at;
}

// Disabled outranks pressed, and pressed outranks hover. The enum value is the frame's index in
// the bitmap.
ButtonFrame SkinButtonState::Frame() const {
    if (!enabled_) return ButtonFrame::Disabled;
    if (pressed_) return ButtonFrame::Pressed;
    if (hovered_) return ButtonFrame::Hover;
    return ButtonFrame::Normal;
}

// Only a change to hover or to normal posts. Pressing a hovered button keeps its status text, and
// releasing it posts 0 even with the pointer still on it.
std::optional<unsigned> SkinButtonState::Changed(ButtonFrame before) const {
    const ButtonFrame now = Frame();
    if (now == before) return std::nullopt;
    if (now == ButtonFrame::Hover) return status_;
    if (now == ButtonFrame::Normal) return 0u;
    return std::nullopt;
}

std::optional<unsigned> SkinButtonState::Enter() {
    const ButtonFrame before = Frame();
    hovered_ = true;
    return Changed(before);
}

std::optional<unsigned> SkinButtonState::Leave() {
    const ButtonFrame before = Frame();
    hovered_ = false;
    pressed_ = false;
    return Changed(before);
}

std::optional<unsigned> SkinButtonState::Press() {
    const ButtonFrame before = Frame();
    pressed_ = true;
    // Hovered stays set, so SetDown(false) during a drag falls back to the hover frame.
    hovered_ = true;
    return Changed(before);
}

std::optional<unsigned> SkinButtonState::Release() {
    const ButtonFrame before = Frame();
    pressed_ = false;
    hovered_ = false;
    return Changed(before);
}

std::optional<unsigned> SkinButtonState::SetEnabled(bool enabled) {
    const ButtonFrame before = Frame();
    enabled_ = enabled;
    // A disabled button forgets hover and press, so enabling it again shows the normal frame.
    if (!enabled) hovered_ = pressed_ = false;
    return Changed(before);
}

std::optional<unsigned> SkinButtonState::SetDown(bool down) {
    const ButtonFrame before = Frame();
    pressed_ = down;
    return Changed(before);
}

CSkinButton::CSkinButton(const SkinButtonRecord& record, platform::WindowHandle mainWindow, QWidget* parent)
    : QAbstractButton(parent),
      record_(record),
      mainWindow_(mainWindow),
      frames_(LoadSkinArt(QStringLiteral("button_%1").arg(record.bitmap))),
      state_(record.status) {
    // Move events then arrive without a held button, which lets mouseMoveEvent hover the button
    // again after a release.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // Frames follow SkinButtonState, not Qt's hover events.
    setAttribute(Qt::WA_Hover, false);
    setToolTip(QString::fromUtf8(res::LoadString(record.tooltip)));
    // The size is fixed to one frame, as sizeHint reports it.
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this] { emit commandIssued(record_.command); });
}

QSize CSkinButton::sizeHint() const {
    // deviceIndependentSize gives design pixels for both plain and double-size art. The record's
    // width and height serve only when the art is missing.
    if (frames_.isNull()) return {record_.width, record_.height};
    const QSize design = frames_.deviceIndependentSize().toSize();
    return {design.width() / 4, design.height()};
}

void CSkinButton::Apply(std::optional<unsigned> status) {
    if (status) platform::PostMessage(mainWindow_, kStatusHelpMessage, *status, 0);
    // Redraw at once so the frame follows the pointer without waiting for the next pass.
    repaint();
}

void CSkinButton::paintEvent(QPaintEvent*) {
    if (frames_.isNull()) return;
    QPainter painter(this);
    // The source rectangle is in the bitmap's own pixels, whatever its density.
    const int frameWidth = frames_.width() / 4;
    // A 480-pixel-wide bitmap gives 120-pixel frames, so the hover frame (2) is cut from x 240.
    const QRect source(static_cast<int>(state_.Frame()) * frameWidth, 0, frameWidth, frames_.height());
    painter.drawPixmap(rect(), frames_, source);
}

void CSkinButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // Testing Hovered avoids posting the status text again when mouseMoveEvent has already hovered
    // the button.
    if (isEnabled() && !state_.Hovered()) Apply(state_.Enter());
}

void CSkinButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    // Leaving also drops the pressed frame, and when the frame becomes normal the status goes back
    // to 0.
    Apply(state_.Leave());
}

void CSkinButton::mousePressEvent(QMouseEvent* event) {
    // The base handler runs first, so isDown() is already set for the moves that follow.
    QAbstractButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && isEnabled()) Apply(state_.Press());
}

void CSkinButton::mouseMoveEvent(QMouseEvent* event) {
    // The base handler runs first, so isDown() already reflects whether the held pointer is over
    // the button.
    QAbstractButton::mouseMoveEvent(event);
    if (!isEnabled()) return;
    const bool inside = rect().contains(event->position().toPoint());
    if (event->buttons() & Qt::LeftButton) {
        // Held down: the pressed frame shows only while the pointer is over the button,
        // as the push-button click itself needs the release over it.
        if (state_.Pressed() != (inside && isDown())) Apply(state_.SetDown(inside && isDown()));
        return;
    }
    // With no button held, the first move over a released button hovers it again.
    if (inside && !state_.Hovered()) Apply(state_.Enter());
}

void CSkinButton::mouseReleaseEvent(QMouseEvent* event) {
    // This is read before the base handler, which clears isDown(); Release then posts 0.
    const bool wasPressed = state_.Pressed() || isDown();
    if (event->button() == Qt::LeftButton && wasPressed) Apply(state_.Release());
    // The click (and the command) comes last: its handler may disable or hide the button.
    QAbstractButton::mouseReleaseEvent(event);
}

void CSkinButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // Enabling a disabled button goes to the normal frame and posts 0.
    if (event->type() == QEvent::EnabledChange) Apply(state_.SetEnabled(isEnabled()));
}

}  // namespace velmora::ui
