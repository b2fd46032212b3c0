/*
 * Watches the CD-ROM drives for media arriving and leaving, and reports each change to a
 * DeviceChangeHandler from one background thread. The Corvane driver's callbacks only queue a
 * Notice and signal the eventfd, so the handler never runs on the driver's thread. Run waits on
 * that eventfd, and on a udev monitor of block disks when one can be set up. Without the monitor
 * it rereads the drive status of nodes 0 to 7 every two seconds. The destructor unsubscribes, sets
 * stop_ and signals the eventfd before joining, so the thread also wakes from a poll that has no
 * timeout.
 */
#include "platform/device_notices.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/corvane_client.h"
#include "platform/system_info.h"

#ifdef VELMORA_HAVE_UDEV
#include <libudev.h>
#endif

namespace velmora::platform {
namespace {

constexpr int kPollIntervalMs = 2000;  // drive-status polling where udev is missing
constexpr int kPolledDrives = 8;

// "sr3" -> 3; -1 for any other name.
[[maybe_unused]] int NodeOfSrName(const char* name) {
    if (!name || std::strncmp(name, "sr", 2) != 0) return -1;
    const char* digits = name + 2;
    if (!*digits) return -1;
    int n = 0;
    for (const char* p = digits; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        n = n * 10 + (*p - '0');
        // The bound is checked inside the loop, so a long digit string is refused before n can
        // overflow; "sr3" gives 3, "sr" and "sr3a" give -1.
        if (n > kLastDriveLetter - kFirstDriveLetter) return -1;  // letters end at Z
    }
    return n;
}

#ifdef VELMORA_HAVE_UDEV
struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};
using UdevPtr = std::unique_ptr<udev, UdevDeleter>;
using MonitorPtr = std::unique_ptr<udev_monitor, UdevDeleter>;
using DevicePtr = std::unique_ptr<udev_device, UdevDeleter>;
#endif

// Media presence of /dev/srN by the drive-status ioctl; false when it cannot be asked.
bool PolledMediaPresent(int node) {
    const int fd = ::open(DeviceNode(node).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // Only CDS_DISC_OK counts as media, so an open tray, an empty drive or a drive that is not
    // ready all read as absent.
    const int status = ::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
    ::close(fd);
    return status == CDS_DISC_OK;
}

}  // namespace

DeviceNoticeWatcher::DeviceNoticeWatcher(DeviceChangeHandler& handler, Sources sources)
    : handler_(handler), sources_(sources) {
    // An eventfd counts its writes, so several notices queued before the thread reads it cost only
    // one wake-up, and that wake-up delivers all of them.
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (sources_.driverNotices) {
        corvane_ = sources_.corvane;
        // Without a client of its own, the watcher takes the process-wide shared client, and only
        // when the driver is installed.
        if (!corvane_ && CorvaneDriverInstalled()) corvane_ = &CorvaneClient::Shared();
        if (corvane_) subscription_ = corvane_->Subscribe(&DeviceNoticeWatcher::DriverCallback, this);
    }
    thread_ = std::thread([this] { Run(); });
}

DeviceNoticeWatcher::~DeviceNoticeWatcher() {
    // Unsubscribe first: no driver thread may call into this object once it is gone.
    if (corvane_ && subscription_ > 0) corvane_->Unsubscribe(subscription_);
    subscription_ = 0;
    stop_.store(true);
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void DeviceNoticeWatcher::DriverCallback(char letter, int arrived, void* user) {
    static_cast<DeviceNoticeWatcher*>(user)->Enqueue(letter, arrived != 0);
}

void DeviceNoticeWatcher::Enqueue(char letter, bool arrived) {
    // Lower-case letters are folded to upper case because handlers expect upper-case letters; any
    // other character passes through unchanged.
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        queue_.push_back({letter, arrived});
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void DeviceNoticeWatcher::DeliverQueued() {
    std::deque<Notice> pending;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        // The queue is swapped out under the lock, so handler calls run without queueMutex_ held
        // and the driver thread can keep queueing meanwhile.
        pending.swap(queue_);
    }
    for (const Notice& n : pending) {
        // Once stopping has begun, the rest of the batch is dropped.
        if (stop_.load()) return;
        if (n.arrived)
            handler_.OnMediaArrival(n.letter);
        else
            handler_.OnMediaRemoval(n.letter);
    }
}

void DeviceNoticeWatcher::Run() {
    int udevFd = -1;
#ifdef VELMORA_HAVE_UDEV
    UdevPtr udevContext;
    MonitorPtr monitor;
    if (sources_.realDrives) {
        udevContext.reset(udev_new());
        if (udevContext) monitor.reset(udev_monitor_new_from_netlink(udevContext.get(), "udev"));
        if (monitor && udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "block", "disk") >= 0 &&
            udev_monitor_enable_receiving(monitor.get()) >= 0)
            udevFd = udev_monitor_get_fd(monitor.get());
        else
            monitor.reset();
    }
#endif
    // Without a udev monitor, real drives are polled for a change of media presence.
    const bool polling = sources_.realDrives && udevFd < 0;
    // Presence is read once before the loop, so a disc already in a drive at start is not reported
    // as an arrival.
    std::array<bool, kPolledDrives> present{};
    if (polling)
        for (int i = 0; i < kPolledDrives; ++i) present[i] = PolledMediaPresent(i);

    while (!stop_.load()) {
        std::array<pollfd, 2> fds{};
        fds[0] = {wakeFd_, POLLIN, 0};
        fds[1] = {udevFd, POLLIN, 0};
        // When udevFd is -1, only the eventfd is passed to poll.
        const int count = udevFd >= 0 ? 2 : 1;
        // The timeout is -1 when udev works, so the thread sleeps until an event or a wake-up.
        const int rc = ::poll(fds.data(), count, polling ? kPollIntervalMs : -1);
        if (stop_.load()) break;
        // An interrupted poll goes round again; any other poll error ends the thread.
        if (rc < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            std::uint64_t value = 0;
            // The read resets the eventfd counter to zero, so the next poll blocks again.
            [[maybe_unused]] ssize_t n = ::read(wakeFd_, &value, sizeof value);
            DeliverQueued();
        }
#ifdef VELMORA_HAVE_UDEV
        if (count == 2 && (fds[1].revents & POLLIN)) {
            DevicePtr device(udev_monitor_receive_device(monitor.get()));
            if (device) {
                const char* action = udev_device_get_action(device.get());
                // A real drive's letter depends on the virtual drives beside it, so it is
                // looked up when the notice comes.
                const int node = NodeOfSrName(udev_device_get_sysname(device.get()));
                const char letter = node >= 0 ? LetterOfRealDrive(node) : 0;
                const char* changed = udev_device_get_property_value(device.get(), "DISK_MEDIA_CHANGE");
                // Only "change" events whose DISK_MEDIA_CHANGE is "1" count. ID_CDROM_MEDIA "1"
                // means arrival; any other value, or no value, means removal.
                if (letter && action && std::strcmp(action, "change") == 0 && changed &&
                    std::strcmp(changed, "1") == 0) {
                    const char* media = udev_device_get_property_value(device.get(), "ID_CDROM_MEDIA");
                    if (media && std::strcmp(media, "1") == 0)
                        handler_.OnMediaArrival(letter);
                    else
                        handler_.OnMediaRemoval(letter);
                }
            }
        }
#endif
        if (polling) {
            for (int i = 0; i < kPolledDrives && !stop_.load(); ++i) {
                const bool now = PolledMediaPresent(i);
                // Only a change since the last pass is reported, so a disc swapped within one
                // interval goes unseen.
                if (now == present[i]) continue;
                present[i] = now;
                const char letter = LetterOfRealDrive(i);
                // The new state is stored even when the node has no letter, so it is not reported
                // later either.
                if (!letter) continue;
                if (now)
                    handler_.OnMediaArrival(letter);
                else
                    handler_.OnMediaRemoval(letter);
            }
        }
    }
}

}  // namespace velmora::platform
