#pragma once
// The user's private runtime folder: the single-instance lock and the sockets through
// which other processes post to the main window live there.
#include <string>

namespace velmora::platform {

// $XDG_RUNTIME_DIR, else /tmp/velmora-<uid>; no trailing '/'. Read from the environment
// on every call.
std::string RuntimeFolder();

// RuntimeFolder(), created with mode 0700 when missing. It must then be a real folder (not
// a link) owned by the calling user with mode 0700; anything else is refused, never
// repaired, since files may have been planted in it while it was open. False, with one
// log line on standard error per process, when that cannot be ensured: the caller then
// must not put anything there.
bool EnsureRuntimeFolder();

// The same check without creating the folder, for processes that only look for the
// running program (the file-manager extension, a second copy): false when the folder is
// missing or not private, and nothing in it may then be trusted.
bool RuntimeFolderUsable();

}  // namespace velmora::platform
