#pragma once
// The CDDB page: proxy, server, timeout and the local cache.
#include "ui/options/option_page.h"

namespace velmora::ui {

class COptionCDDB : public OptionPage {
    Q_OBJECT
public:
    // `clearCache` empties the cache at once ("&Clear"); read when the button is clicked.
    COptionCDDB(OptionsChoosers& choosers, std::function<void()>& clearCache, QWidget* parent);
    void Load(const AppSettings& settings) override;
    bool Store(AppSettings& settings) override;
    bool ReadBack() override;

private:
    void EnableProxyFields();

    QCheckBox* proxy_ = nullptr;
    QLineEdit* host_ = nullptr;
    QLineEdit* port_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* server_ = nullptr;
    QLineEdit* timeout_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QLineEdit* size_ = nullptr;
    // The numbers as last read back; a disabled field that fails keeps the loaded value.
    int portValue_ = 0, timeoutValue_ = 0, sizeValue_ = 0;
};

}  // namespace velmora::ui
