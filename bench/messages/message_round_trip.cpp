// How long a worker waits when it sends a message to a target on the main thread (the way
// a job reports progress to its dialog), against the bare cost of waking another thread
// and being woken by it (a condition-variable ping-pong). Both sides of each hand-off are
// asleep in between, as a dialog is between two progress reports.
//
// Usage: message_round_trip [COUNT] [GAP_MICROSECONDS]
//   GAP is the work the sender does between two sends (busy, as a pass over a file does).
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/window_messages.h"

namespace {

using Clock = std::chrono::steady_clock;

void Busy(std::chrono::microseconds gap) {
    const auto until = Clock::now() + gap;
    while (Clock::now() < until) {
    }
}

struct Stats {
    double median, p90, p99, mean, slowShare;
};

Stats Summarize(std::vector<double> us) {
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double u : us) sum += u;
    const auto at = [&](double q) { return us[static_cast<std::size_t>(q * (us.size() - 1))]; };
    const double slow = static_cast<double>(std::count_if(us.begin(), us.end(), [](double u) { return u > 50; }));
    return {at(0.5), at(0.9), at(0.99), sum / us.size(), slow / us.size()};
}

void Print(const char* name, const Stats& s) {
    std::printf("%-28s median %7.1f us  p90 %7.1f us  p99 %7.1f us  mean %7.1f us  over 50 us: %4.1f%%\n", name,
                s.median, s.p90, s.p99, s.mean, 100 * s.slowShare);
}

class Counter : public velmora::platform::MessageTarget {
public:
    velmora::platform::LResult HandleMessage(std::uint32_t, velmora::platform::WParam w,
                                             velmora::platform::LParam) override {
        return static_cast<velmora::platform::LResult>(w + 1);
    }
};

// The worker sends, the main thread's event loop answers.
std::vector<double> SentMessages(int count, std::chrono::microseconds gap) {
    Counter target;
    std::vector<double> us;
    us.reserve(count);
    std::thread worker([&] {
        for (int i = 0; i < count; ++i) {
            Busy(gap);
            const auto start = Clock::now();
            velmora::platform::SendMessage(target.handle(), 0x464, static_cast<velmora::platform::WParam>(i), 0);
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    worker.join();
    return us;
}

// The same hand-off with nothing but a mutex and two condition variables.
std::vector<double> PingPong(int count, std::chrono::microseconds gap) {
    std::mutex mutex;
    std::condition_variable request, reply;
    int asked = 0, answered = 0;
    bool stop = false;
    std::thread answerer([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            request.wait(lock, [&] { return stop || asked > answered; });
            if (stop) return;
            answered = asked;
            reply.notify_one();
        }
    });
    std::vector<double> us;
    us.reserve(count);
    for (int i = 0; i < count; ++i) {
        Busy(gap);
        const auto start = Clock::now();
        std::unique_lock lock(mutex);
        ++asked;
        request.notify_one();
        reply.wait(lock, [&] { return answered == asked; });
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    request.notify_one();
    answerer.join();
    return us;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const std::chrono::microseconds gap(argc > 2 ? std::atoi(argv[2]) : 40);
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");  // as velmora-cli runs
    QCoreApplication app(argc, argv);
    std::printf("%d round trips, %lld us of work between two\n", count, static_cast<long long>(gap.count()));
    Print("SendMessage to main thread", Summarize(SentMessages(count, gap)));
    Print("condition-variable ping-pong", Summarize(PingPong(count, gap)));
    return 0;
}
