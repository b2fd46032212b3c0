// The CD audio device on a virtual drive holding the demo disc: the bytes that reach the
// default PCM device (ALSA's file plugin over null), the silent sink's real time, pause and
// resume, completion notices, shared opens, the track table and eject; unreadable
// frames, commands while a read is held at the drive, and outputs whose delay never ends.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "app/settings.h"
#include "cddb/cddb_context.h"
#include "platform/corvane_client.h"
#include "player/cd_audio_device.h"
#include "player/cd_audio_player.h"
#include "tests/support/pcm_capture.h"
#include "tests/support/temp_home.h"
#include "tests/support/virtual_drive.h"

namespace velmora::player {
namespace {

using namespace std::chrono_literals;

// One QCoreApplication for the whole process, made on the first call and never deleted; argc and
// argv are static because Qt keeps using them for the life of the application.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "player_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

template <typename Done>
bool SpinUntil(Done done, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Counts the completion notices a window would get.
struct NoticeWindow : platform::MessageTarget {
    std::vector<platform::LParam> notices;
    platform::LResult HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override {
        // Only successful completion notices are kept, with their lParam, the id of the device
        // whose play ended.
        if (message == kCdAudioNotifyMessage && wParam == kNotifySuccessful) notices.push_back(lParam);
        return 0;
    }
};

// The demo disc image lies beside the test binaries' folder.
std::string DemoFolder() { return test::BinDir() + "/../demo-disc/"; }

// The default PCM device of every ALSA open in this process: the file plugin writing raw
// bytes to a file over the null device. ALSA reads its configuration once per process.
const std::string& PcmCapture() {
    // Runs once per process: the configuration must be written and ALSA_CONFIG_PATH set before the
    // first ALSA open in the process.
    static const std::string capture = [] {
        // The folder name carries the process id, so test processes running side by side never
        // write to the same capture.
        const std::string folder = std::filesystem::temp_directory_path() / ("velmora-alsa-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        test::WriteFile(folder + "/asound.conf", "pcm.!default {\n type file\n slave { pcm { type null } }\n file \"" +
                                                     folder + "/out.raw\"\n format \"raw\"\n}\n");
        ::setenv("ALSA_CONFIG_PATH", (folder + "/asound.conf").c_str(), 1);
        return folder + "/out.raw";
    }();
    return capture;
}

// A driver client that keeps audio reads (READ CD) at the drive while `hold` is set, as a
// drive working through time-outs and retries would.
struct HeldReads {
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline bool hold = false;
    static inline int held = 0;

    static int DeviceIoControl(CorvaneHandle* handle, std::uint32_t code, void* in, std::uint32_t inSize, void* out,
                               std::uint32_t outSize, std::uint32_t* returned) {
        const auto* record = static_cast<const std::uint8_t*>(in);
        // Only requests long enough to hold a command block and whose command byte is 0xBE are
        // held; every other request passes straight through.
        if (inSize >= platform::kCorvaneRequestSize && record[platform::corvane_request::kCdb] == 0xBE) {
            std::unique_lock<std::mutex> lock(mutex);
            // Counts the held read and wakes anyone waiting on `held`, then sleeps until Release
            // clears `hold`.
            if (hold) {
                ++held;
                changed.notify_all();
                changed.wait(lock, [] { return !hold; });
            }
        }
        // Held or not, the request then goes to the shared client's own call.
        return platform::CorvaneClient::Shared().api().deviceIoControl(handle, code, in, inSize, out, outSize, returned);
    }
    // A copy of the shared client's table with only the control call replaced.
    static platform::CorvaneApi Api() {
        platform::CorvaneApi api = platform::CorvaneClient::Shared().api();
        api.deviceIoControl = &DeviceIoControl;
        return api;
    }
    // Clears `hold` under the mutex and wakes every held read; calling it with nothing held does
    // no harm.
    static void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        hold = false;
        changed.notify_all();
    }
};

// An output whose delay never comes down to 0, as some sound-server plugins report it.
class LaggingOutput : public platform::PcmOutput {
public:
    LaggingOutput() : inner_(platform::OpenSilentSink(1500)) {}
    long WaitForRoom(int ms) override { return inner_->WaitForRoom(ms); }
    bool Write(const std::uint8_t* data, long frames) override { return inner_->Write(data, frames); }
    // A constant 2205 frames more than the silent sink reports, so the delay never reaches 0.
    long Delay() override { return inner_->Delay() + 2205; }
    void Flush() override { inner_->Flush(); }
    void Drop() override { inner_->Drop(); }
    bool Silent() const override { return true; }

private:
    std::unique_ptr<platform::PcmOutput> inner_;
};

class CdAudioDeviceTest : public ::testing::Test {
protected:
    // Each test gets fresh settings and a drive D made in its own temporary folder, holding the
    // demo disc, with output to the silent sink unless the test chooses otherwise.
    void SetUp() override {
        App();
        Settings() = AppSettings{};
        std::filesystem::create_directories(home_.path("drives"));
        setenv("CORVANE_DRIVES", home_.path("drives").c_str(), 1);
        ASSERT_EQ(test::CorvaneDrive("add D --type 0"), 0);
        ASSERT_EQ(test::CorvaneDrive("insert D " + DemoFolder() + "demo.cue"), 0);
        CdAudioUseSilentOutput(true);
    }
    void TearDown() override {
        // Held reads are let go before the devices are closed, and the output and client hooks are
        // reset so the next test starts with the defaults.
        HeldReads::Release();
        for (std::uint32_t id : open_) CdAudioClose(id);
        CdAudioUseSilentOutput(false);
        CdAudioUseOutput(nullptr);
        CdAudioUseCorvaneClient(nullptr);
        unsetenv("CORVANE_DRIVES");
    }

    // Ids of successful opens are recorded for TearDown; a failed open leaves `id` at 0, which is
    // not recorded.
    std::uint32_t Open(char letter = 'D') {
        std::uint32_t id = 0;
        EXPECT_EQ(CdAudioOpen(letter, id), kDeviceOk);
        if (id != 0) open_.push_back(id);
        return id;
    }
    static double Seconds(std::uint32_t tmsf) {
        // Position within the track in seconds, at 75 frames a second: 0:03.00 gives 3.0.
        return TmsfMinute(tmsf) * 60 + TmsfSecond(tmsf) + TmsfFrame(tmsf) / 75.0;
    }

    test::TempHome home_;
    std::vector<std::uint32_t> open_;
};

TEST_F(CdAudioDeviceTest, PlaysTheRangeToTheDefaultPcmByteForByte) {
    const std::string capture = PcmCapture();
    std::filesystem::remove(capture);
    // This test uses the real default PCM device, which PcmCapture turned into a file.
    CdAudioUseSilentOutput(false);
    const std::uint32_t id = Open();
    cdrom::DiscToc toc;
    ASSERT_TRUE(CdAudioDeviceToc(id, toc));
    // Track 2 from 0:01.10 to 0:03.00: 140 frames, not a whole number of reads.
    ASSERT_EQ(CdAudioPlay(id, PackTmsf(2, 0, 1, 10), PackTmsf(2, 0, 3, 0), 0), kDeviceOk);
    bool completed = false;
    // `completed` latches, so a completion taken on one pass is not lost on the next.
    ASSERT_TRUE(SpinUntil([&] { return completed = completed || CdAudioTakeCompletion(id); }));
    ASSERT_EQ(CdAudioClose(id), kDeviceOk);  // the output is closed and flushed
    open_.clear();

    const std::string image = test::ReadFile(DemoFolder() + "demo.bin");
    // The play starts 0:01.10 into track 2, that is 75 + 10 = 85 frames past the track's start;
    // 0:03.00 is 225 frames in, so 225 - 85 = 140 frames are heard.
    const std::size_t first = (toc.tracks[1].start + 85) * cdrom::kFrameBytes;
    const std::string heard = test::ReadFile(capture);
    // Exactly the 140 frames of the range reach the output, with no padding to a whole read.
    ASSERT_EQ(heard.size(), 140 * cdrom::kFrameBytes);
    EXPECT_TRUE(heard == image.substr(first, heard.size()));
}

TEST_F(CdAudioDeviceTest, SilentSinkKeepsRealTimeAndPauseKeepsThePositionToTheFrame) {
    const std::uint32_t id = Open();
    ASSERT_EQ(CdAudioPlay(id, PackTmsf(1, 0, 2, 0), PackTmsf(1, 0, 20, 0), 0), kDeviceOk);
    std::this_thread::sleep_for(1000ms);
    std::uint32_t at = 0;
    ASSERT_EQ(CdAudioPosition(id, at), kDeviceOk);
    EXPECT_EQ(TmsfTrack(at), 1u);
    // Started at 0:02 and played for 1 s of real time, the position is near 3.0 s.
    EXPECT_NEAR(Seconds(at), 3.0, 0.15);

    ASSERT_EQ(CdAudioPause(id), kDeviceOk);
    std::uint32_t paused = 0, later = 0;
    CdAudioPosition(id, paused);
    std::this_thread::sleep_for(300ms);
    CdAudioPosition(id, later);
    // While paused the position holds to the frame.
    EXPECT_EQ(later, paused);

    ASSERT_EQ(CdAudioResume(id), kDeviceOk);
    std::this_thread::sleep_for(500ms);
    CdAudioPosition(id, later);
    EXPECT_NEAR(Seconds(later) - Seconds(paused), 0.5, 0.15);

    ASSERT_EQ(CdAudioStop(id), kDeviceOk);
    CdAudioPosition(id, paused);
    std::this_thread::sleep_for(200ms);
    CdAudioPosition(id, later);
    EXPECT_EQ(later, paused);
    // A stopped play is not reported as completed.
    EXPECT_FALSE(CdAudioTakeCompletion(id));
}

TEST_F(CdAudioDeviceTest, OnlyAPlayHeardToItsEndIsReported) {
    NoticeWindow window;
    const std::uint32_t id = Open();
    QElapsedTimer clock;
    clock.start();
    // Superseded, then stopped: no notice. Then half a second played to its end: one.
    ASSERT_EQ(CdAudioPlay(id, PackTmsf(3, 0, 0, 0), PackTmsf(3, 0, 10, 0), window.handle()), kDeviceOk);
    // This play replaces the first one, and the stop then ends it, so neither may be reported.
    ASSERT_EQ(CdAudioPlay(id, PackTmsf(3, 0, 5, 0), PackTmsf(3, 0, 10, 0), window.handle()), kDeviceOk);
    ASSERT_EQ(CdAudioStop(id), kDeviceOk);
    clock.restart();
    // 0:01.00 to 0:01.37 is 37 frames, about 0.49 s at 75 frames a second.
    ASSERT_EQ(CdAudioPlay(id, PackTmsf(4, 0, 1, 0), PackTmsf(4, 0, 1, 37), window.handle()), kDeviceOk);
    ASSERT_TRUE(SpinUntil([&] { return !window.notices.empty(); }));
    EXPECT_GE(clock.elapsed(), 450);  // in real time, not as fast as the disc reads
    // Waits 300 ms more so a second, late notice would be caught.
    SpinUntil([] { return false; }, 300);
    EXPECT_EQ(window.notices, std::vector<platform::LParam>{static_cast<platform::LParam>(id)});
    std::uint32_t at = 0;
    CdAudioPosition(id, at);
    // The position ends exactly at the end of the range.
    EXPECT_EQ(at, PackTmsf(4, 0, 1, 37));
}

// The CDDB workers' marker for "the current drive" must never name an open device, even
// once the ids have wrapped around.
TEST(CdAudioDeviceIds, StayInTheirRangeAndNeverMeetTheCddbCurrentDriveMarker) {
    // The marker is either 0 or outside the range of device ids.
    static_assert(cddb::kCurrentDriveDevice == 0 || cddb::kCurrentDriveDevice > kLastDeviceId);
    const auto none = [](std::uint32_t) { return false; };
    struct Case {
        std::uint32_t last;
        std::uint32_t next;
    };
    // After kLastDeviceId the ids start again at 1, and a `last` outside the range also gives 1.
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{kLastDeviceId - 1, kLastDeviceId}, Case{kLastDeviceId, 1},
                          Case{0xFFFFFFFE, 1}, Case{0xFFFFFFFF, 1}})
        EXPECT_EQ(NextDeviceId(c.last, none), c.next) << c.last;
    // Ids still open are passed over, across the wrap too.
    const auto low = [](std::uint32_t id) { return id <= 3; };
    // From kLastDeviceId the id wraps to 1, but 1 to 3 are still open, so 4 is given.
    EXPECT_EQ(NextDeviceId(kLastDeviceId, low), 4u);
}

TEST_F(CdAudioDeviceTest, SharedOpensTrackTableBadRequestsAndEject) {
    const std::uint32_t a = Open();
    const std::uint32_t b = Open();
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_NE(a, cddb::kCurrentDriveDevice);
    EXPECT_NE(b, cddb::kCurrentDriveDevice);
    std::uint32_t unused = 0;
    // No drive Q exists; the open fails and leaves `id` untouched.
    EXPECT_EQ(CdAudioOpen('Q', unused), kDeviceNoDrive);
    EXPECT_EQ(unused, 0u);

    CCdAudioPlayer player;
    // The player takes a drive index counted from 0, so D is 3.
    ASSERT_TRUE(player.Open('D' - 'A'));
    PlayerTrackTable table;
    ASSERT_TRUE(player.ReadTrackTable(table));
    ASSERT_EQ(table.count, 4);
    EXPECT_EQ(table.tracks[1].start, PackTmsf(2, 0, 0, 0));
    // Track starts are packed as TMSF, lengths as MSF.
    EXPECT_EQ(table.tracks[0].length, PackMsf(0, 24, 0));
    std::string identity;
    ASSERT_TRUE(player.MediaIdentity(identity));
    cdrom::DiscToc toc;
    ASSERT_TRUE(CdAudioDeviceToc(b, toc));
    // The player reports the media identity as the decimal text of cdrom::MediaIdentity over the
    // raw table of contents.
    EXPECT_EQ(identity, std::to_string(cdrom::MediaIdentity(toc.raw.data())));

    // Out of the disc, reversed, or an unknown device: refused, nothing plays.
    EXPECT_EQ(CdAudioPlay(a, PackTmsf(5, 0, 0, 0), PackTmsf(5, 0, 1, 0), 0), kDeviceBadPosition);
    EXPECT_EQ(CdAudioPlay(a, PackTmsf(2, 0, 2, 0), PackTmsf(2, 0, 1, 0), 0), kDeviceBadPosition);
    // Minute 9 of track 4 lies past the end of the disc.
    EXPECT_EQ(CdAudioPlay(a, PackTmsf(4, 9, 0, 0), PackTmsf(4, 9, 1, 0), 0), kDeviceBadPosition);
    // Device id 0 is never given out, so it is refused as unknown.
    EXPECT_EQ(CdAudioPlay(0, PackTmsf(1, 0, 0, 0), PackTmsf(1, 0, 1, 0), 0), kDeviceInvalidId);
    EXPECT_FALSE(player.PlayTrack(9));
    EXPECT_EQ(player.LastError(), kDeviceBadPosition);

    ASSERT_TRUE(player.Eject());
    EXPECT_FALSE(player.Ready());
    // After the eject, the other open device sees no disc either.
    EXPECT_FALSE(CdAudioDeviceToc(a, toc));
    EXPECT_FALSE(player.ReadTrackTable(table));
    EXPECT_EQ(table.count, 0);
}

TEST_F(CdAudioDeviceTest, ADataTrackMakesTheCountMinusOne) {
    // 300 frames of zeros: an audio track from 0:00:00, then a data track from 0:02:00.
    test::WriteFile(home_.path("mixed/mixed.bin"), std::string(300 * cdrom::kFrameBytes, '\0'));
    test::WriteFile(home_.path("mixed/mixed.cue"), "FILE \"mixed.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                                   "  TRACK 02 MODE1/2352\n    INDEX 01 00:02:00\n");
    ASSERT_EQ(test::CorvaneDrive("insert D " + home_.path("mixed/mixed.cue").string()), 0);
    CCdAudioPlayer player;
    ASSERT_TRUE(player.Open('D' - 'A'));
    PlayerTrackTable table;
    EXPECT_TRUE(player.ReadTrackTable(table));
    // A disc holding a data track reports its track count as -1.
    EXPECT_EQ(table.count, -1);
}

TEST_F(CdAudioDeviceTest, UnreadableFramesPlayAsSilenceAndThePlayGoesOnToItsEnd) {
    cdrom::DiscToc toc;
    ASSERT_TRUE(CdAudioDeviceToc(Open(), toc));
    const std::uint32_t track2 = toc.tracks[1].start;
    // Frames 30 to 34 of track 2 are unreadable: they lie in the play's third read (frames
    // 30 to 54, after reads of 5 and 25 frames), which becomes silence.
    ASSERT_EQ(test::CorvaneDrive("add E --type 0 --bad " + std::to_string(track2 + 30) + "-" +
                                 std::to_string(track2 + 34)),
              0);
    ASSERT_EQ(test::CorvaneDrive("insert E " + DemoFolder() + "demo.cue"), 0);
    // The capture is shared with the output factory, so its bytes can still be read after the
    // device has let go of the output.
    auto captured = std::make_shared<test::CapturedPcm>();
    CdAudioUseOutput([captured] { return std::make_unique<test::CapturePcm>(captured); });
    NoticeWindow window;
    const std::uint32_t id = Open('E');

    // stderr is captured to check the log line about unreadable frames.
    testing::internal::CaptureStderr();
    ASSERT_EQ(CdAudioPlay(id, PackTmsf(2, 0, 0, 0), PackTmsf(2, 0, 2, 0), window.handle()), kDeviceOk);
    const bool ended = SpinUntil([&] { return !window.notices.empty(); });
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);  // the next marked track can follow
    std::uint32_t at = 0;
    CdAudioPosition(id, at);
    EXPECT_EQ(at, PackTmsf(2, 0, 2, 0));

    // 0:00.00 to 0:02.00 of track 2 is 150 frames.
    std::string expected = test::ReadFile(DemoFolder() + "demo.bin").substr(track2 * cdrom::kFrameBytes, 150 * cdrom::kFrameBytes);
    // The whole third read, frames 30 up to but not including 55, is expected as zeros, not only
    // the five bad frames.
    std::fill(expected.begin() + 30 * cdrom::kFrameBytes, expected.begin() + 55 * cdrom::kFrameBytes, '\0');
    const std::string heard = captured->Bytes();
    ASSERT_EQ(heard.size(), expected.size());
    EXPECT_TRUE(heard == expected);
    EXPECT_NE(log.find("frames " + std::to_string(track2 + 30) + " to " + std::to_string(track2 + 54) +
                       " of drive E unreadable"),
              std::string::npos)
        << log;
}

TEST_F(CdAudioDeviceTest, CommandsAnswerWhileAReadIsHeldAtTheDrive) {
    // Static, so the client handed to the device stays valid beyond this test body.
    static platform::CorvaneClient client(HeldReads::Api());
    CdAudioUseCorvaneClient(&client);
    const std::uint32_t id = Open();
    {
        std::lock_guard<std::mutex> lock(HeldReads::mutex);
        // `hold` is set before the play, so its first audio read blocks at the drive.
        HeldReads::hold = true;
        HeldReads::held = 0;
    }
    ASSERT_EQ(CdAudioPlay(id, PackTmsf(1, 0, 2, 0), PackTmsf(1, 0, 20, 0), 0), kDeviceOk);
    {
        std::unique_lock<std::mutex> lock(HeldReads::mutex);
        // Waits, for at most 10 s, until the play's read is actually held.
        ASSERT_TRUE(HeldReads::changed.wait_for(lock, 10s, [] { return HeldReads::held > 0; }));
    }
    // Every command answers while the read stays at the drive; the door opens after it.
    auto commands = std::async(std::launch::async, [id] {
        std::uint32_t at = 0;
        bool ready = false;
        std::vector<std::uint32_t> results{CdAudioPosition(id, at),
                                           CdAudioPause(id),
                                           CdAudioResume(id),
                                           CdAudioPlay(id, PackTmsf(2, 0, 0, 0), PackTmsf(2, 0, 1, 0), 0),
                                           CdAudioStop(id),
                                           CdAudioReady(id, ready),
                                           ready ? kDeviceOk : kDeviceNotReady,
                                           CdAudioEject(id)};
        return results;
    });
    const bool answered = commands.wait_for(10s) == std::future_status::ready;
    // Reads are let go before the assertion, so a failure cannot leave the play's read blocked.
    HeldReads::Release();
    ASSERT_TRUE(answered);
    EXPECT_EQ(commands.get(), std::vector<std::uint32_t>(8, kDeviceOk));
    // Once the held read returns, the eject takes effect and the device reports no disc ready.
    EXPECT_TRUE(SpinUntil([id] {
        bool ready = true;
        return CdAudioReady(id, ready) == kDeviceOk && !ready;
    }));

    // Closed with a read held: the close does not wait either, and a later open works.
    {
        std::lock_guard<std::mutex> lock(HeldReads::mutex);
        HeldReads::hold = true;
        HeldReads::held = 0;
    }
    // The disc was ejected above, so it is put back before the second open.
    ASSERT_EQ(test::CorvaneDrive("insert D " + DemoFolder() + "demo.cue"), 0);
    const std::uint32_t second = Open();
    ASSERT_EQ(CdAudioPlay(second, PackTmsf(1, 0, 0, 0), PackTmsf(1, 0, 5, 0), 0), kDeviceOk);
    {
        std::unique_lock<std::mutex> lock(HeldReads::mutex);
        ASSERT_TRUE(HeldReads::changed.wait_for(lock, 10s, [] { return HeldReads::held > 0; }));
    }
    // The close runs on its own thread, so a close that waits for the held read shows as a
    // time-out rather than a hang.
    auto close = std::async(std::launch::async, [second] { return CdAudioClose(second); });
    const bool closed = close.wait_for(10s) == std::future_status::ready;
    HeldReads::Release();
    ASSERT_TRUE(closed);
    EXPECT_EQ(close.get(), kDeviceOk);
    // Already closed, so TearDown must not close this id again.
    open_.erase(std::remove(open_.begin(), open_.end(), second), open_.end());
    EXPECT_NE(Open(), 0u);
}

TEST_F(CdAudioDeviceTest, APlayEndsByTheClockWhenTheOutputDelayNeverReachesZero) {
    CdAudioUseOutput([] { return std::make_unique<LaggingOutput>(); });
    NoticeWindow window;
    const std::uint32_t id = Open();
    QElapsedTimer clock;
    clock.start();
    // The same 37-frame range as above, about 0.49 s.
    ASSERT_EQ(CdAudioPlay(id, PackTmsf(4, 0, 1, 0), PackTmsf(4, 0, 1, 37), window.handle()), kDeviceOk);
    ASSERT_TRUE(SpinUntil([&] { return !window.notices.empty(); }));
    EXPECT_GE(clock.elapsed(), 450);  // still not before the audio could have been heard
    std::uint32_t at = 0;
    CdAudioPosition(id, at);
    // Ended by the clock, the play still stops exactly at the end of its range.
    EXPECT_EQ(at, PackTmsf(4, 0, 1, 37));
}

}  // namespace
}  // namespace velmora::player
