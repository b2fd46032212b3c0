#pragma once
// The master output volume behind the main window's volume slider. Created once at start;
// the volume the user sets stays in the system after the program ends.
#include <functional>
#include <memory>

#include "platform/mixer.h"

namespace velmora::player {

class CVolumeOutMaster {
public:
    // Opens the master element of the default card; IsAvailable tells whether it works.
    CVolumeOutMaster();

    bool IsAvailable() const { return available_; }
    // Unmutes (enable) or mutes (disable) the master output.
    void EnableLine();
    void DisableLine();
    long VolumeSteps() const;
    // Values of the control, -1 when not available (current: also when the query fails).
    // The current volume is that of the first channel.
    long MinimalVolume() const;
    long MaximalVolume() const;
    long CurrentVolume() const;
    // Every channel gets `value`; ignored unless available and within the control's range.
    void SetCurrentVolume(long value);
    // Kept for a caller that wants change notices; the window registers none.
    void RegisterNotificationSink(std::function<void(long volume, long user)> sink, long user);

private:
    std::unique_ptr<platform::MasterMixer> mixer_;
    bool available_ = false;
    long minimum_ = 0;
    long maximum_ = 0;
    std::function<void(long, long)> sink_;
    long user_ = 0;
};

}  // namespace velmora::player
