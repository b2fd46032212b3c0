#pragma once
// The registry store: keys with string and binary values under two roots, one file per
// root in $XDG_CONFIG_HOME/velmora/registry/. Key paths use '\' as separator and match
// without regard to case; the unnamed (default) value has the name "".
// Where the desktop has the real answer, the store gives it when it holds no entry of
// its own: the ".mp3" file type and its "shell\open\command" come from the desktop's
// default application for audio/mpeg (mimeapps.list and the .desktop file's Exec line),
// else the MIME type of "*.mp3"; ".wav" and ".cda" answer with their MIME type from the
// desktop's MIME database (audio/x-wav and application/x-cda when it has none).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::platform {

enum class RegistryRoot { CurrentUser, ClassesRoot };

bool RegistryKeyExists(RegistryRoot root, const std::string& key);
// Creates the key and its missing parents; true when it exists afterwards.
bool RegistryCreateKey(RegistryRoot root, const std::string& key);
// Deletes the key with its values and sub-keys; false when it did not exist.
bool RegistryDeleteKey(RegistryRoot root, const std::string& key);

std::optional<std::string> RegistryGetString(RegistryRoot root, const std::string& key, const std::string& name);
// The key must exist (as the system's set-value call needs an open key).
bool RegistrySetString(RegistryRoot root, const std::string& key, const std::string& name, const std::string& value);
// At most `limit` bytes of a value are returned.
std::optional<std::vector<std::uint8_t>> RegistryGetBinary(RegistryRoot root, const std::string& key,
                                                          const std::string& name, std::size_t limit);
bool RegistrySetBinary(RegistryRoot root, const std::string& key, const std::string& name,
                       const std::vector<std::uint8_t>& value);
bool RegistryDeleteValue(RegistryRoot root, const std::string& key, const std::string& name);

}  // namespace velmora::platform
