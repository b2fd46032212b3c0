/*
 * Keeps one process's cached view of a drive in step with its drive.conf. Refresh stats the file
 * on every call and re-parses only when the file's identity changes. A new drive id resets the
 * command state, a new disc id or image path reloads the disc, and every re-read re-arms the
 * shared failure check. RuntimeFor hands out one long-lived DriveRuntime per drive folder.
 */
#include "drive_runtime.h"

#include <cstdio>
#include <map>

namespace corvane {

namespace {
// Inode, device, size and both timestamps must all match. Since drive.conf is replaced by rename,
// a rewrite shows up as a new inode even within one timestamp tick.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}
}  // namespace

bool DriveRuntime::Refresh() {
    const std::filesystem::path configPath = folder_ / kConfigFileName;
    struct stat st {};
    if (::stat(configPath.c_str(), &st) != 0) {
        haveConfig_ = false;
        disc_.reset();
        return false;
    }
    if (haveConfig_ && SameFile(st, configStat_)) return true;

    DriveConfig fresh;
    std::string error;
    if (!ReadDriveConfig(folder_, &fresh, &error)) {
        std::fprintf(stderr, "corvane: %s\n", error.c_str());
        haveConfig_ = false;
        disc_.reset();
        return false;
    }
    if (!haveConfig_ || fresh.driveId != config_.driveId) {
        state_ = DriveState{};  // a newly added drive starts from its power-on state
    }
    if (!haveConfig_ || fresh.discId != config_.discId || fresh.image != config_.image) {
        disc_.reset();
        if (!fresh.image.empty()) {
            disc_ = DiscImage::Load(fresh.image, &error);
            if (!disc_) std::fprintf(stderr, "corvane: drive %s: %s\n", folder_.filename().c_str(), error.c_str());
        }
    }
    config_ = std::move(fresh);
    configStat_ = st;
    haveConfig_ = true;
    // After an insert or re-add, this process consults the shared counter again; with failFirst 0
    // it never does.
    failuresDone_ = config_.failFirst == 0;
    return true;
}

// Once the counter refuses, the answer stays false without taking the file lock again until the
// next re-read.
bool DriveRuntime::DeliveryFails() {
    if (failuresDone_) return false;
    if (ConsumeDeliveryFailure(folder_, config_.failFirst)) return true;
    failuresDone_ = true;
    return false;
}

DriveRuntime& RuntimeFor(const std::filesystem::path& drives, char letter) {
    static std::mutex registryMutex;
    // Entries are never removed, so returned references stay valid for the life of the process.
    static std::map<std::string, std::unique_ptr<DriveRuntime>> registry;
    const std::filesystem::path folder = DriveFolder(drives, letter);
    std::lock_guard<std::mutex> lock(registryMutex);
    auto& slot = registry[folder.string()];
    if (!slot) slot = std::make_unique<DriveRuntime>(folder);
    return *slot;
}

}  // namespace corvane
