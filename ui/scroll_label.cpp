/*
 * Scrolls one line of skin text: ScrollState keeps the pixel arithmetic, and CScrollLabel feeds it
 * Qt events and lets FollowState start or stop the timer from Running(). Every event that can
 * change the long, frozen or dragging flag ends with FollowState, and ticks and drags repaint the
 * text at x = -offset.
 */
#include "ui/scroll_label.h"

#include "app/settings.h"
#include "ui/skin_art.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace velmora::ui {

// Whether the text scrolls depends on its character count, not on its pixel width against the
// label.
void ScrollState::SetText(int length, int textWidth) {
    offset_ = 0;
    textWidth_ = textWidth;
    long_ = length >= kScrollFromLength;
}

void ScrollState::SetWidths(int textWidth, int labelWidth) {
    textWidth_ = textWidth;
    labelWidth_ = labelWidth;
}

void ScrollState::Tick() {
    offset_ += step_;
    // With text width 500, label width 200 and step 3, the offset runs 0, 3, ... 498, 501 and then
    // -200, which puts the text's start at the label's right edge.
    if (offset_ >= textWidth_) offset_ = -labelWidth_;
}

void ScrollState::BeginDrag(int x) {
    dragging_ = true;
    dragX_ = x;
}

// Offsets stay between -labelWidth and textWidth, and the max keeps the upper bound at least the
// lower one, as std::clamp requires. Dragging from x 100 to x 130 lowers the offset by 30.
void ScrollState::DragTo(int x) {
    if (!dragging_) return;
    // The text follows the pointer: moving right shows more of its start.
    offset_ = std::clamp(offset_ - (x - dragX_), -labelWidth_, std::max(textWidth_, -labelWidth_));
    dragX_ = x;
}

void ScrollState::EndDrag() { dragging_ = false; }

void ScrollState::DoubleClick(bool ctrl) {
    if (!ctrl) {
        frozen_ = !frozen_;
        return;
    }
    // From the first step of 3, Ctrl double clicks give 5, 7, ... 19, 21, then 1, 3 again.
    step_ = step_ > kMaxStep ? 1 : step_ + 2;
}

CScrollLabel::CScrollLabel(QWidget* parent)
    : QWidget(parent), background_(LoadSkinArt(QStringLiteral("background"))) {
    setFont(SkinTextFont());
    setAttribute(Qt::WA_OpaquePaintEvent, !background_.isNull());
    timer_.setInterval(ScrollState::kTickMs);
    connect(&timer_, &QTimer::timeout, this, &CScrollLabel::OnTick);
}

void CScrollLabel::setText(const QString& text) {
    text_ = text;
    textWidth_ = QFontMetrics(font()).horizontalAdvance(text_);
    state_.SetWidths(textWidth_, width());
    state_.SetText(static_cast<int>(text_.size()), textWidth_);
    FollowState();
    update();
}

// The timer is started only when it is idle, so events do not restart a running interval.
void CScrollLabel::FollowState() {
    if (state_.Running() && !timer_.isActive()) timer_.start();
    if (!state_.Running()) timer_.stop();
}

void CScrollLabel::OnTick() {
    state_.Tick();
    update();
}

void CScrollLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintBackgroundBehind(painter, *this, background_);
    painter.setFont(font());
    const AppSettings& settings = Settings();
    const QRect line(-state_.Offset(), 0, std::max(textWidth_, 1) + 2, height());
    DrawShadowedText(painter, line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_,
                     {ColorFromRef(settings.StatusLineColor), ShadowFromSettings()});
}

void CScrollLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    state_.SetLabelWidth(width());
}

void CScrollLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    state_.BeginDrag(event->position().toPoint().x());
    // Dragging makes Running() false, so this stops the timer for the length of the drag.
    FollowState();
}

void CScrollLabel::mouseMoveEvent(QMouseEvent* event) {
    // The label does not turn on mouse tracking, so move events arrive here only while a button is
    // held.
    if (!state_.Dragging()) return QWidget::mouseMoveEvent(event);
    state_.DragTo(event->position().toPoint().x());
    update();
}

void CScrollLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !state_.Dragging()) return QWidget::mouseReleaseEvent(event);
    state_.EndDrag();
    FollowState();
}

void CScrollLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    // The second press of a double click arrives here instead of as a press: no drag.
    state_.DoubleClick(event->modifiers() & Qt::ControlModifier);
    FollowState();
}

}  // namespace velmora::ui
