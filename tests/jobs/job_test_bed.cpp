/*
 * Implements the test bed's helpers: a single QCoreApplication made on first use and kept for the
 * whole process, a dialog that records each message it receives, setup that resets settings and
 * the log and wires the dialog and the host's cancel event into the job, searches over the stored
 * log lines, and a writer and reader for WAV files with a 44-byte header. A JobTestBed has to be
 * built before RunOnWorker is called, because its event loop needs App() to exist.
 */
#include "tests/jobs/job_test_bed.h"

#include <algorithm>
#include <cstdlib>

#include "platform/little_endian.h"
#include "pipeline/job_messages.h"

namespace velmora::test {
namespace {

// Every object is static and the application is never deleted, so each JobTestBed shares one
// instance, and argc and argv stay valid for as long as QCoreApplication refers to them.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "jobs_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

bool IsTextMessage(std::uint32_t m) {
    return m == msg::kItemStarted || m == msg::kEncodingStarted || m == msg::kDecodingStarted;
}

}  // namespace

platform::LResult RecordingDialog::HandleMessage(std::uint32_t message, platform::WParam w, platform::LParam l) {
    // Message 0 is the wake-up post that RunOnWorker sends. It is dropped here, so it never shows
    // up in messages or in Count.
    if (message == 0) return 0;
    // lParam is read as text only for the item, encoding and decoding start messages. For every
    // other message the text stays empty.
    messages.push_back({message, w, IsTextMessage(message) ? TextOf(l) : std::string()});
    if (onMessage) onMessage(messages.back());
    return 0;
}

int RecordingDialog::Count(std::uint32_t message) const {
    return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                          [&](const RecordedMessage& m) { return m.message == message; }));
}

JobTestBed::JobTestBed() {
    App();
    setenv("VELMORA_DESKTOP_HOOKS", "0", 1);
    // Resetting to defaults before LoadSettings keeps a value changed by an earlier test from
    // carrying over.
    Settings() = AppSettings{};
    LoadSettings();
    Log().Clear();
    host.SetDialog(dialog.handle());
    job.dialog = dialog.handle();
    // Because the job points at the host's event, a test that calls host.CancelEvent().Set()
    // cancels the running job.
    job.cancel = &host.CancelEvent();
}

JobTestBed::~JobTestBed() { Log().Clear(); }

std::vector<std::string> JobTestBed::LogLines() const {
    std::vector<std::string> out;
    for (const std::string& line : Log().Lines()) {
        // "(2026-01-01 00:00:00) text" or "[...] text": drop the 22-character stamp.
        out.push_back(line.size() > 22 ? line.substr(22) : line);
    }
    return out;
}

// Searches the raw lines, time stamp included, and returns true on the first line that contains
// the fragment anywhere.
bool JobTestBed::Logged(const std::string& fragment) const {
    for (const std::string& line : Log().Lines())
        if (line.find(fragment) != std::string::npos) return true;
    return false;
}

void WriteCdWav(const std::string& path, const std::vector<std::int16_t>& samples, std::uint32_t rate,
                std::uint16_t channels, std::uint16_t bits) {
    // Example: 5,000 samples give dataSize 10,000, a RIFF size of 10,036 and a file of 10,044
    // bytes.
    std::string bytes(44 + samples.size() * 2, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(bytes.data());
    const std::uint32_t dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    std::copy_n("RIFF", 4, bytes.begin());
    platform::PutLE32(p + 4, dataSize + 36);
    std::copy_n("WAVEfmt ", 8, bytes.begin() + 8);
    platform::PutLE32(p + 16, 16);
    platform::PutLE16(p + 20, 1);
    platform::PutLE16(p + 22, channels);
    platform::PutLE32(p + 24, rate);
    // Byte rate is rate × channels × bits / 8. For the defaults that is 44100 × 2 × 16 / 8 =
    // 176,400.
    platform::PutLE32(p + 28, rate * channels * bits / 8);
    platform::PutLE16(p + 32, static_cast<std::uint16_t>(channels * bits / 8));
    platform::PutLE16(p + 34, bits);
    std::copy_n("data", 4, bytes.begin() + 36);
    platform::PutLE32(p + 40, dataSize);
    for (std::size_t i = 0; i < samples.size(); ++i)
        platform::PutLE16(p + 44 + 2 * i, static_cast<std::uint16_t>(samples[i]));
    WriteFile(path, bytes);
}

std::vector<std::int16_t> ReadWavSamples(const std::string& path) {
    const std::string bytes = ReadFile(path);
    std::vector<std::int16_t> out;
    // Starts right after the 44 bytes and ignores the data size in the header. The test i + 1 <
    // size drops a trailing odd byte.
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<std::int16_t>(platform::GetLE16(reinterpret_cast<const std::uint8_t*>(bytes.data()) + i)));
    return out;
}

}  // namespace velmora::test
