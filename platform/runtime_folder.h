#pragma once
// The user's private runtime folder: the single-instance lock and the sockets through
// which other processes post to the main window live there.
#include <string>

namespace velmora::platform {

// $XDG_RUNTIME_DIR, else /tmp/velmora-<uid>; no trailing '/'. Read from the environment
// on every call.
std::string RuntimeFolder();

// RuntimeFolder(), created with mode 0700 when missing. The folder must be a real folder
// (not a link) owned by the calling user; one that others may enter is made private.
// False, with a log line on standard error, when that cannot be ensured: the caller then
// must not put anything there.
bool EnsureRuntimeFolder();

}  // namespace velmora::platform
