// The main window's naming and settings commands: options sheet, disc and track
// information dialogs, case commands.
#include "ui/main_window.h"

namespace velmora::ui {

bool CMainDialog::RunNamingCommand(int) { return false; }

}  // namespace velmora::ui
