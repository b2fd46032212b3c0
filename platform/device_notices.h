#pragma once
// Media arrival and removal notices for the CD-ROM drives: udev "change" events of the
// sr block devices for real drives (polling of the drive status where udev is missing),
// and the Corvane driver's notices for its virtual drives. One watcher object runs its own
// thread and calls the handler from it; destroying the watcher stops the thread.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace velmora::platform {

class CorvaneClient;

// The main window implements this; calls arrive on the watcher's thread, so the receiver
// hands them to its own thread. `letter` is the drive's upper-case letter.
class DeviceChangeHandler {
public:
    virtual ~DeviceChangeHandler() = default;
    virtual void OnMediaArrival(char letter) = 0;
    virtual void OnMediaRemoval(char letter) = 0;
};

class DeviceNoticeWatcher {
public:
    struct Sources {
        bool realDrives = true;  // udev (or polling) for /dev/srN
        // Driver notices: nullptr takes the process's client when the driver is installed.
        const CorvaneClient* corvane = nullptr;
        bool driverNotices = true;
    };

    DeviceNoticeWatcher(DeviceChangeHandler& handler, Sources sources);
    explicit DeviceNoticeWatcher(DeviceChangeHandler& handler) : DeviceNoticeWatcher(handler, Sources{}) {}
    ~DeviceNoticeWatcher();
    DeviceNoticeWatcher(const DeviceNoticeWatcher&) = delete;
    DeviceNoticeWatcher& operator=(const DeviceNoticeWatcher&) = delete;

    // True while the driver's notices reach this watcher.
    bool SubscribedToDriver() const { return subscription_ > 0; }

private:
    struct Notice {
        char letter;
        bool arrived;
    };
    static void DriverCallback(char letter, int arrived, void* user);
    void Enqueue(char letter, bool arrived);
    void Run();
    void DeliverQueued();

    DeviceChangeHandler& handler_;
    Sources sources_;
    const CorvaneClient* corvane_ = nullptr;
    int subscription_ = 0;
    int wakeFd_ = -1;  // eventfd: new driver notices or stop
    std::atomic<bool> stop_{false};
    std::mutex queueMutex_;
    std::deque<Notice> queue_;
    std::thread thread_;
};

}  // namespace velmora::platform
