#pragma once
// A drive as one process sees it: its configuration and disc, re-read whenever the
// drive command changes them, and the state the drive keeps between commands.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>

#include "disc_image.h"
#include "drive_commands.h"
#include "drive_folder.h"

namespace corvane {

class DriveRuntime {
public:
    explicit DriveRuntime(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Commands on one drive run one at a time, as on a real drive.
    std::mutex& mutex() { return mutex_; }

    // Brings configuration and disc up to date; false when the drive does not exist.
    // Call with mutex() held.
    bool Refresh();
    // True when this request is one of the first `failFirst` and is not delivered.
    bool DeliveryFails();

    const DriveConfig& config() const { return config_; }
    const DiscImage* disc() const { return disc_.get(); }
    DriveState& state() { return state_; }

private:
    std::filesystem::path folder_;
    std::mutex mutex_;
    bool haveConfig_ = false;
    struct stat configStat_ {};
    DriveConfig config_;
    std::unique_ptr<DiscImage> disc_;
    DriveState state_;
    bool failuresDone_ = false;
};

// The one runtime of drive `letter` in the drives folder `drives` in this process.
DriveRuntime& RuntimeFor(const std::filesystem::path& drives, char letter);

}  // namespace corvane
