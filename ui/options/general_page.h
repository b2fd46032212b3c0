#pragma once
// The Output page: output folder, naming rule, file format and normalizing.
#include "ui/options/option_page.h"

class QToolButton;

namespace velmora::ui {

class COptionGeneral : public OptionPage {
    Q_OBJECT
public:
    COptionGeneral(OptionsChoosers& choosers, QWidget* parent);
    void Load(const AppSettings& settings) override;
    bool Store(AppSettings& settings) override;
    bool ReadBack() override;

private:
    QLineEdit* folder_ = nullptr;
    QComboBox* rule_ = nullptr;
    QComboBox* format_ = nullptr;
    QCheckBox* normalize_ = nullptr;
    QLineEdit* ratioEdit_ = nullptr;
    int ratio_ = 95;
};

}  // namespace velmora::ui
