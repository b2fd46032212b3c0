#pragma once
// A one-line label drawn embossed: its text first one pixel right and down in the
// palette's light colour, then in place in its dark colour, on a transparent background.
// Used as the program banner of the dialogs.
#include <QFont>
#include <QString>
#include <QWidget>

namespace velmora::ui {

class EtchedLabel : public QWidget {
    Q_OBJECT
public:
    explicit EtchedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    QString text() const { return text_; }
    // Repaints at once.
    void setText(const QString& text);
    // The label's font (face, height in pixels, weight, italic, underline).
    void setLabelFont(const QString& face, int pixelHeight, int weight, bool italic, bool underline = false);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The banner font: "Verana", 18 pixels, bold, italic, with DejaVu faces standing in
    // where that face is not installed.
    static QFont BannerFont();
    // A label showing the program's name in the banner font.
    static EtchedLabel* Banner(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace velmora::ui
