/*
 * Draws a preview of the track-list colours and runs the Appearance page that edits them.
 * COptionColor holds a working ColorScheme, and CColorPreview keeps a reference to that same
 * member and paints from it. For that reason each change to the scheme, whether from a colour
 * button, the default button, the shadow switch or Load, is followed by preview_->update(). Load
 * fills the scheme from the settings and the custom colours from their own store. Store writes
 * both back, first recording in changed_ whether the six values differ from what the record held.
 */
#include "ui/options/color_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPainter>
#include <QPushButton>

#include "app/settings.h"
#include "resources/string_table.h"
#include "ui/dialog_parts.h"
#include "ui/skin_art.h"

namespace velmora::ui {
namespace {

using parts::UiText;

// The defaults of "Set &Default": green text, yellow highlight, black list, grey status.
constexpr std::uint32_t kDefaultText = 65280;
constexpr std::uint32_t kDefaultHighlighted = 65535;
constexpr std::uint32_t kDefaultBackground = 0;
constexpr std::uint32_t kDefaultStatusLine = 11847880;

}  // namespace

// Copies the six colour settings into a scheme; any nonzero BoolShadowColor counts as on.
ColorScheme SchemeFrom(const AppSettings& s) {
    return {s.TextColor, s.TextSelColor, s.BackgroundColor, s.StatusLineColor, s.TextShadowColor, s.BoolShadowColor != 0};
}

CColorPreview::CColorPreview(const ColorScheme& scheme, QWidget* parent)
    : QWidget(parent), scheme_(scheme), background_(LoadSkinArt(QStringLiteral("background"))),
      boxes_(LoadSkinArt(QStringLiteral("checkboxes"))) {
    setObjectName(QStringLiteral("c1152"));
    // The status sample sits where the window's own status line lies in the art, 22
    // pixels above the bottom.
    setMinimumSize(sizeHint());
    // The height is capped at the hint's 124 pixels, so the grid can widen the preview but not
    // make it taller, and the painted offsets below stay in place.
    setMaximumHeight(sizeHint().height());
}

void CColorPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The bottom-left part of the window's art, where the list and status line meet.
    if (!background_.isNull())
        painter.drawPixmap(rect(), background_,
                           QRect(0, std::max(0, background_.height() - height()), width(), height()));
    // The list area starts 27 pixels from the left and ends 57 pixels above the bottom. At the
    // hinted 124-pixel height it covers y 0 to 67, which holds the three sample rows at 8, 30 and
    // 52.
    painter.fillRect(QRect(QPoint(27, 0), QPoint(width() - 1, height() - 57)), ColorFromRef(scheme_.background));

