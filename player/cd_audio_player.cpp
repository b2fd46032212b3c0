/*
 * Wraps one open CD audio device id in an object. Each request forwards to the matching CdAudio
 * call with the stored id and passes the result through Check, which keeps the last failure in
 * lastError_ and turns the result into a bool. Open must come first: while device_ is 0, the calls
 * pass id 0, which no open device has because ids run from 1. Both play requests first switch
 * positions to TMSF. Completion notices are matched back to the open id.
 */
#include "player/cd_audio_player.h"

#include <algorithm>

#include "player/cd_audio_device.h"

namespace velmora::player {

// Closing here frees the process-wide device id when the player goes away.
CCdAudioPlayer::~CCdAudioPlayer() { Close(); }

bool CCdAudioPlayer::Check(std::uint32_t result) {
    // A success leaves lastError_ as it was, so LastError reports the most recent failure even
    // after later requests succeed.
    if (result != kDeviceOk) lastError_ = result;
    return result == kDeviceOk;
}

bool CCdAudioPlayer::Open(int driveIndex, const cdrom::CdDevice* listed, const cdrom::DiscToc* toc) {
    // The old device is closed before the index is checked, so a failed open still leaves device_
    // at 0.
    if (device_ != 0) Close();
    // Index 0 is 'A' and 25 is 'Z'; anything outside that range fails as kDeviceNoDrive without
    // calling the device.
    if (driveIndex < 0 || driveIndex >= 26) return Check(kDeviceNoDrive);
    std::uint32_t id = 0;
    if (!Check(CdAudioOpen(static_cast<char>('A' + driveIndex), id, listed, toc))) return false;
    device_ = id;
    driveIndex_ = driveIndex;
    return true;
}

bool CCdAudioPlayer::Close() {
    if (device_ == 0) return true;
    const std::uint32_t id = device_;
    // device_ is cleared before the close result is known, so a failed close still leaves the
    // player closed.
    device_ = 0;
    return Check(CdAudioClose(id));
}

bool CCdAudioPlayer::Stop() { return Check(CdAudioStop(device_)); }
bool CCdAudioPlayer::Pause() { return Check(CdAudioPause(device_)); }
bool CCdAudioPlayer::Resume() { return Check(CdAudioResume(device_)); }
bool CCdAudioPlayer::Eject() { return Check(CdAudioEject(device_)); }

bool CCdAudioPlayer::Ready() {
    bool ready = false;
    return Check(CdAudioReady(device_, ready)) && ready;
}

bool CCdAudioPlayer::Position(std::uint32_t& tmsf) { return Check(CdAudioPosition(device_, tmsf)); }
bool CCdAudioPlayer::SetTimeFormat() { return Check(CdAudioSetTimeFormat(device_)); }
bool CCdAudioPlayer::SetDriveType(cdrom::DriveType type) { return Check(CdAudioSetDriveType(device_, type)); }

bool CCdAudioPlayer::PlayTrack(int track) {
    if (!SetTimeFormat()) return false;
    std::uint32_t length = 0;
    if (!Check(CdAudioTrackLength(device_, track, length))) return false;
    const std::uint32_t from = PackTmsf(static_cast<std::uint32_t>(track), 0, 0, 0);
    // The end is the track's length as a position inside the track; for example, track 3 of length
    // 4:05:10 plays from 3/0:00:00 up to, but not including, 3/4:05:10.
    const std::uint32_t to =
        PackTmsf(static_cast<std::uint32_t>(track), MsfMinute(length), MsfSecond(length), MsfFrame(length));
    return Check(CdAudioPlay(device_, from, to, notify_));
}

bool CCdAudioPlayer::PlayRange(std::uint32_t fromTmsf, std::uint32_t toTmsf) {
    if (!SetTimeFormat()) return false;
    return Check(CdAudioPlay(device_, fromTmsf, toTmsf, notify_));
}

bool CCdAudioPlayer::ReadTrackTable(PlayerTrackTable& table) {
    table = PlayerTrackTable{};
    int count = 0;
    if (!Check(CdAudioTrackCount(device_, count))) return false;
    // A disc reporting more than 100 tracks is cut to kMaxTracks entries.
    table.count = std::min(count, PlayerTrackTable::kMaxTracks);
    if (!SetTimeFormat()) return false;
    for (int i = 1; i <= table.count; ++i) {
        bool audio = false;
        PlayerTrackTable::Entry& entry = table.tracks[i - 1];
        // Start and length are asked only for audio tracks; any failed query marks the table
        // unreadable with count 0.
        if (!Check(CdAudioTrackIsAudio(device_, i, audio)) || (audio && (!Check(CdAudioTrackStart(device_, i, entry.start)) ||
                                                                        !Check(CdAudioTrackLength(device_, i, entry.length))))) {
            table.count = 0;
            return false;
        }
        if (!audio) {
            // The first track that is not audio ends the scan with count -1; entries already
            // filled stay in the array.
            table.count = -1;
            return true;
        }
    }
    return true;
}

bool CCdAudioPlayer::MediaIdentity(std::string& identity) { return Check(CdAudioMediaIdentity(device_, identity)); }

bool CCdAudioPlayer::TakeCompletion(platform::LParam lParam) {
    // The lParam must be this device's id; CdAudioTakeCompletion then separates the end of the
    // current play from a notice left over from a play that was stopped or replaced.
    return device_ != 0 && static_cast<std::uint32_t>(lParam) == device_ && CdAudioTakeCompletion(device_);
}

}  // namespace velmora::player
