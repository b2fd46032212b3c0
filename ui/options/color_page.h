#pragma once
// The Appearance page of the Options dialog: the five colours of the track list and the
// status line, the shadow switch, the colour chooser's custom colours and a live preview.
#include <QWidget>
#include <array>
#include <cstdint>

#include "ui/options/option_page.h"

namespace velmora::ui {

// The page's working colours, as the settings keep them (red in the lowest byte).
struct ColorScheme {
    std::uint32_t text = 0;
    std::uint32_t highlighted = 0;
    std::uint32_t background = 0;
    std::uint32_t statusLine = 0;
    std::uint32_t shadow = 0;
    bool shadowOn = false;
    bool operator==(const ColorScheme&) const = default;
};
ColorScheme SchemeFrom(const AppSettings& settings);

// Three sample rows and a status line in the scheme's colours over the window's art.
class CColorPreview : public QWidget {
    Q_OBJECT
public:
    CColorPreview(const ColorScheme& scheme, QWidget* parent);
    QSize sizeHint() const override { return {300, 124}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ColorScheme& scheme_;
    QPixmap background_;
    QPixmap boxes_;
};

class COptionColor : public OptionPage {
    Q_OBJECT
public:
    COptionColor(OptionsChoosers::ColorChooser choose, QWidget* parent);

    const ColorScheme& Scheme() const { return scheme_; }
    const std::array<std::uint32_t, 16>& CustomColors() const { return custom_; }
    CColorPreview* Preview() const { return preview_; }
    // "Set &Default": the four default colours; shadow colour and switch stay.
    void SetDefault();
    // Shows the six values; the custom colours are read from their own store.
    void Load(const AppSettings& settings) override;
    // Stores the six values and the custom colours.
    bool Store(AppSettings& settings) override;
    // Whether the last Store changed one of the six values (the window then repaints).
    bool Changed() const { return changed_; }

private:
    void Choose(std::uint32_t& color);

    OptionsChoosers::ColorChooser choose_;
    ColorScheme scheme_;
    std::array<std::uint32_t, 16> custom_{};
    CColorPreview* preview_ = nullptr;
    QCheckBox* shadowBox_ = nullptr;
    bool changed_ = false;
};

}  // namespace velmora::ui
