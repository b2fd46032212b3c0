#pragma once
// The CD audio device: plays a range of an audio disc digitally. Frames are read through
// the drive's own audio read command (the command set and retry rule of extraction) on a
// thread of the device and written to the sound output (the default PCM device, or a
// silent sink keeping real time).
//
// Devices are shareable: every open, from any thread, gets its own device id (1 to
// kLastDeviceId; the ids above are left to callers' own markers) in one process-wide table, with its own handle to the drive. Positions are packed as the
// player panel expects them: TMSF = track | minutes << 8 | seconds << 16 | frames << 24,
// lengths MSF = minutes | seconds << 8 | frames << 16.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cdrom/cdrom_types.h"
#include "cdrom/disc_toc.h"
#include "platform/window_messages.h"

namespace velmora::platform {
class CorvaneClient;
class PcmOutput;
}  // namespace velmora::platform

namespace velmora::cdrom {
class CdDevice;
}  // namespace velmora::cdrom

namespace velmora::player {

// Posted to the notify window when a play reaches its end: wParam kNotifySuccessful,
// lParam the device id. Plays that are stopped, paused, superseded or fail post nothing.
inline constexpr std::uint32_t kCdAudioNotifyMessage = 0x03B9;
inline constexpr platform::WParam kNotifySuccessful = 1;

// Results of the device operations (0 = success).
enum DeviceError : std::uint32_t {
    kDeviceOk = 0,
    kDeviceInvalidId = 1,    // no open device has this id
    kDeviceNoDrive = 2,      // no listed drive has the letter, or it cannot be opened
    kDeviceNotReady = 3,     // no readable disc
    kDeviceBadPosition = 4,  // a track or position outside the disc
    kDeviceHardware = 5,     // the drive refused the command
};

inline constexpr std::uint32_t PackTmsf(std::uint32_t track, std::uint32_t m, std::uint32_t s, std::uint32_t f) {
    return (track & 0xFF) | (m & 0xFF) << 8 | (s & 0xFF) << 16 | (f & 0xFF) << 24;
}
inline constexpr std::uint32_t TmsfTrack(std::uint32_t v) { return v & 0xFF; }
inline constexpr std::uint32_t TmsfMinute(std::uint32_t v) { return (v >> 8) & 0xFF; }
inline constexpr std::uint32_t TmsfSecond(std::uint32_t v) { return (v >> 16) & 0xFF; }
inline constexpr std::uint32_t TmsfFrame(std::uint32_t v) { return (v >> 24) & 0xFF; }
inline constexpr std::uint32_t PackMsf(std::uint32_t m, std::uint32_t s, std::uint32_t f) {
    return (m & 0xFF) | (s & 0xFF) << 8 | (f & 0xFF) << 16;
}
inline constexpr std::uint32_t MsfMinute(std::uint32_t v) { return v & 0xFF; }
inline constexpr std::uint32_t MsfSecond(std::uint32_t v) { return (v >> 8) & 0xFF; }
inline constexpr std::uint32_t MsfFrame(std::uint32_t v) { return (v >> 16) & 0xFF; }

inline constexpr std::uint32_t kLastDeviceId = 0x7FFFFFFF;
// The id after `last` that is not `inUse`, wrapping from kLastDeviceId to 1.
std::uint32_t NextDeviceId(std::uint32_t last, const std::function<bool(std::uint32_t)>& inUse);

// Opens the device for the drive with `driveLetter`; `id` receives the new device id.
// A caller that has just listed the drives (`listed`) or read the disc's table of
// contents (`toc`) hands them over; otherwise the device lists and reads for itself.
std::uint32_t CdAudioOpen(char driveLetter, std::uint32_t& id, const cdrom::CdDevice* listed = nullptr,
                          const cdrom::DiscToc* toc = nullptr);
// Stops playing and closes; the id is free afterwards. A read still at the drive is not
// waited for.
std::uint32_t CdAudioClose(std::uint32_t id);
// Stop, pause and resume return once the output follows them, never waiting for a read
// at the drive (the drive is read on a thread of its own, a few reads ahead).
std::uint32_t CdAudioStop(std::uint32_t id);
std::uint32_t CdAudioPause(std::uint32_t id);
std::uint32_t CdAudioResume(std::uint32_t id);
// Opens the drive door (START STOP UNIT, load/eject); while a read is at the drive the
// door opens after it and the call returns at once.
std::uint32_t CdAudioEject(std::uint32_t id);
// Reads the table of contents again; `ready` tells whether a disc answered. While the
// device plays, or a read is at the drive, the table known is the answer.
std::uint32_t CdAudioReady(std::uint32_t id, bool& ready);
// Switches positions to track/minute/second/frame (the only format the device reports).
std::uint32_t CdAudioSetTimeFormat(std::uint32_t id);
// The position played (TMSF), exact to the frame while paused or stopped.
std::uint32_t CdAudioPosition(std::uint32_t id, std::uint32_t& tmsf);
// The audio read command set of the drive (the Options' drive type), from the next read.
std::uint32_t CdAudioSetDriveType(std::uint32_t id, cdrom::DriveType type);
// The track table of the disc as read at open or by the last Ready: count, then per track (1-based) its kind, start and length.
std::uint32_t CdAudioTrackCount(std::uint32_t id, int& count);
std::uint32_t CdAudioTrackIsAudio(std::uint32_t id, int track, bool& audio);
std::uint32_t CdAudioTrackStart(std::uint32_t id, int track, std::uint32_t& tmsf);
std::uint32_t CdAudioTrackLength(std::uint32_t id, int track, std::uint32_t& msf);
// Plays from `fromTmsf` up to (not including) `toTmsf` without waiting; a play still
// running is superseded. At the end kCdAudioNotifyMessage goes to `notify` (0: none).
std::uint32_t CdAudioPlay(std::uint32_t id, std::uint32_t fromTmsf, std::uint32_t toTmsf,
                          platform::WindowHandle notify);
// True once for a play that reached its end, until the next command: a notice that was
// already queued when the play was stopped or replaced is told apart by this.
bool CdAudioTakeCompletion(std::uint32_t id);
// The media identity as decimal text (the number the disc's cdplayer.ini section is named by).
std::uint32_t CdAudioMediaIdentity(std::uint32_t id, std::string& identity);

// The table of contents of the disc in the drive the device was opened for, read
// through that open; false for an unknown id or a failed read.
bool CdAudioDeviceToc(std::uint32_t deviceId, cdrom::DiscToc& toc);

// The sound output of devices opened from now on: the default PCM device (the default) or,
// with `silent`, the silent sink. For tests and measurements.
void CdAudioUseSilentOutput(bool silent);
// The sound output of devices opened from now on made by `make` (empty: as above); and the
// driver client their drives use (nullptr: the process's own). For tests.
void CdAudioUseOutput(std::function<std::unique_ptr<platform::PcmOutput>()> make);
void CdAudioUseCorvaneClient(const platform::CorvaneClient* client);

}  // namespace velmora::player
