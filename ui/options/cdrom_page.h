#pragma once
// The CD-ROM page: drive, drive type, silence removal, autoplay, error handling and the
// read buffer.
#include <string>
#include <vector>

#include "ui/options/option_page.h"

namespace velmora::ui {

class COptionCDROM : public OptionPage {
    Q_OBJECT
public:
    // `units` are the labels of the listed drives and `currentUnit` the current one; the
    // drive shown is the current one, not the setting.
    COptionCDROM(const std::vector<std::string>& units, int currentUnit, QWidget* parent);
    void Load(const AppSettings& settings) override;
    bool Store(AppSettings& settings) override;
    bool ReadBack() override;
    // The drive chosen in the list (-1 when none is listed).
    int ChosenUnit() const;

private:
    void EnableSilenceFields();

    QComboBox* unit_ = nullptr;
    QComboBox* type_ = nullptr;
    QCheckBox* silence_ = nullptr;
    QLineEdit* leading_ = nullptr;
    QLineEdit* trailing_ = nullptr;
    QCheckBox* autoplay_ = nullptr;
    QCheckBox* skip_ = nullptr;
    QLineEdit* retry_ = nullptr;
    QLineEdit* buffer_ = nullptr;
    // The numbers as last read back; a disabled field that fails keeps the loaded value.
    int leadingValue_ = 0, trailingValue_ = 0, retryValue_ = 0, bufferValue_ = 0;
};

}  // namespace velmora::ui
