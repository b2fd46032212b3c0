// The main window's CDDB commands and the events of the CDDB control.
#include "ui/main_window.h"

namespace velmora::ui {

bool CMainDialog::RunCddbCommand(int) { return false; }

bool CMainDialog::HandleCddbMessage(std::uint32_t, platform::WParam, platform::LParam) { return false; }

}  // namespace velmora::ui
