// The CD audio device on a virtual drive holding the demo disc: the bytes that reach the
// default PCM device (ALSA's file plugin over null), the silent sink's real time, pause and
// resume, completion notices, shared opens, the track table and eject.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/settings.h"
#include "player/cd_audio_device.h"
#include "player/cd_audio_player.h"
#include "tests/support/temp_home.h"
#include "tests/support/virtual_drive.h"

namespace velmora::player {
namespace {

using namespace std::chrono_literals;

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
        if (message == kCdAudioNotifyMessage && wParam == kNotifySuccessful) notices.push_back(lParam);
        return 0;
    }
};

std::string DemoFolder() { return test::BinDir() + "/../demo-disc/"; }

// The default PCM device of every ALSA open in this process: the file plugin writing raw
// bytes to a file over the null device. ALSA reads its configuration once per process.
const std::string& PcmCapture() {
    static const std::string capture = [] {
        const std::string folder = std::filesystem::temp_directory_path() / ("velmora-alsa-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        test::WriteFile(folder + "/asound.conf", "pcm.!default {\n type file\n slave { pcm { type null } }\n file \"" +
                                                     folder + "/out.raw\"\n format \"raw\"\n}\n");
        ::setenv("ALSA_CONFIG_PATH", (folder + "/asound.conf").c_str(), 1);
        return folder + "/out.raw";
    }();
    return capture;
}

class CdAudioDeviceTest : public ::testing::Test {
protected:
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
        for (std::uint32_t id : open_) CdAudioClose(id);
        CdAudioUseSilentOutput(false);
        unsetenv("CORVANE_DRIVES");
    }

    std::uint32_t Open() {
        std::uint32_t id = 0;
        EXPECT_EQ(CdAudioOpen('D', id), kDeviceOk);
        if (id != 0) open_.push_back(id);
        return id;
    }
    static double Seconds(std::uint32_t tmsf) {
        return TmsfMinute(tmsf) * 60 + TmsfSecond(tmsf) + TmsfFrame(tmsf) / 75.0;
    }

    test::TempHome home_;
    std::vector<std::uint32_t> open_;
};

TEST_F(CdAudioDeviceTest, PlaysTheRangeToTheDefaultPcmByteForByte) {
    const std::string capture = PcmCapture();
    std::filesystem::remove(capture);
    CdAudioUseSilentOutput(false);
    const std::uint32_t id = Open();
    cdrom::DiscToc toc;
    ASSERT_TRUE(CdAudioDeviceToc(id, toc));
    // Track 2 from 0:01.10 to 0:03.00: 140 frames, not a whole number of reads.
    ASSERT_EQ(CdAudioPlay(id, PackTmsf(2, 0, 1, 10), PackTmsf(2, 0, 3, 0), 0), kDeviceOk);
    bool completed = false;
    ASSERT_TRUE(SpinUntil([&] { return completed = completed || CdAudioTakeCompletion(id); }));
    ASSERT_EQ(CdAudioClose(id), kDeviceOk);  // the output is closed and flushed
    open_.clear();

    const std::string image = test::ReadFile(DemoFolder() + "demo.bin");
    const std::size_t first = (toc.tracks[1].start + 85) * cdrom::kFrameBytes;
    const std::string heard = test::ReadFile(capture);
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
    EXPECT_NEAR(Seconds(at), 3.0, 0.15);

    ASSERT_EQ(CdAudioPause(id), kDeviceOk);
    std::uint32_t paused = 0, later = 0;
    CdAudioPosition(id, paused);
    std::this_thread::sleep_for(300ms);
    CdAudioPosition(id, later);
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
    EXPECT_FALSE(CdAudioTakeCompletion(id));
}

