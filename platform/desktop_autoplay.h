#pragma once
// The desktop's own audio-CD autoplay: where GNOME's media-handling settings exist, an
// audio CD is kept from starting a player by listing "x-content/audio-cdda" in
// org.gnome.desktop.media-handling autorun-x-content-ignore. The program's autoplay
// switch calls SetDesktopAudioCdAutoplay beside its registry value.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

inline constexpr const char* kAudioCdContentType = "x-content/audio-cdda";

// play == false adds the audio-CD type to the desktop's ignore list, play == true removes
// it; the other entries stay. Does nothing when VELMORA_DESKTOP_HOOKS is "0", when
// gsettings is not on the path, or when the schema is not installed.
void SetDesktopAudioCdAutoplay(bool play);

// The text form gsettings prints and accepts for a string array ("@as []",
// "['a', 'b']"). Parse gives nullopt for text that is not such an array.
std::optional<std::vector<std::string>> ParseGVariantStringArray(std::string_view text);
std::string PrintGVariantStringArray(const std::vector<std::string>& items);

// The ignore list after the switch: `current` is what gsettings printed. Gives nullopt
// when nothing needs to change or the text cannot be understood (it is then left alone).
std::optional<std::string> EditAutorunIgnoreList(std::string_view current, bool play);

}  // namespace velmora::platform
