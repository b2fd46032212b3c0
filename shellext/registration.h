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
// the file-manager actions ("" writes none). Registration fails when an action could not
// be put in place.
CorvaneResult RegisterServer(const std::string& modulePath, const std::string& hostPath);
CorvaneResult UnregisterServer();

// The file-manager actions, one file each, below $XDG_DATA_HOME: a Files (Nautilus)
// script and a Dolphin service menu per kind; and the shared-mime-info definition of
// application/x-cda (*.cda), without which the desktop gives track files no type and the
// extract action never shows.
std::vector<std::string> FileManagerActionPaths();
std::string CdaTypeDefinitionPath();
// Every file written carries a mark line; a file at one of the paths without it (the
// user's own), a link or a folder there is left as it is and reported on standard error.
// After writing, update-mime-database refreshes the user's MIME database. False when any
// file could not be written.
bool InstallFileManagerActions(const std::string& hostPath);
// Removes the files that carry the mark line; others stay (and are reported).
void RemoveFileManagerActions();

}  // namespace velmora::shell
