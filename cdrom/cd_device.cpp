#include "cdrom/cd_device.h"

#include <cctype>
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

bool CdDevice::Gate::Deliver(const ScsiCommand& command) {
    std::lock_guard<std::mutex> lock(device_.requestMutex_);
    return device_.transport_ && device_.transport_->Deliver(command);
}

const platform::CorvaneClient& CdDevice::Corvane() const {
    return corvane_ ? *corvane_ : platform::CorvaneClient::Shared();
}

void CdDevice::EnumerateDrives() {
    driveCount_ = 0;
    accessPath_ = platform::IsDriverFamily(platform::PlatformVersion()) ? AccessPath::CorvaneDriver
                                                                        : AccessPath::PassThrough;
    for (const std::string& listed : platform::LogicalDriveRoots()) {
        if (driveCount_ >= kMaxDrives) break;  // further drives are ignored
        if (platform::DriveTypeOfRoot(listed) != platform::kDriveTypeCdRom) continue;
        std::string root = listed;
        for (char& c : root) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        while (!root.empty() && root.back() == '\\') root.pop_back();
        if (root.empty()) continue;
        const char letter = root[0];
        letters_[driveCount_] = letter;
        paths_[driveCount_] = accessPath_ == AccessPath::PassThrough ? platform::DeviceNodeForLetter(letter)
                                                                      : platform::CorvaneDriveFolder(letter);
        identities_[driveCount_] = DriveIdentity{};
        ++driveCount_;
    }
}

void CdDevice::SetCurrentDrive(int index) {
    if (index < 0 || index >= driveCount_) return;
    selected_ = index;
    currentLetter_.store(letters_[index]);
}

bool CdDevice::OpenCdDevice() {
    driveType_.store(DriveTypeFromSetting(Settings().DeviceType));
    if (driveCount_ == 0 || selected_ < 0 || selected_ >= driveCount_) return false;
    currentLetter_.store(letters_[selected_]);
    return accessPath_ == AccessPath::CorvaneDriver ? OpenDriver() : OpenPassThrough();
}

bool CdDevice::OpenDriver() {
    const platform::CorvaneClient& client = Corvane();
    platform::CorvaneClient::Handle handle = client.Open();
    if (!handle.IsOpen()) return false;
    {
        std::lock_guard<std::mutex> lock(requestMutex_);
        transport_ = std::make_unique<CorvaneTransport>(client, std::move(handle), currentLetter_);
    }
    // One handle serves every drive: the drive number follows the current letter.
    for (int i = 0; i < driveCount_; ++i) {
        currentLetter_.store(letters_[i]);
        cdrom::Inquiry(gate_, identities_[i], false);
    }
    currentLetter_.store(letters_[selected_]);
    return true;
}

bool CdDevice::OpenPassThrough() {
    auto openEither = [](const std::string& path) {
        platform::ScsiDevice device = platform::ScsiDevice::Open(path, true);
        if (!device.IsOpen()) device = platform::ScsiDevice::Open(path, false);
        return device;
    };
    for (int i = 0; i < driveCount_; ++i) {
        platform::ScsiDevice device = openEither(paths_[i]);
        if (!device.IsOpen()) continue;
        PassThroughTransport probe(std::move(device));
        cdrom::Inquiry(probe, identities_[i], true);
    }  // each probe handle closes here
    platform::ScsiDevice device = openEither(paths_[selected_]);
    if (!device.IsOpen()) return false;
    std::lock_guard<std::mutex> lock(requestMutex_);
    transport_ = std::make_unique<PassThroughTransport>(std::move(device));
    return true;
}

bool CdDevice::SelectDrive(int index) {
    modePrepared_.store(false);
    if (index < 0 || index >= driveCount_) return false;
    if (accessPath_ == AccessPath::PassThrough) {
        // No read-only retry here: a drive that opens only for reading cannot be chosen.
        platform::ScsiDevice device = platform::ScsiDevice::Open(paths_[index], true);
        if (!device.IsOpen()) return false;
        std::lock_guard<std::mutex> lock(requestMutex_);
        transport_ = std::make_unique<PassThroughTransport>(std::move(device));
    }
    selected_ = index;
    currentLetter_.store(letters_[index]);
    return true;
}

void CdDevice::SetDriveType(DriveType type) {
    driveType_.store(type);
    modePrepared_.store(false);
}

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

bool CdDevice::Inquiry(DriveIdentity& identity) {
    return cdrom::Inquiry(gate_, identity, accessPath_ == AccessPath::PassThrough);
}

bool CdDevice::ReadToc(std::uint8_t* buffer) {
    return cdrom::ReadToc(gate_, buffer, accessPath_ == AccessPath::PassThrough);
}

bool CdDevice::ReadAudio(const ReadRequest& request) {
    return cdrom::ReadAudio(gate_, driveType_.load(), request, modePrepared_);
}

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

bool CdDevice::IsOpen() const {
    std::lock_guard<std::mutex> lock(requestMutex_);
    return transport_ != nullptr;
}

}  // namespace velmora::cdrom
