#pragma once
// The status line and the time display: text on the window's background that scrolls
// when long, can be dragged sideways, frozen with a double click and sped up with
// Ctrl and a double click.
#include <QString>
#include <QTimer>
#include <QWidget>

namespace velmora::ui {

// Scroll arithmetic of the label, in pixels. Drawing places the text at x = -offset.
class ScrollState {
public:
    static constexpr int kScrollFromLength = 48;  // characters
    static constexpr int kTickMs = 300;
    static constexpr int kFirstStep = 3;
    static constexpr int kMaxStep = 20;

    // A new text: offset back to 0; texts of 48 characters and more scroll.
    void SetText(int length, int textWidth);
    // The label's or the text's width changed without a new text.
    void SetWidths(int textWidth, int labelWidth);
    void SetLabelWidth(int labelWidth) { labelWidth_ = labelWidth; }

    // One timer tick: advance by the step; once the text has left at the left edge it
    // comes back in from the right.
    void Tick();

    void BeginDrag(int x);
    void DragTo(int x);
    void EndDrag();

    // Plain double click toggles freezing; with Ctrl it raises the step by 2, and a step
    // already above 20 starts again at 1.
    void DoubleClick(bool ctrl);

    // Whether the scroll timer should run now.
    bool Running() const { return long_ && !frozen_ && !dragging_; }
    bool Long() const { return long_; }
    bool Frozen() const { return frozen_; }
    bool Dragging() const { return dragging_; }
    int Offset() const { return offset_; }
    int Step() const { return step_; }

private:
    int offset_ = 0;
    int step_ = kFirstStep;
    int textWidth_ = 0;
    int labelWidth_ = 0;
    int dragX_ = 0;
    bool long_ = false;
    bool frozen_ = false;
    bool dragging_ = false;
};

class CScrollLabel : public QWidget {
    Q_OBJECT
public:
    explicit CScrollLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    const ScrollState& scrollState() const { return state_; }
    bool timerActive() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void FollowState();
    void OnTick();

    QString text_;
    int textWidth_ = 0;
    ScrollState state_;
    QTimer timer_;
    QPixmap background_;
};

}  // namespace velmora::ui
