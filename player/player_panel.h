#pragma once
// The player panel of the main window without the window: the player commands, the order
// in which marked rows play, the seek slider, the time display and the "Playing : %s" text
// of the status line. The window supplies the view and runs the timer.
#include <cstdint>
#include <string>

#include "discinfo/track_list.h"
#include "player/cd_audio_player.h"

namespace velmora::player {

// The window's side of the panel.
class PlayerView {
public:
    virtual ~PlayerView() = default;
    virtual void SetSeekRange(int maximumSeconds) = 0;  // 0 ... maximum
    virtual void SetSeekPosition(int seconds) = 0;
    virtual void ShowTime(const std::string& text) = 0;
    virtual std::string StatusText() const = 0;
    virtual void ShowStatus(const std::string& text) = 0;
    virtual void ShowDefaultStatus() = 0;
    virtual void StartTimer() = 0;  // every 500 ms, restarted when running
    virtual void StopTimer() = 0;
    // The title of track `track` (0-based) from the disc information.
    virtual std::string TrackTitle(int track) const = 0;
};

class PlayerPanel {
public:
    // `paused` is the window's paused flag: a media change clears it too.
    PlayerPanel(PlayerDevice& device, const PlayerTrackTable& table, const TrackList& rows, PlayerView& view,
                bool& paused)
        : device_(device), table_(table), rows_(rows), view_(view), paused_(paused) {}

    void Play();
    void Pause();
    void Stop();
    void Previous();
    void Next();
    // The seek slider at `seconds`: while dragging only the time display follows; on
    // release the current track plays on from there.
    void Seek(int seconds, bool dragging);
    // The device played the current track to its end.
    void PlayEnded();
    // Timer tick: slider, time display and the playing text.
    void Tick();

    int CurrentRow() const { return currentRow_; }
    int CurrentTrack() const { return currentTrack_; }

    // "%02d:%02d" of whole seconds.
    static std::string TimeText(int seconds);

private:
    int FirstMarkedRow() const;  // -1 when none
    bool Playable() const { return table_.count > 0; }
    bool HaveTrack(int track) const { return track >= 0 && track < table_.count; }
    int TrackSeconds(int track) const;
    void PlayRow(int row);
    void SayNothingMarked() const;
    // The common start of Previous and Next: clears the paused flag; false (with the
    // message when no row is marked) when there is nothing to step to.
    bool BeginStep();

    PlayerDevice& device_;
    const PlayerTrackTable& table_;
    const TrackList& rows_;
    PlayerView& view_;
    bool& paused_;
    int currentRow_ = 0;
    int currentTrack_ = 0;
};

}  // namespace velmora::player
