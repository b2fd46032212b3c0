// The main window's CD player panel and master volume.
#include "ui/main_window.h"

namespace velmora::ui {

bool CMainDialog::RunPlayerCommand(int) { return false; }

bool CMainDialog::HandlePlayerMessage(std::uint32_t, platform::WParam, platform::LParam) { return false; }

}  // namespace velmora::ui
