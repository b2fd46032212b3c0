#pragma once
// The open CD-ROM drive: the drives found (real and virtual together), their identities,
// the selected drive and its transport, the drive type and the routines bound to the
// selected drive's access path.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "cdrom/cdrom_types.h"
#include "cdrom/scsi_command.h"
#include "platform/corvane_client.h"

namespace velmora::cdrom {

class CdDevice {
public:
    CdDevice();
    ~CdDevice();
    CdDevice(const CdDevice&) = delete;
    CdDevice& operator=(const CdDevice&) = delete;

    // Finds the CD-ROM drives, real and virtual (at most eight, in letter order), each with
    // its own access path. Clears the list first.
    void EnumerateDrives();
    // Takes over the drive list (letters, paths, access paths, identities) `other` found,
    // instead of looking for the drives again.
    void CopyDriveList(const CdDevice& other);
    // Start-up choice before OpenCdDevice: selected index and current drive letter. An
    // index outside the list is ignored.
    void SetCurrentDrive(int index);
    // Identifies every listed drive, opens the selected drive with its own transport and
    // binds the routines; false when the selected drive cannot be opened.
    bool OpenCdDevice();
    // Makes the listed drive `index` current, opening its transport (a real drive for
    // reading and writing only); on failure nothing changes.
    bool SelectDrive(int index);
    // Stores the type, clears the mode-prepared flag and rebinds the audio read.
    void SetDriveType(DriveType type);
    // "%c:  %s" with the selected drive's letter and its vendor and product fields.
    std::string DriveLabel() const;
    // The same label for listed drive `index` (the "&Unit:" entries); "" outside the list.
    std::string DriveLabelOf(int index) const;

    // The bound routines; each is true when the request was delivered.
    bool Inquiry(DriveIdentity& identity);
    bool ReadToc(std::uint8_t* buffer);  // 804 bytes
    bool ReadAudio(const ReadRequest& request);
    // Any other command, with the retry rule (the player's eject).
    bool Execute(const ScsiCommand& command);

    int DriveCount() const { return driveCount_; }
    char DriveLetter(int index) const;
    std::string DevicePath(int index) const;
    const DriveIdentity& Identity(int index) const;
    int IndexOfLetter(char letter) const;  // exact match; -1 when not listed
    int SelectedIndex() const { return selected_; }
    char CurrentDriveLetter() const { return currentLetter_.load(); }
    bool IsOpen() const;
    // The access path of the selected drive, and of listed drive `index`.
    AccessPath accessPath() const { return AccessPathOf(selected_); }
    AccessPath AccessPathOf(int index) const;
    // Why the last request that was not delivered failed, and its log text.
    CommandFailure LastFailure() const;
    std::string LastFailureText() const { return DescribeFailure(LastFailure()); }
    DriveType driveType() const { return driveType_.load(); }
    bool ModePrepared() const { return modePrepared_.load(); }
    void ClearModePrepared() { modePrepared_.store(false); }

    // The driver client used on the driver path; the process's own by default.
    void SetCorvaneClient(const platform::CorvaneClient* client) { corvane_ = client; }

private:
    // Serialises the requests of the main thread and the extraction worker, one command
    // at a time, and forwards them to the open handle.
    class Gate : public CommandTransport {
    public:
        explicit Gate(CdDevice& device) : device_(device) {}
        bool Deliver(const ScsiCommand& command) override;

    private:
        CdDevice& device_;
    };

    const platform::CorvaneClient& Corvane() const;
    // A transport to listed drive `index`: the driver's request record for a virtual drive
    // (opening the one driver handle when needed), SG_IO on the node for a real drive,
    // opened for reading and writing or, with `readOnlyFallback`, for reading only.
    // nullptr when the drive cannot be reached.
    std::unique_ptr<CommandTransport> OpenTransport(int index, bool readOnlyFallback);
    void IdentifyDrives();
    static std::string LabelFor(char letter, const DriveIdentity& identity);

    int driveCount_ = 0;
    std::array<char, kMaxDrives> letters_{};
    std::array<std::string, kMaxDrives> paths_{};
    std::array<AccessPath, kMaxDrives> accessPaths_{};
    std::array<DriveIdentity, kMaxDrives> identities_{};
    int selected_ = 0;
    std::atomic<char> currentLetter_{0};
    std::atomic<DriveType> driveType_{DriveType::Atapi};
    std::atomic<bool> modePrepared_{false};
    const platform::CorvaneClient* corvane_ = nullptr;

    mutable std::mutex requestMutex_;  // guards transport_ and lastFailure_
    // The driver handle outlives every transport that sends through it.
    platform::CorvaneClient::Handle driverHandle_;
    std::unique_ptr<CommandTransport> transport_;
    CommandFailure lastFailure_;
    Gate gate_{*this};
};

}  // namespace velmora::cdrom
