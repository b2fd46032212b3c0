/*
 * Opens the default ALSA card's simple mixer element "Master" and wraps it behind the MasterMixer
 * interface. OpenMasterMixer copies the installed opener under a mutex, then calls it, falling
 * back to OpenAlsaMaster when none is set. AlsaMasterMixer owns the mixer handle and closes it on
 * destruction. It reads the volume range and the list of playback channels once, in its
 * constructor, and the channel indices given to Volume and SetVolume index that list.
 */
#include "platform/mixer.h"

#include <alsa/asoundlib.h>

#include "platform/pcm_output.h"

#include <mutex>
#include <vector>

namespace velmora::platform {
namespace {

// The channels of a simple element, in ALSA's numbering, up to the eight it names.
constexpr snd_mixer_selem_channel_id_t kChannels[] = {
    SND_MIXER_SCHN_FRONT_LEFT, SND_MIXER_SCHN_FRONT_RIGHT, SND_MIXER_SCHN_REAR_LEFT, SND_MIXER_SCHN_REAR_RIGHT,
    SND_MIXER_SCHN_FRONT_CENTER, SND_MIXER_SCHN_WOOFER, SND_MIXER_SCHN_SIDE_LEFT, SND_MIXER_SCHN_SIDE_RIGHT,
};

class AlsaMasterMixer : public MasterMixer {
public:
    // A mono element gets the single mono channel. Otherwise each of the eight channels the
    // element has is kept in kChannels order, so index 0 is front left when that channel exists.
    AlsaMasterMixer(snd_mixer_t* mixer, snd_mixer_elem_t* element) : mixer_(mixer), element_(element) {
        snd_mixer_selem_get_playback_volume_range(element_, &min_, &max_);
        if (snd_mixer_selem_is_playback_mono(element_)) {
            channels_.push_back(SND_MIXER_SCHN_MONO);
        } else {
            for (snd_mixer_selem_channel_id_t c : kChannels)
                if (snd_mixer_selem_has_playback_channel(element_, c)) channels_.push_back(c);
        }
    }
    ~AlsaMasterMixer() override { snd_mixer_close(mixer_); }

    // With an empty channel list every index fails in Volume and SetVolume, so such an element
    // reports no volume.
    bool HasVolume() const override { return snd_mixer_selem_has_playback_volume(element_) && !channels_.empty(); }
    long Minimum() const override { return min_; }
    long Maximum() const override { return max_; }
    int Channels() const override { return static_cast<int>(channels_.size()); }

    bool Volume(int channel, long& value) const override {
        if (channel < 0 || channel >= Channels()) return false;
        // Pending events are handled first so the element's state reflects changes made elsewhere
        // before it is read.
        snd_mixer_handle_events(mixer_);
        return snd_mixer_selem_get_playback_volume(element_, channels_[channel], &value) >= 0;
    }
    bool SetVolume(int channel, long value) override {
        if (channel < 0 || channel >= Channels()) return false;
        return snd_mixer_selem_set_playback_volume(element_, channels_[channel], value) >= 0;
    }
    bool SetPlaying(bool playing) override {
        if (!snd_mixer_selem_has_playback_switch(element_)) return false;
        return snd_mixer_selem_set_playback_switch_all(element_, playing ? 1 : 0) >= 0;
    }

private:
    snd_mixer_t* mixer_;
    snd_mixer_elem_t* element_;
    long min_ = 0;
    long max_ = 0;
    std::vector<snd_mixer_selem_channel_id_t> channels_;
};

std::unique_ptr<MasterMixer> OpenAlsaMaster() {
    QuietAlsaErrors();
    snd_mixer_t* mixer = nullptr;
    if (snd_mixer_open(&mixer, 0) < 0) return nullptr;
    // Nothing owns the handle yet, so every failure from here on closes it before returning.
    if (snd_mixer_attach(mixer, "default") < 0 || snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 ||
        snd_mixer_load(mixer) < 0) {
        snd_mixer_close(mixer);
        return nullptr;
    }
    snd_mixer_selem_id_t* id = nullptr;
    snd_mixer_selem_id_alloca(&id);
    snd_mixer_selem_id_set_index(id, 0);
    snd_mixer_selem_id_set_name(id, "Master");
    snd_mixer_elem_t* element = snd_mixer_find_selem(mixer, id);
    if (element == nullptr) {
        snd_mixer_close(mixer);
        return nullptr;
    }
    // From here the returned object owns the mixer handle and closes it.
    return std::make_unique<AlsaMasterMixer>(mixer, element);
}

std::mutex& OpenerMutex() {
    static std::mutex m;
    return m;
}
MasterMixerOpener& Opener() {
    static MasterMixerOpener opener;
    return opener;
}

}  // namespace

std::unique_ptr<MasterMixer> OpenMasterMixer() {
    MasterMixerOpener opener;
    {
        std::lock_guard<std::mutex> lock(OpenerMutex());
        // The opener is called after the lock is released, so an opener that calls
        // SetMasterMixerOpener does not deadlock.
        opener = Opener();
    }
    return opener ? opener() : OpenAlsaMaster();
}

MasterMixerOpener SetMasterMixerOpener(MasterMixerOpener opener) {
    std::lock_guard<std::mutex> lock(OpenerMutex());
    MasterMixerOpener previous = std::move(Opener());
    Opener() = std::move(opener);
    return previous;
}

}  // namespace velmora::platform
