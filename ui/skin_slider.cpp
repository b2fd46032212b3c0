/*
 * Turns pointer input into a slider value. SliderScale converts between values and thumb
 * positions, SliderState tracks clicks and drags and returns a Notice when the value should be
 * reported, and CSkinSlider posts each Notice to its target window with the value and a dragging
 * flag. value_ holds the last value set or reported, and setRange and resizes place the thumb from
 * it.
 */
#include "ui/skin_slider.h"

#include "ui/skin_art.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace velmora::ui {

int SliderScale::ValueAt(int x) const {
    if (Travel() <= 0) return 0;
    // The product is taken in 64 bits: a range of 10,000,000 times a position of 300 would
    // overflow a 32-bit int.
    return static_cast<int>(static_cast<std::int64_t>(maximum - minimum) * x / Travel());
}

int SliderScale::PositionOf(int value) const {
    // With minimum 0, maximum 100 and a travel of 200, value 25 lands at 50, and ValueAt(50) gives
    // 25 back. An empty range sits at 0.
    if (maximum == minimum || Travel() <= 0) return 0;
    const auto x = static_cast<std::int64_t>(value - minimum) * Travel() / (maximum - minimum);
    return ClampPosition(static_cast<int>(std::clamp<std::int64_t>(x, 0, Travel())));
}

// The max keeps the upper bound valid when the travel is negative.
int SliderScale::ClampPosition(int x) const { return std::clamp(x, 0, std::max(Travel(), 0)); }

SliderState::Notice SliderState::Press(int x) {
    // A press on the thumb only starts a drag, and grab_ keeps the same point of the thumb under
    // the pointer.
    if (x >= position_ && x < position_ + SliderScale::kThumb) {
        dragging_ = true;
        dragged_ = false;
        grab_ = x - position_;
        return {};
    }
    // A press beside the thumb centres it on the pointer and reports at once, as not dragging.
    const int to = scale.ClampPosition(x - SliderScale::kThumb / 2);
    if (to == position_) return {};
    position_ = to;
    return {true, scale.ValueAt(position_), 0};
}

SliderState::Notice SliderState::Move(int x) {
    if (!dragging_) return {};
    const int to = scale.ClampPosition(x - grab_);
    if (to == position_) return {};
    position_ = to;
    // dragged_ tells Release whether a final, non-dragging value must still be posted.
    dragged_ = true;
    return {true, scale.ValueAt(position_), 1};
}

SliderState::Notice SliderState::Release() {
    if (!dragging_) return {};
    dragging_ = false;
    // A press and release on the thumb without any movement reports nothing.
    if (!dragged_) return {};
    dragged_ = false;
    return {true, scale.ValueAt(position_), 0};
}

CSkinSlider::CSkinSlider(std::uint32_t message, platform::WindowHandle notifyTarget, QWidget* parent)
    : QWidget(parent),
      message_(message),
      target_(notifyTarget),
      background_(LoadSkinArt(QStringLiteral("background"))),
      thumb_(LoadSkinArt(QStringLiteral("slider_thumb"))) {
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, !background_.isNull());
    state_.scale.width = width();
}

void CSkinSlider::setRange(int minimum, int maximum) {
    state_.scale.minimum = minimum;
    state_.scale.maximum = maximum;
    state_.SetPosition(value_);
    update();
}

void CSkinSlider::setPosition(int value) {
    value_ = value;
    state_.SetPosition(value);
    update();
}

void CSkinSlider::Notify(const SliderState::Notice& notice) {
    if (!notice.post) return;
    // The reported value becomes value_, so a later resize or range change keeps it.
    value_ = notice.value;
    update();
    platform::PostMessage(target_, message_, static_cast<platform::WParam>(notice.value), notice.dragging);
}

void CSkinSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintBackgroundBehind(painter, *this, background_);
    if (thumb_.isNull()) return;
    // Frames of the thumb bitmap, in its own pixels: the second one while dragging.
    const int frame = thumb_.width() / 3;
    // The thumb bitmap holds three frames; the second one shows while dragging.
    const QRect source((state_.Dragging() ? 1 : 0) * frame, 0, frame, thumb_.height());
    const QRect target(state_.Position(), (height() - SliderScale::kThumb) / 2, SliderScale::kThumb,
                       SliderScale::kThumb);
    painter.drawPixmap(target, thumb_, source);
}

void CSkinSlider::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    state_.scale.width = width();
    if (state_.Dragging()) state_.Refit();
    else state_.SetPosition(value_);
}

void CSkinSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    Notify(state_.Press(event->position().toPoint().x()));
    // Repaints even when there is no notice, so the dragging frame appears.
    update();
}

void CSkinSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!state_.Dragging()) return QWidget::mouseMoveEvent(event);
    Notify(state_.Move(event->position().toPoint().x()));
}

void CSkinSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    Notify(state_.Release());
    update();
}

}  // namespace velmora::ui
