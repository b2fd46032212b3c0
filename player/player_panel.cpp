/*
 * Runs the player commands against a PlayerDevice, a track table, the track list's rows and a
 * PlayerView. Play, Previous, Next and Seek choose a checked row. They take the row's item data as
 * a 0-based track index, pass the 1-based track number to the device, and start the view's timer.
 * Each Tick then reads the device position into the slider, the time display and the status line.
 * currentRow_ and currentTrack_ record what is playing, and the paused flag is the window's own,
 * shared by reference. PlayEnded stops the device and steps to the next checked row.
 */
#include "player/player_panel.h"

#include <algorithm>
#include <cstdio>

#include "player/cd_audio_device.h"
#include "platform/message_box.h"
#include "resources/string_table.h"

namespace velmora::player {
namespace {

constexpr unsigned kSelectTrackToPlay = 57695;
constexpr unsigned kPlayingText = 57744;
// Frame at which a seek starts inside its second.
constexpr std::uint32_t kSeekFrame = 40;
// Ticks the status line may show another text (a button's help) before the playing text
// comes back.
constexpr int kTicksBeforePlayingText = 3;

// Counts ticks on which the status line showed something else; shared by every panel, as
// the status line's help texts are.
int g_otherTextTicks = 0;

std::string PlayingText(const std::string& title) {
    std::string text = res::LoadString(kPlayingText);
    const std::size_t at = text.find("%s");
    // Only the first "%s" is replaced by the title; a text without one is shown unchanged.
    if (at != std::string::npos) text.replace(at, 2, title);
    return text;
}

}  // namespace

std::string PlayerPanel::TimeText(int seconds) {
    char text[16];
    // For example, 125 seconds gives "02:05".
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    return text;
}

int PlayerPanel::FirstMarkedRow() const {
    for (int r = 0; r < rows_.RowCount(); ++r)
        if (rows_.IsChecked(r)) return r;
    return -1;
}

int PlayerPanel::TrackSeconds(int track) const {
    if (!HaveTrack(track)) return 0;
    const std::uint32_t length = table_.tracks[track].length;
    // Frames are dropped, so a length of 4:05:40 counts as 245 seconds.
    return static_cast<int>(MsfMinute(length) * 60 + MsfSecond(length));
}

void PlayerPanel::SayNothingMarked() const { platform::ShowMessage(res::LoadString(kSelectTrackToPlay)); }

void PlayerPanel::PlayRow(int row) {
    const int track = rows_.ItemData(row);
    // A row that names no track of the table (a list of another disc) plays nothing.
    if (!HaveTrack(track)) return;
    view_.SetSeekRange(TrackSeconds(track));
    // The device numbers tracks from 1, while the table and the rows use 0-based indexes.
    device_.PlayTrack(track + 1);
    currentRow_ = row;
    currentTrack_ = track;
    view_.StartTimer();
}

void PlayerPanel::Play() {
    if (!Playable()) return;
    // While paused, Play only resumes; it does not restart from a marked row.
    if (paused_) {
        // The flag stays set: only Stop, Previous, Next and a media change clear it.
        device_.Resume();
        return;
    }
    const int row = FirstMarkedRow();
    if (row < 0) {
        SayNothingMarked();
        return;
    }
    PlayRow(row);
}

void PlayerPanel::Pause() {
    device_.Pause();
    paused_ = true;
}

void PlayerPanel::Stop() {
    device_.Stop();
    view_.StopTimer();
    view_.ShowDefaultStatus();
    // After Stop, Previous and Next count from row 0.
    currentRow_ = 0;
    currentTrack_ = 0;
    view_.ShowTime(TimeText(0));
    paused_ = false;
    const int marked = FirstMarkedRow();
    const int row = marked >= 0 ? marked : 0;
    // The slider range is set for the first checked row, or for row 0 when none is checked. An
    // empty list gives range 0.
    view_.SetSeekRange(row < rows_.RowCount() ? TrackSeconds(rows_.ItemData(row)) : 0);
    view_.SetSeekPosition(0);
}

bool PlayerPanel::BeginStep() {
    paused_ = false;
    if (!Playable()) return false;
    if (FirstMarkedRow() >= 0) return true;
    SayNothingMarked();
    return false;
}

void PlayerPanel::Previous() {
    if (!BeginStep()) return;
    // This scans the rows above the current one. With currentRow_ 5 and rows 0 and 3 checked, row
    // 3 plays. When no checked row lies above, Play starts the first checked row.
    for (int r = std::min(currentRow_, rows_.RowCount()) - 1; r >= 0; --r) {
        if (rows_.IsChecked(r)) {
            PlayRow(r);
            return;
        }
    }
    Play();
}

void PlayerPanel::Next() {
    if (!BeginStep()) return;
    // With currentRow_ 1 and rows 1 and 4 checked, row 4 plays.
    for (int r = currentRow_ + 1; r < rows_.RowCount(); ++r) {
        if (rows_.IsChecked(r)) {
            PlayRow(r);
            return;
        }
    }
    // After the last marked row its track plays again, until Stop.
    if (currentRow_ < rows_.RowCount()) PlayRow(currentRow_);
}

void PlayerPanel::Seek(int seconds, bool dragging) {
    // Seeking needs a non-empty list with at least one checked row.
    if (rows_.RowCount() == 0 || FirstMarkedRow() < 0) return;
    seconds = std::max(seconds, 0);
    if (dragging) {
        view_.StopTimer();
        view_.ShowTime(TimeText(seconds));
        return;
    }
    // The current row plays if it is still checked, otherwise the next checked row below it. For
    // example, 125 seconds on track index 2 plays from 3/2:05:40 up to the track's length. A row
    // naming no track of the table ends the seek without playing.
    for (int r = currentRow_; r < rows_.RowCount(); ++r) {
        if (!rows_.IsChecked(r)) continue;
        const int track = rows_.ItemData(r);
        if (!HaveTrack(track)) return;
        currentRow_ = r;
        currentTrack_ = track;
        view_.SetSeekRange(TrackSeconds(track));
        const std::uint32_t number = static_cast<std::uint32_t>(track + 1);
        const std::uint32_t length = table_.tracks[track].length;
        const auto s = static_cast<std::uint32_t>(seconds);
        device_.PlayRange(PackTmsf(number, s / 60, s % 60, kSeekFrame),
                          PackTmsf(number, MsfMinute(length), MsfSecond(length), MsfFrame(length)));
        view_.StartTimer();
        return;
    }
}

void PlayerPanel::PlayEnded() {
    // The device is stopped first, so nothing plays on when Next finds no table or no checked row.
    device_.Stop();
    view_.StopTimer();
    view_.ShowTime(TimeText(0));
    Next();
}

void PlayerPanel::Tick() {
    std::uint32_t position = 0;
    // A failed position query shows as 0:00.
    if (!device_.Position(position)) position = 0;
    const int seconds = static_cast<int>(TmsfMinute(position) * 60 + TmsfSecond(position));
    view_.SetSeekPosition(seconds);
    view_.ShowTime(TimeText(seconds));
    const std::string playing = PlayingText(view_.TrackTitle(currentTrack_));
    // The counter is never reset while the playing text shows, so it adds up ticks of other text
    // rather than counting them in a row. At the third tick the playing text returns, about 1.5 s
    // at the view's 500 ms timer.
    if (view_.StatusText() != playing && ++g_otherTextTicks >= kTicksBeforePlayingText) {
        view_.ShowStatus(playing);
        g_otherTextTicks = 0;
    }
}

}  // namespace velmora::player
