#pragma once
// The master volume of the default sound card: ALSA's simple mixer element "Master"
// (playback volume range, per-channel values, playback switch as mute). Tests replace the
// opening function to stand in for a card.
#include <functional>
#include <memory>

namespace velmora::platform {

class MasterMixer {
public:
    virtual ~MasterMixer() = default;
    // Whether the element has a playback volume.
    virtual bool HasVolume() const = 0;
    virtual long Minimum() const = 0;
    virtual long Maximum() const = 0;
    virtual int Channels() const = 0;
    virtual bool Volume(int channel, long& value) const = 0;
    virtual bool SetVolume(int channel, long value) = 0;
    // The playback switch of every channel: true plays (not muted). False when the element
    // has no switch.
    virtual bool SetPlaying(bool playing) = 0;
};

// The default card's master element; nullptr when the card, its mixer or the element
// cannot be opened.
std::unique_ptr<MasterMixer> OpenMasterMixer();

// Test seam: replaces what OpenMasterMixer does; an empty function restores ALSA. Returns
// the previous function.
using MasterMixerOpener = std::function<std::unique_ptr<MasterMixer>()>;
MasterMixerOpener SetMasterMixerOpener(MasterMixerOpener opener);

}  // namespace velmora::platform
