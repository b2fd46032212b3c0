/*
 * Watches the drives folder for disc insertions and removals and reports them per drive letter
 * through a callback. Each subscription owns an inotify descriptor, an eventfd and a thread. The
 * thread sleeps in poll and, on any folder event, compares a fresh snapshot of disc ids with the
 * previous one; a changed id is reported as a removal followed by an insertion. Subscriptions live
 * in a registry under the id returned to the caller. Stopping one wakes its thread through the
 * eventfd and waits for it, unless the stop is called from that thread.
 */
#include "media_notices.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

#include "drive_folder.h"
#include "file_util.h"

namespace corvane {
namespace fs = std::filesystem;

namespace {

// IN_MOVED_TO catches drive.conf being replaced by rename, and IN_CLOSE_WRITE catches an in-place
// write. IN_CREATE and IN_DELETE catch a drive folder appearing or going, and IN_ONLYDIR makes a
// watch fail on anything that is not a folder.
constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_CLOSE_WRITE |
                                        IN_DELETE_SELF | IN_ONLYDIR;

struct Subscription {
    fs::path drives;
    MediaCallback callback = nullptr;
    void* user = nullptr;
    File inotify;
    File wake;  // eventfd that ends the thread
    std::map<char, std::string> discs;
    std::map<char, int> watches;
    std::thread thread;
    std::atomic<bool> stopped{false};
    std::mutex startMutex;  // held until `thread` is assigned

    void WatchDriveFolders();
    void Rescan();
    void Run();
};

// Setting stopped first keeps Rescan from calling back once stopping has begun; the eventfd write
// then wakes poll. A thread cannot join itself, so a stop from inside its own callback detaches
// instead.
void Stop(Subscription& sub) {
    sub.stopped = true;
    const std::uint64_t one = 1;
    if (::write(sub.wake.Descriptor(), &one, sizeof one) < 0) {
        // Cannot happen with a valid eventfd below its limit.
    }
    if (sub.thread.get_id() == std::this_thread::get_id()) {
        sub.thread.detach();  // called from its own callback: the thread ends after it returns
    } else if (sub.thread.joinable()) {
        sub.thread.join();
    }
}

// Subscriptions still open when the process ends are stopped before their threads'
// objects go away.
struct Registry {
    std::mutex mutex;
    std::map<int, std::shared_ptr<Subscription>> subscriptions;
    int nextId = 1;
    ~Registry() {
        for (auto& [id, sub] : subscriptions) Stop(*sub);
    }
};
Registry registry;

// A folder that is gone loses its entry, and a new drive folder gets a watch on the next rescan.
void Subscription::WatchDriveFolders() {
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        const fs::path folder = DriveFolder(drives, letter);
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) {
            watches.erase(letter);
            continue;
        }
        // Adding a watch twice for one folder returns the same descriptor.
        const int wd = ::inotify_add_watch(inotify.Descriptor(), folder.c_str(), kFolderEvents);
        if (wd >= 0) watches[letter] = wd;
    }
}

// Removals are reported before insertions, so a drive whose disc id changed gets 0 and then 1.
void Subscription::Rescan() {
    WatchDriveFolders();
    const auto now = SnapshotDiscs(drives);
    for (const auto& [letter, id] : discs) {
        auto it = now.find(letter);
        if ((it == now.end() || it->second != id) && !stopped) callback(letter, 0, user);
    }
    for (const auto& [letter, id] : now) {
        auto it = discs.find(letter);
        if ((it == discs.end() || it->second != id) && !stopped) callback(letter, 1, user);
    }
    discs = now;
}

void Subscription::Run() {
    { std::lock_guard<std::mutex> started(startMutex); }
    alignas(struct inotify_event) char events[8192];
    for (;;) {
        pollfd fds[2] = {{wake.Descriptor(), POLLIN, 0}, {inotify.Descriptor(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The eventfd is checked first, so a stop wins over pending folder events.
        if (fds[0].revents != 0) return;
        // Non-blocking reads drain every queued event, and then one rescan covers them all.
        if (fds[1].revents & POLLIN) {
            // The events only say that something changed; the drives are compared as a whole.
            while (::read(inotify.Descriptor(), events, sizeof events) > 0) {
            }
            Rescan();
        } else if (fds[1].revents != 0) {
            return;
        }
    }
}

}  // namespace

// Lists only letters whose config reads and holds an image, each mapped to its disc id.
std::map<char, std::string> SnapshotDiscs(const fs::path& drives) {
    std::map<char, std::string> discs;
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        DriveConfig config;
        std::string error;
        if (!ReadDriveConfig(DriveFolder(drives, letter), &config, &error)) continue;
        if (!config.image.empty()) discs[letter] = config.discId;
    }
    return discs;
}

// Returns 0 for a null callback or when a descriptor or the folder watch cannot be made; ids start
// at 1. The first snapshot is taken before the thread starts, so discs already inserted are not
// reported. The thread's lambda holds its own shared_ptr, so the Subscription outlives its
// registry entry until the thread ends.
int SubscribeMediaNotices(const fs::path& drives, MediaCallback callback, void* user) {
    if (callback == nullptr) return 0;
    auto sub = std::make_shared<Subscription>();
    sub->drives = drives;
    sub->callback = callback;
    sub->user = user;
    sub->inotify = File(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    sub->wake = File(::eventfd(0, EFD_CLOEXEC));
    if (!sub->inotify.IsOpen() || !sub->wake.IsOpen()) return 0;
    if (::inotify_add_watch(sub->inotify.Descriptor(), drives.c_str(), kFolderEvents) < 0) return 0;
    sub->WatchDriveFolders();
    sub->discs = SnapshotDiscs(drives);
    std::lock_guard<std::mutex> lock(registry.mutex);
    const int id = registry.nextId++;
    {
        std::lock_guard<std::mutex> starting(sub->startMutex);
        sub->thread = std::thread([sub] { sub->Run(); });
    }
    registry.subscriptions[id] = sub;
    return id;
}

// An unknown id is ignored. The entry leaves the registry under its lock, but Stop runs after the
// lock is released, so waiting for a running callback does not block other subscribe or
// unsubscribe calls.
void UnsubscribeMediaNotices(int id) {
    std::shared_ptr<Subscription> sub;
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        auto it = registry.subscriptions.find(id);
        if (it == registry.subscriptions.end()) return;
        sub = it->second;
        registry.subscriptions.erase(it);
    }
    Stop(*sub);
}

}  // namespace corvane
