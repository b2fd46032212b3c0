// Requests the file manager leaves in the exchange area.
#include "ui/main_window.h"

namespace velmora::ui {

bool CMainDialog::HandleShellMessage(std::uint32_t, platform::WParam, platform::LParam) { return false; }

}  // namespace velmora::ui
