#pragma once
// The Misc. page: the MP3 player and its parameters, the replacements of characters that
// file names cannot hold, and the priority of the work threads.
#include "ui/options/option_page.h"

namespace velmora::ui {

class COptionMisc : public OptionPage {
    Q_OBJECT
public:
    COptionMisc(OptionsChoosers& choosers, QWidget* parent);
    void Load(const AppSettings& settings) override;
    bool Store(AppSettings& settings) override;

private:
    QLineEdit* player_ = nullptr;
    QLineEdit* parameters_ = nullptr;
    std::array<QLineEdit*, 10> replace_{};
    QComboBox* priority_ = nullptr;
};

}  // namespace velmora::ui
