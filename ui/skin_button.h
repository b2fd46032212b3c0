#pragma once
// The window's bitmap buttons: four frames side by side in one bitmap (normal, pressed,
// hover, disabled), a tooltip, and a status-line text posted to the main window while
// the pointer is over the button.
#include "platform/window_messages.h"

#include <QAbstractButton>
#include <QPixmap>
#include <array>
#include <cstdint>
#include <optional>

namespace velmora::ui {

// Status-line help: wParam = string number, 0 = back to the default text.
inline constexpr std::uint32_t kStatusHelpMessage = 0x0479;

enum class ButtonAnchor { None, Right, BottomRight };

// One skin button of the main window. Width and height are those of one frame.
struct SkinButtonRecord {
    std::uint16_t command;
    unsigned tooltip;  // string number
    unsigned status;   // string number
    int bitmap;        // art ":/art/button_<bitmap>.png"
    int x, y;          // in the 420 x 352 design
    int width, height;
    ButtonAnchor anchor;
};
extern const std::array<SkinButtonRecord, 23> kSkinButtons;

// Where a button sits in a client area of `client` size: a right anchor follows the extra
// width, a bottom-right anchor the extra height too.
QPoint SkinButtonPosition(const SkinButtonRecord& record, QSize client);

enum class ButtonFrame { Normal = 0, Pressed = 1, Hover = 2, Disabled = 3 };

// The button's pointer state. Each event returns the status text to post when the frame
// shown changes to hover (the status string) or back to normal (0); nothing otherwise.
class SkinButtonState {
public:
    explicit SkinButtonState(unsigned statusId) : status_(statusId) {}

    ButtonFrame Frame() const;
    bool Hovered() const { return hovered_; }
    bool Pressed() const { return pressed_; }

    std::optional<unsigned> Enter();
    std::optional<unsigned> Leave();
    std::optional<unsigned> Press();
    // The button goes back to normal even with the pointer still on it; the next
    // movement hovers it again.
    std::optional<unsigned> Release();
    std::optional<unsigned> SetEnabled(bool enabled);
    // The pointer left the button while held down (the press shows only over it).
    std::optional<unsigned> SetDown(bool down);

private:
    std::optional<unsigned> Changed(ButtonFrame before) const;

    unsigned status_;
    bool enabled_ = true;
    bool hovered_ = false;
    bool pressed_ = false;
};

class CSkinButton : public QAbstractButton {
    Q_OBJECT
public:
    // `mainWindow` receives the status-line help; 0 swallows it.
    CSkinButton(const SkinButtonRecord& record, platform::WindowHandle mainWindow, QWidget* parent = nullptr);

    std::uint16_t command() const { return record_.command; }
    const SkinButtonRecord& record() const { return record_; }
    ButtonFrame frame() const { return state_.Frame(); }
    QSize sizeHint() const override;

signals:
    // A click, carrying the button's command number.
    void commandIssued(quint16 command);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Apply(std::optional<unsigned> status);

    SkinButtonRecord record_;
    platform::WindowHandle mainWindow_;
    QPixmap frames_;
    SkinButtonState state_;
};

}  // namespace velmora::ui
