#include "ui/etched_label.h"

#include <QPainter>
#include <algorithm>

#include "resources/string_table.h"

namespace velmora::ui {

EtchedLabel::EtchedLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    // Whatever lies behind the label shows through around the letters.
    setAutoFillBackground(false);
}

void EtchedLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    repaint();
}

void EtchedLabel::setLabelFont(const QString& face, int pixelHeight, int weight, bool italic, bool underline) {
    QFont f(font());
    // The wanted face first; common faces follow so a missing one still draws in kind.
    f.setFamilies({face, QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")});
    f.setPixelSize(pixelHeight);
    f.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    f.setItalic(italic);
    f.setUnderline(underline);
    setFont(f);
    updateGeometry();
    update();
}

QFont EtchedLabel::BannerFont() {
    QFont f;
    f.setFamilies({QStringLiteral("Verana"), QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")});
    f.setPixelSize(18);
    f.setWeight(QFont::Bold);
    f.setItalic(true);
    return f;
}

EtchedLabel* EtchedLabel::Banner(QWidget* parent) {
    auto* label = new EtchedLabel(QString::fromUtf8(res::GetText(res::Text::AppTitle)), parent);
    label->setFont(BannerFont());
    return label;
}

QSize EtchedLabel::sizeHint() const {
    const QFontMetrics m(font());
    // One pixel more each way for the light copy under the text.
    return {m.horizontalAdvance(text_) + 2, m.height() + 1};
}

void EtchedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    const QRect area = rect().adjusted(0, 0, -1, -1);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    p.setPen(palette().color(QPalette::Light));
    p.drawText(area.translated(1, 1), flags, text_);
    p.setPen(palette().color(QPalette::Dark));
    p.drawText(area, flags, text_);
}

}  // namespace velmora::ui
