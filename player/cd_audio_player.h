#pragma once
// The main window's CD player device: one open CD audio device for the current drive, the
// window that receives its completion notices, and the result of its last failed request.
// Errors are kept, never shown.
#include <array>
#include <cstdint>
#include <string>

#include "cdrom/cdrom_types.h"
#include "platform/window_messages.h"

namespace velmora::cdrom {
class CdDevice;
struct DiscToc;
}  // namespace velmora::cdrom

namespace velmora::player {

// The disc's tracks as the player knows them. `count` is -1 when the disc holds a track
// that is not audio, 0 when the table could not be read; the player plays only with a
// positive count.
struct PlayerTrackTable {
    static constexpr int kMaxTracks = 100;
    struct Entry {
        std::uint32_t start = 0;   // TMSF
        std::uint32_t length = 0;  // MSF
    };
    std::int32_t count = 0;
    std::array<Entry, kMaxTracks> tracks{};
};

// What the player panel asks of the device; tests stand in for it.
class PlayerDevice {
public:
    virtual ~PlayerDevice() = default;
    virtual bool Stop() = 0;
    virtual bool Pause() = 0;
    virtual bool Resume() = 0;
    virtual bool PlayTrack(int track) = 0;
    virtual bool PlayRange(std::uint32_t fromTmsf, std::uint32_t toTmsf) = 0;
    virtual bool Position(std::uint32_t& tmsf) = 0;
};

class CCdAudioPlayer : public PlayerDevice {
public:
    CCdAudioPlayer() = default;
    ~CCdAudioPlayer() override;
    CCdAudioPlayer(const CCdAudioPlayer&) = delete;
    CCdAudioPlayer& operator=(const CCdAudioPlayer&) = delete;

    // Opens the device of drive `driveIndex` (0 = "A"); a device still open is closed first.
    // `listed` and `toc`, when given, are the drive list and the table of contents the
    // caller has just read, so that the device need not find and read them again.
    bool Open(int driveIndex, const cdrom::CdDevice* listed = nullptr, const cdrom::DiscToc* toc = nullptr);
    bool Close();
    bool Stop() override;
    bool Pause() override;
    bool Resume() override;
    bool Eject();
    bool Ready();
    bool Position(std::uint32_t& tmsf) override;
    bool SetTimeFormat();
    // The audio read command set the device reads with (the Options' drive type).
    bool SetDriveType(cdrom::DriveType type);
    bool PlayTrack(int track) override;
    bool PlayRange(std::uint32_t fromTmsf, std::uint32_t toTmsf) override;
    void SetNotifyWindow(platform::WindowHandle window) { notify_ = window; }
    // Fills `table` as described above; false when a request failed.
    bool ReadTrackTable(PlayerTrackTable& table);
    bool MediaIdentity(std::string& identity);
    // Whether a notice with `lParam` reports the end of this device's current play.
    bool TakeCompletion(platform::LParam lParam);

    std::uint32_t DeviceId() const { return device_; }
    int DriveIndex() const { return driveIndex_; }
    std::uint32_t LastError() const { return lastError_; }

private:
    bool Check(std::uint32_t result);

    int driveIndex_ = 0;
    std::uint32_t lastError_ = 0;
    platform::WindowHandle notify_ = 0;
    std::uint32_t device_ = 0;
};

}  // namespace velmora::player
