#pragma once
// File-system services: the program folder, whole-path folder creation, free space,
// temporary files.
#include <cstdint>
#include <optional>
#include <string>

namespace velmora::platform {

// $VELMORA_HOME when set, else $XDG_DATA_HOME/velmora/ (default ~/.local/share/velmora/);
// always ends in '/'. Read from the environment on every call.
std::string ProgramFolder();
// ProgramFolder(), created with every missing parent; false when that fails.
bool EnsureProgramFolder();

// Creates the folder and every missing parent; existing ones are left alone. True when
// the folder exists afterwards. A trailing '/' is allowed.
bool CreateDirectoryPath(const std::string& path);
bool DirectoryExists(const std::string& path);
bool FileExists(const std::string& path);

// Bytes available to the calling user on the file system holding `path` (the folder
// itself or, when it does not exist yet, its nearest existing parent).
std::optional<std::uint64_t> FreeBytesAvailable(const std::string& path);
// Test seam: when set, FreeBytesAvailable answers from it instead of statvfs.
using FreeSpaceProbe = std::optional<std::uint64_t> (*)(const std::string& path);
void SetFreeSpaceProbe(FreeSpaceProbe probe);

// The folder for temporary files: $TMPDIR, default /tmp (no trailing '/').
std::string TemporaryFolder();
// The user's configuration folder: $XDG_CONFIG_HOME, default $HOME/.config; ends in '/'.
std::string ConfigFolder();
// The user's data folder: $XDG_DATA_HOME, default $HOME/.local/share; ends in '/'.
std::string DataFolder();

// The folder of the running executable, ending in '/'.
std::string ExecutableFolder();
// Where an installed program keeps what it loads and reads at run time, found from its
// own folder (bin/): the private library folder (lib/velmora/) and the data folder
// (share/velmora/). Both end in '/'; neither is checked for existence. A build tree has
// the data folder in the same place beside its bin/.
std::string PrivateLibraryFolder();
std::string ProgramDataFolder();
// `folder` (ending in '/') followed by `relative`, with each "name/../" taken out.
std::string JoinFolder(const std::string& folder, const std::string& relative);

}  // namespace velmora::platform
