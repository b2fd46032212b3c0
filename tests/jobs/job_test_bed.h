#pragma once
// A job's surroundings for tests: a private program folder, an event loop, the job host as
// main window (it stores log lines), and a dialog that records every message.
#include <QCoreApplication>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/settings.h"
#include "pipeline/job_host.h"
#include "pipeline/log_store.h"
#include "tests/support/temp_home.h"

namespace velmora::test {

struct RecordedMessage {
    std::uint32_t message;
    platform::WParam wParam;
    std::string text;  // lParam as text for item messages
};

class RecordingDialog : public platform::MessageTarget {
public:
    ~RecordingDialog() override { Detach(); }
    platform::LResult HandleMessage(std::uint32_t message, platform::WParam w, platform::LParam l) override;
    std::vector<RecordedMessage> messages;
    // Called after each message is recorded, on the dialog's thread (to cancel at a chosen
    // moment, say).
    std::function<void(const RecordedMessage&)> onMessage;
    int Count(std::uint32_t message) const;
};

class JobTestBed {
public:
    JobTestBed();
    ~JobTestBed();

    // Runs `step` on a worker thread while this thread delivers its messages.
    template <typename Step>
    auto RunOnWorker(Step step) {
        decltype(step()) result{};
        std::atomic<bool> done{false};
        std::thread worker([&] {
            result = step();
            platform::PostMessage(dialog.handle(), 0, 0, 0);  // wakes the loop below
            done = true;
        });
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        worker.join();
        QCoreApplication::processEvents();
        return result;
    }

    // Log lines with the time stamp cut off: "(...) Extracting x ..." -> "Extracting x ...".
    std::vector<std::string> LogLines() const;
    bool Logged(const std::string& fragment) const;

    TempHome home;
    JobHost host;
    RecordingDialog dialog;
    RipJob job;
};

// A CD-format WAV file of the given 16-bit samples.
void WriteCdWav(const std::string& path, const std::vector<std::int16_t>& samples, std::uint32_t rate = 44100,
                std::uint16_t channels = 2, std::uint16_t bits = 16);
std::vector<std::int16_t> ReadWavSamples(const std::string& path);

}  // namespace velmora::test