TEST_F(CdAudioDeviceTest, OnlyAPlayHeardToItsEndIsReported) {
    NoticeWindow window;
    const std::uint32_t id = Open();
    QElapsedTimer clock;
    clock.start();
    // Superseded, then stopped: no notice. Then half a second played to its end: one.
    ASSERT_EQ(CdAudioPlay(id, PackTmsf(3, 0, 0, 0), PackTmsf(3, 0, 10, 0), window.handle()), kDeviceOk);
    ASSERT_EQ(CdAudioPlay(id, PackTmsf(3, 0, 5, 0), PackTmsf(3, 0, 10, 0), window.handle()), kDeviceOk);
    ASSERT_EQ(CdAudioStop(id), kDeviceOk);
    clock.restart();
    ASSERT_EQ(CdAudioPlay(id, PackTmsf(4, 0, 1, 0), PackTmsf(4, 0, 1, 37), window.handle()), kDeviceOk);
    ASSERT_TRUE(SpinUntil([&] { return !window.notices.empty(); }));
    EXPECT_GE(clock.elapsed(), 450);  // in real time, not as fast as the disc reads
    SpinUntil([] { return false; }, 300);
    EXPECT_EQ(window.notices, std::vector<platform::LParam>{static_cast<platform::LParam>(id)});
    std::uint32_t at = 0;
    CdAudioPosition(id, at);
    EXPECT_EQ(at, PackTmsf(4, 0, 1, 37));
}

TEST_F(CdAudioDeviceTest, SharedOpensTrackTableBadRequestsAndEject) {
    const std::uint32_t a = Open();
    const std::uint32_t b = Open();
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    std::uint32_t unused = 0;
    EXPECT_EQ(CdAudioOpen('Q', unused), kDeviceNoDrive);
    EXPECT_EQ(unused, 0u);

    CCdAudioPlayer player;
    ASSERT_TRUE(player.Open('D' - 'A'));
    PlayerTrackTable table;
    ASSERT_TRUE(player.ReadTrackTable(table));
    ASSERT_EQ(table.count, 4);
    EXPECT_EQ(table.tracks[1].start, PackTmsf(2, 0, 0, 0));
    EXPECT_EQ(table.tracks[0].length, PackMsf(0, 24, 0));
    std::string identity;
    ASSERT_TRUE(player.MediaIdentity(identity));
    cdrom::DiscToc toc;
    ASSERT_TRUE(CdAudioDeviceToc(b, toc));
    EXPECT_EQ(identity, std::to_string(cdrom::MediaIdentity(toc.raw.data())));

    // Out of the disc, reversed, or an unknown device: refused, nothing plays.
    EXPECT_EQ(CdAudioPlay(a, PackTmsf(5, 0, 0, 0), PackTmsf(5, 0, 1, 0), 0), kDeviceBadPosition);
    EXPECT_EQ(CdAudioPlay(a, PackTmsf(2, 0, 2, 0), PackTmsf(2, 0, 1, 0), 0), kDeviceBadPosition);
    EXPECT_EQ(CdAudioPlay(a, PackTmsf(4, 9, 0, 0), PackTmsf(4, 9, 1, 0), 0), kDeviceBadPosition);
    EXPECT_EQ(CdAudioPlay(0, PackTmsf(1, 0, 0, 0), PackTmsf(1, 0, 1, 0), 0), kDeviceInvalidId);
    EXPECT_FALSE(player.PlayTrack(9));
    EXPECT_EQ(player.LastError(), kDeviceBadPosition);

    ASSERT_TRUE(player.Eject());
    EXPECT_FALSE(player.Ready());
    EXPECT_FALSE(CdAudioDeviceToc(a, toc));
    EXPECT_FALSE(player.ReadTrackTable(table));
    EXPECT_EQ(table.count, 0);
}

TEST_F(CdAudioDeviceTest, ADataTrackMakesTheCountMinusOne) {
    test::WriteFile(home_.path("mixed/mixed.bin"), std::string(300 * cdrom::kFrameBytes, '\0'));
    test::WriteFile(home_.path("mixed/mixed.cue"), "FILE \"mixed.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                                   "  TRACK 02 MODE1/2352\n    INDEX 01 00:02:00\n");
    ASSERT_EQ(test::CorvaneDrive("insert D " + home_.path("mixed/mixed.cue").string()), 0);
    CCdAudioPlayer player;
    ASSERT_TRUE(player.Open('D' - 'A'));
    PlayerTrackTable table;
    EXPECT_TRUE(player.ReadTrackTable(table));
    EXPECT_EQ(table.count, -1);
}

}  // namespace
}  // namespace velmora::player
