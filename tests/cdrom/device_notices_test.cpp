// Media notices from the driver reach the handler on the watcher's own thread; stopping
// the watcher unsubscribes and joins.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/corvane_client.h"
#include "platform/device_notices.h"
#include "tests/cdrom/fake_corvane.h"

namespace velmora {
namespace {

class RecordingHandler : public platform::DeviceChangeHandler {
public:
    void OnMediaArrival(char letter) override { Add(std::string("+") + letter); }
    void OnMediaRemoval(char letter) override { Add(std::string("-") + letter); }

    bool WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return events_.size() >= count; });
    }
    std::string Events() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_str_;
    }
    std::thread::id thread;

private:
    void Add(const std::string& e) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(e);
        events_str_ += e;
        thread = std::this_thread::get_id();
        cv_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> events_;
    std::string events_str_;
};

TEST(CdromDeviceNotices, DriverNoticesArriveOnTheWatcherThreadInOrder) {
    test::FakeCorvane fake;
    platform::CorvaneClient client(fake.Api());
    RecordingHandler handler;
    {
        platform::DeviceNoticeWatcher watcher(handler, {false, &client, true});
        ASSERT_TRUE(watcher.SubscribedToDriver());
        ASSERT_NE(fake.callback, nullptr);
        // The driver calls from a thread of its own.
        std::thread driverThread([&] {
            fake.callback('e', 1, fake.callbackUser);
            fake.callback('E', 0, fake.callbackUser);
        });
        driverThread.join();
        ASSERT_TRUE(handler.WaitFor(2));
        EXPECT_EQ(handler.Events(), "+E-E");
        EXPECT_NE(handler.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(fake.unsubscribed, 1);
    EXPECT_EQ(fake.callback, nullptr);
}

TEST(CdromDeviceNotices, WatcherStopsPromptlyWhateverItWatches) {
    // With real drives on, the watcher listens to udev or polls; either way it must not
    // keep its owner waiting when it goes.
    for (bool realDrives : {false, true}) {
        RecordingHandler handler;
        const auto start = std::chrono::steady_clock::now();
        { platform::DeviceNoticeWatcher watcher(handler, {realDrives, nullptr, false}); }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << realDrives;
    }
}

}  // namespace
}  // namespace velmora
