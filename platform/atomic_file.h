#pragma once
// Replacing a whole file so that a crash, a full disk or a second writer never leaves
// half of it: the new contents go to a temporary file in the same folder, which is
// flushed, renamed over the target, and the folder flushed after it.
#include <string>
#include <string_view>

namespace velmora::platform {

struct ReplaceOptions {
    // Mode of a file that does not exist yet.
    unsigned newFileMode = 0644;
    // Set newFileMode on an existing file too (files holding secrets are always 0600);
    // otherwise an existing file keeps its mode.
    bool forceMode = false;
};

// Writes `contents` as the new file `path`. Refused, leaving everything as it was: a
// target that exists but is not a regular file (a folder, a FIFO, a device), a target
// the user may not write, a folder that cannot take the temporary file, a failed write
// or flush (a full disk). On failure `*error` (when given) receives the errno.
bool ReplaceFileAtomically(const std::string& path, std::string_view contents,
                           const ReplaceOptions& options = {}, int* error = nullptr);

}  // namespace velmora::platform
