/*
 * Wraps the master mixer. The constructor records the volume control's range and marks it
 * available only when a mixer with a volume control opened and its minimum is not above its
 * maximum. Range and volume queries return -1 when it is not available. Muting and unmuting work
 * whenever a mixer opened, even without a volume control.
 */
#include "player/volume_out_master.h"

namespace velmora::player {

CVolumeOutMaster::CVolumeOutMaster() : mixer_(platform::OpenMasterMixer()) {
    if (!mixer_ || !mixer_->HasVolume()) return;
    minimum_ = mixer_->Minimum();
    maximum_ = mixer_->Maximum();
    available_ = minimum_ <= maximum_;
}

void CVolumeOutMaster::EnableLine() {
    if (mixer_) mixer_->SetPlaying(true);
}

void CVolumeOutMaster::DisableLine() {
    if (mixer_) mixer_->SetPlaying(false);
}

// For a range of 0 to 64 this gives 64.
long CVolumeOutMaster::VolumeSteps() const { return available_ ? maximum_ - minimum_ : -1; }
long CVolumeOutMaster::MinimalVolume() const { return available_ ? minimum_ : -1; }
long CVolumeOutMaster::MaximalVolume() const { return available_ ? maximum_ : -1; }

long CVolumeOutMaster::CurrentVolume() const {
    long value = 0;
    // Only channel 0 is read; a failed read reports -1.
    if (!available_ || !mixer_->Volume(0, value)) return -1;
    return value;
}

void CVolumeOutMaster::SetCurrentVolume(long value) {
    // Values outside the range are dropped, not clamped: with a range of 0 to 100, a value of 150
    // leaves the volume unchanged.
    if (!available_ || value < minimum_ || value > maximum_) return;
    for (int c = 0; c < mixer_->Channels(); ++c) mixer_->SetVolume(c, value);
}

void CVolumeOutMaster::RegisterNotificationSink(std::function<void(long, long)> sink, long user) {
    sink_ = std::move(sink);
    user_ = user;
}

}  // namespace velmora::player
