#pragma once
// The seek and volume sliders: a 12 x 12 thumb over the window's background. Moving it
// posts the slider's notification message to its parent with the value and 1 while the
// thumb is dragged, 0 on release or after a click.
#include "platform/window_messages.h"

#include <QPixmap>
#include <QWidget>
#include <cstdint>

namespace velmora::ui {

inline constexpr std::uint32_t kSeekSliderMessage = 0x0465;
inline constexpr std::uint32_t kVolumeSliderMessage = 0x047A;

// Value and thumb position of a slider `width` pixels wide whose thumb is 12 pixels.
// The value is the share of the range the thumb has travelled; the minimum is not
// added to it (the volume control takes the number as it comes). A slider no wider
// than its thumb, or an empty range, has value and position 0.
struct SliderScale {
    static constexpr int kThumb = 12;
    int minimum = 0;
    int maximum = 100;
    int width = 0;

    int Travel() const { return width - kThumb; }
    int ValueAt(int x) const;
    int PositionOf(int value) const;
    int ClampPosition(int x) const;
};

// The pointer handling of a slider: what a press, a move and a release do to the
// thumb, and which notification (value, dragging) each one posts.
class SliderState {
public:
    struct Notice {
        bool post = false;
        int value = 0;
        int dragging = 0;
    };

    SliderScale scale;

    int Position() const { return position_; }
    bool Dragging() const { return dragging_; }
    void SetPosition(int value) { position_ = scale.PositionOf(value); }
    // The slider was resized: keep the thumb inside.
    void Refit() { position_ = scale.ClampPosition(position_); }

    // On the thumb: start dragging. Elsewhere: the thumb's centre jumps to the pointer,
    // and a release notice follows when it moved.
    Notice Press(int x);
    Notice Move(int x);
    Notice Release();

private:
    int position_ = 0;
    int grab_ = 0;
    bool dragging_ = false;
    bool dragged_ = false;
};

class CSkinSlider : public QWidget {
    Q_OBJECT
public:
    // `notifyTarget` receives `message`; 0 swallows it.
    CSkinSlider(std::uint32_t message, platform::WindowHandle notifyTarget, QWidget* parent = nullptr);

    void setRange(int minimum, int maximum);
    void setPosition(int value);
    int value() const { return state_.scale.ValueAt(state_.Position()); }
    int thumbPosition() const { return state_.Position(); }
    bool dragging() const { return state_.Dragging(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Notify(const SliderState::Notice& notice);

    std::uint32_t message_;
    platform::WindowHandle target_;
    SliderState state_;
    int value_ = 0;  // last value set, to place the thumb again after a resize
    QPixmap background_;
    QPixmap thumb_;
};

}  // namespace velmora::ui
