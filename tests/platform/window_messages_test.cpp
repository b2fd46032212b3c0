/*
 * Checks posting and sending messages to a MessageTarget: messages from a worker thread arrive on
 * the thread running the Qt event loop in the order they were given, a send waits for its reply,
 * and a handle whose target is gone or is 0 accepts nothing and frees any sender waiting on it.
 */
#include "platform/window_messages.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/core_application.h"

namespace velmora::platform {
namespace {

class Recorder : public MessageTarget {
public:
    LResult HandleMessage(std::uint32_t message, WParam w, LParam l) override {
        seen.push_back(message);
        onThread = std::this_thread::get_id();
        // Answers w + l, so a test can tell which send the reply belongs to: 40 + 2 gives 42.
        return static_cast<LResult>(w) + l;
    }
    std::vector<std::uint32_t> seen;
    std::thread::id onThread;
};

TEST(WindowMessages, WorkerMessagesArriveOnTheTargetThreadInOrder) {
    test::CoreApplication();
    Recorder target;
    std::atomic<LResult> sent{0};
    std::thread worker([&] {
        PostMessage(target.handle(), 0x464, 1, 0);
        // The post before it must be handled first, and the worker stays blocked here until the
        // pump runs the send.
        sent = SendMessage(target.handle(), 0x47D, 40, 2);  // waits for the main thread
        PostMessage(target.handle(), 0x469, 3, 0);
    });
    // The main thread pumps events; without it the worker's send would never be answered.
    test::PumpEventsUntil([&] { return target.seen.size() == 3; });
    worker.join();
    EXPECT_EQ(target.seen, (std::vector<std::uint32_t>{0x464, 0x47D, 0x469}));
    EXPECT_EQ(sent.load(), 42);
    EXPECT_EQ(target.onThread, std::this_thread::get_id());
    // On its own thread a send is a direct call.
    EXPECT_EQ(SendMessage(target.handle(), 0x480, 5, 5), 10);
}

TEST(WindowMessages, DeadHandlesSwallowMessagesAndReleaseWaitingSenders) {
    test::CoreApplication();
    // Handle 0 names no target: the post fails and the send answers 0.
    EXPECT_FALSE(PostMessage(0, 0x464, 0, 0));
    EXPECT_EQ(SendMessage(0, 0x464, 1, 1), 0);

    auto target = std::make_unique<Recorder>();
    const WindowHandle handle = target->handle();
    PostMessage(handle, 0x464, 0, 0);  // queued, never delivered
    std::atomic<bool> senderBack{false};
    std::thread worker([&] {
        EXPECT_EQ(SendMessage(handle, 0x46C, 7, 0), 0);
        senderBack = true;
    });
    // Let the send be queued, then close the "dialog" without running its queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Destroying the target must answer the queued send with 0, or the join below would block for
    // ever.
    target.reset();
    worker.join();
    EXPECT_TRUE(senderBack);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(PostMessage(handle, 0x464, 0, 0));
    // The post queued before the reset must be dropped, not handed to the freed target.
    QCoreApplication::processEvents();  // nothing left to deliver to freed memory
}

}  // namespace
}  // namespace velmora::platform
