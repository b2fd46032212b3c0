#pragma once
// The MP3 page: engine, tags, bit rates, stereo mode and the VBR settings, and the
// Advanced dialog it opens.
#include <QDialog>

#include "ui/options/option_page.h"

namespace velmora::ui {

class COptionMP3 : public OptionPage {
    Q_OBJECT
public:
    explicit COptionMP3(QWidget* parent);
    void Load(const AppSettings& settings) override;
    bool Store(AppSettings& settings) override;

private:
    void EnableVbrControls();

    QComboBox* engine_ = nullptr;
    QCheckBox* id3v1_ = nullptr;
    QCheckBox* id3v2_ = nullptr;
    QCheckBox* vbr_ = nullptr;
    QCheckBox* header_ = nullptr;
    QComboBox* minRate_ = nullptr;
    QComboBox* maxRate_ = nullptr;
    QComboBox* quality_ = nullptr;
    QComboBox* vbrQuality_ = nullptr;
    QComboBox* stereo_ = nullptr;
};

// The Advanced dialog of the MP3 page: the copyright, original and private bits, stored by
// its own OK.
class CAdvancedDialog : public QDialog {
    Q_OBJECT
public:
    explicit CAdvancedDialog(QWidget* parent = nullptr);
    void accept() override;
    QCheckBox* Bit(int index) const { return bits_[index]; }

private:
    std::array<QCheckBox*, 3> bits_{};
};

}  // namespace velmora::ui
