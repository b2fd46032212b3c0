/*
 * Keeps the drive list, the selected drive and the open command transport, and sends every drive
 * command through one locked gate. EnumerateDrives or CopyDriveList must fill the parallel letter,
 * path, access-path and identity arrays first, since each index-taking call checks against
 * driveCount_. OpenCdDevice and SelectDrive install a Corvane-driver or pass-through transport
 * under requestMutex_. Inquiry, ReadToc, ReadAudio and Execute hand gate_ to the command-set
 * routines.
 */
#include "cdrom/cd_device.h"

#include <cstdio>
#include <cstring>

#include "app/settings.h"
#include "cdrom/command_sets.h"
#include "cdrom/transports.h"
#include "platform/corvane_client.h"
#include "platform/scsi_transport.h"
#include "platform/system_info.h"

namespace velmora::cdrom {

CdDevice::CdDevice() = default;
CdDevice::~CdDevice() = default;

// Holds requestMutex_ for the whole delivery, so commands from several threads run one at a time
// and no transport swap lands mid-command. Each failure, NotOpen when no transport is installed,
// is kept for LastFailure.
bool CdDevice::Gate::Deliver(const ScsiCommand& command) {
    std::lock_guard<std::mutex> lock(device_.requestMutex_);
    if (!device_.transport_) {
        device_.lastFailure_ = CommandFailure{CommandFailure::Kind::NotOpen};
        return false;
    }
    if (device_.transport_->Deliver(command)) return true;
    device_.lastFailure_ = device_.transport_->LastFailure();
    return false;
}

// The injected client when one is set, otherwise the shared one.
const platform::CorvaneClient& CdDevice::Corvane() const {
    return corvane_ ? *corvane_ : platform::CorvaneClient::Shared();
}

// Rebuilds the list: virtual drives go through the Corvane driver, the rest by pass-through, and
// identities stay zero until IdentifyDrives fills them. selected_ and the transport are left
// untouched.
void CdDevice::EnumerateDrives() {
    driveCount_ = 0;
    for (const platform::CdromDrive& drive : platform::ListCdromDrives()) {
        if (driveCount_ >= kMaxDrives) break;  // further drives are ignored
        letters_[driveCount_] = drive.letter;
        paths_[driveCount_] = drive.path;
        accessPaths_[driveCount_] = drive.isVirtual ? AccessPath::CorvaneDriver : AccessPath::PassThrough;
        identities_[driveCount_] = DriveIdentity{};
        ++driveCount_;
    }
}

void CdDevice::CopyDriveList(const CdDevice& other) {
    driveCount_ = other.driveCount_;
    letters_ = other.letters_;
    paths_ = other.paths_;
    accessPaths_ = other.accessPaths_;
    identities_ = other.identities_;
}

// Records the choice only and opens nothing; an out-of-range index is ignored.
void CdDevice::SetCurrentDrive(int index) {
    if (index < 0 || index >= driveCount_) return;
    selected_ = index;
    currentLetter_.store(letters_[index]);
}

// Null when nothing opens. readOnlyFallback lets a pass-through drive that fails the first open be
// retried read-only.
std::unique_ptr<CommandTransport> CdDevice::OpenTransport(int index, bool readOnlyFallback) {
    if (accessPaths_[index] == AccessPath::CorvaneDriver) {
        // One driver handle serves every virtual drive; it stays open once opened.
        if (!driverHandle_.IsOpen()) driverHandle_ = Corvane().Open();
        if (!driverHandle_.IsOpen()) return nullptr;
        return std::make_unique<CorvaneTransport>(Corvane(), driverHandle_, letters_[index]);
    }
    platform::ScsiDevice device = platform::ScsiDevice::Open(paths_[index], true);
    if (!device.IsOpen() && readOnlyFallback) device = platform::ScsiDevice::Open(paths_[index], false);
    if (!device.IsOpen()) return nullptr;
    return std::make_unique<PassThroughTransport>(std::move(device));
}

void CdDevice::IdentifyDrives() {
    for (int i = 0; i < driveCount_; ++i) {
        std::unique_ptr<CommandTransport> probe = OpenTransport(i, true);
        if (!probe) continue;  // the identity stays zero
        cdrom::Inquiry(*probe, identities_[i], accessPaths_[i] == AccessPath::PassThrough);
    }  // each probe closes its node here
}

// Every drive is probed before the selected one is opened, so all labels can show identities. The
// transport is opened outside the lock and only the swap holds requestMutex_, so a slow open does
// not stall commands.
bool CdDevice::OpenCdDevice() {
    driveType_.store(DriveTypeFromSetting(Settings().DeviceType));
    if (driveCount_ == 0 || selected_ < 0 || selected_ >= driveCount_) return false;
    currentLetter_.store(letters_[selected_]);
    IdentifyDrives();
    std::unique_ptr<CommandTransport> transport = OpenTransport(selected_, true);
    if (!transport) return false;
    std::lock_guard<std::mutex> lock(requestMutex_);
    transport_ = std::move(transport);
    return true;
}

// modePrepared_ is cleared even when the index is refused or the open fails, so the next ReadAudio
// prepares the drive again. On failure the old transport and selection stay.
bool CdDevice::SelectDrive(int index) {
    modePrepared_.store(false);
    if (index < 0 || index >= driveCount_) return false;
    // No read-only retry here: a real drive that opens only for reading cannot be chosen.
    std::unique_ptr<CommandTransport> transport = OpenTransport(index, false);
    if (!transport) return false;
    {
        std::lock_guard<std::mutex> lock(requestMutex_);
        transport_ = std::move(transport);
    }
    selected_ = index;
    currentLetter_.store(letters_[index]);
    return true;
}

void CdDevice::SetDriveType(DriveType type) {
    driveType_.store(type);
    modePrepared_.store(false);
}

// For letter E, vendor "VEND" and product "PROD" the label is "E:  VENDPROD", and snprintf cuts it
// to 99 characters.
std::string CdDevice::LabelFor(char letter, const DriveIdentity& identity) {
    // Vendor and product run together as the two fields would when joined as C strings.
    char names[sizeof identity.vendor + sizeof identity.product] = {};
    std::strcat(names, identity.vendor);
    std::strcat(names, identity.product);
    char label[100] = {};
    std::snprintf(label, sizeof label, "%c:  %s", letter, names);
    return label;
}

std::string CdDevice::DriveLabel() const {
    if (selected_ < 0 || selected_ >= driveCount_) return LabelFor(currentLetter_.load(), DriveIdentity{});
    return LabelFor(currentLetter_.load(), identities_[selected_]);
}

std::string CdDevice::DriveLabelOf(int index) const {
    if (index < 0 || index >= driveCount_) return {};
    return LabelFor(letters_[index], identities_[index]);
}

// The pass-through routines clear the identity and the TOC buffer first; the driver's
// routines leave them as they were.
bool CdDevice::Inquiry(DriveIdentity& identity) {
    return cdrom::Inquiry(gate_, identity, accessPath() == AccessPath::PassThrough);
}

bool CdDevice::ReadToc(std::uint8_t* buffer) {
    return cdrom::ReadToc(gate_, buffer, accessPath() == AccessPath::PassThrough);
}

bool CdDevice::ReadAudio(const ReadRequest& request) {
    return cdrom::ReadAudio(gate_, driveType_.load(), request, modePrepared_);
}

// Unlike the routines above it retries, with the attempt count RetryAttempts returns.
bool CdDevice::Execute(const ScsiCommand& command) { return DeliverWithRetry(gate_, command, RetryAttempts()); }

// An index outside the list gets an empty answer here and in the accessors below: letter 0, an
// empty path, a default identity, or PassThrough.
char CdDevice::DriveLetter(int index) const {
    return index >= 0 && index < driveCount_ ? letters_[index] : 0;
}

std::string CdDevice::DevicePath(int index) const {
    return index >= 0 && index < driveCount_ ? paths_[index] : std::string();
}

const DriveIdentity& CdDevice::Identity(int index) const {
    static const DriveIdentity none{};
    return index >= 0 && index < driveCount_ ? identities_[index] : none;
}

int CdDevice::IndexOfLetter(char letter) const {
    for (int i = 0; i < driveCount_; ++i)
        if (letters_[i] == letter) return i;
    return -1;
}

AccessPath CdDevice::AccessPathOf(int index) const {
    return index >= 0 && index < driveCount_ ? accessPaths_[index] : AccessPath::PassThrough;
}

// Read under requestMutex_ because Gate::Deliver and the drive-opening calls change these fields
// while holding it.
CommandFailure CdDevice::LastFailure() const {
    std::lock_guard<std::mutex> lock(requestMutex_);
    return lastFailure_;
}

bool CdDevice::IsOpen() const {
    std::lock_guard<std::mutex> lock(requestMutex_);
    return transport_ != nullptr;
}

}  // namespace velmora::cdrom
