#pragma once
// The extension's registration: the class, its program ids and type library in the
// classes root of the registry store, the menu handlers under each file type's program id
// and the drop handler for folders; and, for the current user, the file managers' own
// actions that run corvane-shell with the selection.
#include <string>
#include <vector>

#include "shellext/corvane_ext.h"

namespace velmora::shell {

// `modulePath`: the library's full path (InprocServer32); `hostPath`: corvane-shell, run by
// the file-manager actions ("" writes none).
CorvaneResult RegisterServer(const std::string& modulePath, const std::string& hostPath);
CorvaneResult UnregisterServer();

// The file-manager actions, one file each, below $XDG_DATA_HOME: a Files (Nautilus)
// script and a Dolphin service menu per kind.
std::vector<std::string> FileManagerActionPaths();
bool InstallFileManagerActions(const std::string& hostPath);
void RemoveFileManagerActions();

}  // namespace velmora::shell