    painter.setFont(SkinTextFont());
    // With the switch off, the shadow colour is a default-constructed QColor rather than the
    // stored shadow colour.
    const QColor shadow = scheme_.shadowOn ? ColorFromRef(scheme_.shadow) : QColor();
    const int rowHeight = QFontMetrics(painter.font()).height();
    struct Sample {
        unsigned text;
        int y;
        bool ticked;
        std::uint32_t color;
    };
    // The middle row is ticked and drawn in the highlight colour; the other two are unticked and
    // drawn in the text colour.
    const Sample samples[] = {{57740, 8, false, scheme_.text},
                              {57741, 30, true, scheme_.highlighted},
                              {57742, 52, false, scheme_.text}};
    // The checkbox art holds two frames side by side, ticked on the left and unticked on the
    // right. A missing image gives 0, and then no boxes are drawn.
    const int frame = boxes_.isNull() ? 0 : boxes_.width() / 2;
    for (const Sample& s : samples) {
        // Each box is 12 by 12 and centred on its row: with a 16-pixel row it starts (16 - 12) / 2
        // = 2 pixels below the row's y.
        if (frame > 0)
            painter.drawPixmap(QRect(30, s.y + (rowHeight - 12) / 2, 12, 12), boxes_,
                               QRect(s.ticked ? 0 : frame, 0, frame, boxes_.height()));
        DrawShadowedText(painter, QRect(50, s.y, width() - 52, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromUtf8(res::LoadString(s.text)), {ColorFromRef(s.color), shadow});
    }
    // The status sample starts at x 30, left of the list samples' text at x 50, and uses the
    // status-line colour with the same shadow.
    DrawShadowedText(painter, QRect(30, 102, width() - 32, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromUtf8(res::LoadString(57743)), {ColorFromRef(scheme_.statusLine), shadow});
}

COptionColor::COptionColor(OptionsChoosers::ColorChooser choose, QWidget* parent)
    : OptionPage(parent), choose_(std::move(choose)) {
    struct ColorButton {
        int id;
        res::Text text;
        std::uint32_t ColorScheme::*color;
    };
    const ColorButton buttons[] = {{1149, res::Text::ButtonColorText, &ColorScheme::text},
                                   {1157, res::Text::ButtonColorHighlightedText, &ColorScheme::highlighted},
                                   {1154, res::Text::ButtonColorTextShadow, &ColorScheme::shadow},
                                   {1153, res::Text::ButtonColorStatusLine, &ColorScheme::statusLine},
                                   {1150, res::Text::ButtonColorBackground, &ColorScheme::background}};
    auto* grid = new QGridLayout(this);
    int row = 0;
    for (const ColorButton& b : buttons) {
        auto* button = new QPushButton(UiText(b.text), this);
        button->setObjectName(QStringLiteral("c%1").arg(b.id));
        // Each button captures a pointer to one scheme member, so its click hands that member of
        // scheme_ to Choose by reference.
        connect(button, &QPushButton::clicked, this, [this, member = b.color] { Choose(scheme_.*member); });
        grid->addWidget(button, row++, 0);
    }
    auto* defaults = new QPushButton(UiText(res::Text::ButtonSetDefault), this);
    defaults->setObjectName(QStringLiteral("c1151"));
    connect(defaults, &QPushButton::clicked, this, &COptionColor::SetDefault);
    shadowBox_ = new QCheckBox(UiText(res::Text::CheckTextShadow), this);
    shadowBox_->setObjectName(QStringLiteral("c1158"));
    connect(shadowBox_, &QCheckBox::toggled, this, [this](bool on) {
        scheme_.shadowOn = on;
        preview_->update();
    });
    preview_ = new CColorPreview(scheme_, this);
    // The preview spans the five button rows in column 1; the default button and the shadow box
    // share the row after them.
    grid->addWidget(preview_, 0, 1, 5, 1);
    grid->addWidget(defaults, row, 0);
    grid->addWidget(shadowBox_, row, 1);
    grid->setRowStretch(row + 1, 1);
    grid->setColumnStretch(1, 1);
}

// With no chooser set, the colour buttons do nothing. The chooser receives the current colour and
// custom_; an empty optional leaves the colour and the preview as they were.
void COptionColor::Choose(std::uint32_t& color) {
    if (!choose_) return;
    if (const std::optional<std::uint32_t> chosen = choose_(this, color, custom_)) {
        color = *chosen;
        preview_->update();
    }
}

void COptionColor::SetDefault() {
    scheme_.text = kDefaultText;
    scheme_.highlighted = kDefaultHighlighted;
    scheme_.background = kDefaultBackground;
    scheme_.statusLine = kDefaultStatusLine;
    preview_->update();
}

void COptionColor::Load(const AppSettings& s) {
    scheme_ = SchemeFrom(s);
    shadowBox_->setChecked(scheme_.shadowOn);
    // Each slot starts white, so any slot that LoadCustomColors does not fill stays white.
    custom_.fill(0xFFFFFF);
    LoadCustomColors(custom_);
    preview_->update();
}

bool COptionColor::Store(AppSettings& s) {
    // The comparison comes before the writes below, since after them the record would always equal
    // the scheme.
    changed_ = !(scheme_ == SchemeFrom(s));
    s.TextColor = scheme_.text;
    s.TextSelColor = scheme_.highlighted;
    s.BackgroundColor = scheme_.background;
    s.StatusLineColor = scheme_.statusLine;
    s.TextShadowColor = scheme_.shadow;
    s.BoolShadowColor = scheme_.shadowOn ? 1 : 0;
    SaveCustomColors(custom_);
    return true;
}

}  // namespace velmora::ui
