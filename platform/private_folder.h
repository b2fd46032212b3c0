#pragma once
// Folders for the user's own run-time files (locks, sockets, drive state). Such a folder
// may lie in a place every user can write to (/tmp): a folder or link of that name that
// someone else planted would hand them the files put there, so a folder is used only when
// it is provably the user's own.
#include <string>

namespace velmora::platform {

// Whether `folder` is a private folder of the calling user: a real folder (not a link),
// owned by the user, with no access for group or others. With `create`, a missing folder
// is created with mode 0700 first (its parent must exist); the check runs after the
// creation in any case, so a folder someone else made in the meantime is refused too.
// False, with the reason in `*error` (when given), otherwise; nothing is changed on an
// existing folder.
bool EnsurePrivateFolder(const std::string& folder, bool create, std::string* error = nullptr);

}  // namespace velmora::platform
