// The player panel in the window: the buttons play the marked rows of the disc in the
// virtual drive, the timer shows the time, Extract stops the player, Eject opens the door;
// the drive type chosen in Options reaches the player, and a refresh reads the disc once.
#include "tests/ui/main_window_fixture.h"

#include <QPushButton>
#include <atomic>

#include "platform/corvane_client.h"
#include "player/cd_audio_device.h"
#include "tests/support/pcm_capture.h"
#include "ui/options_sheet.h"
#include "ui/skin_slider.h"

namespace velmora::ui {
namespace {

// A driver client that counts the READ TOC requests sent through it.
struct CountedTocReads {
    static inline std::atomic<int> count{0};
    static int DeviceIoControl(CorvaneHandle* handle, std::uint32_t code, void* in, std::uint32_t inSize, void* out,
                               std::uint32_t outSize, std::uint32_t* returned) {
        const auto* record = static_cast<const std::uint8_t*>(in);
        if (inSize >= platform::kCorvaneRequestSize && record[platform::corvane_request::kCdb] == 0x43) ++count;
        return platform::CorvaneClient::Shared().api().deviceIoControl(handle, code, in, inSize, out, outSize, returned);
    }
    static platform::CorvaneApi Api() {
        platform::CorvaneApi api = platform::CorvaneClient::Shared().api();
        api.deviceIoControl = &DeviceIoControl;
        return api;
    }
};

class MainWindowPlayerTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        player::CdAudioUseSilentOutput(true);
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        player::CdAudioUseSilentOutput(false);
        player::CdAudioUseOutput(nullptr);
        player::CdAudioUseCorvaneClient(nullptr);
    }
};

TEST_F(MainWindowPlayerTest, PlaysThroughTheMarkedRowsWithTimeAndStatus) {
    InsertDisc();
    CMainDialog& w = Open("-DE");
    ASSERT_EQ(w.PlayerTracks().count, kTracks);
    ASSERT_NE(w.Player().DeviceId(), 0u);
    w.RunCommand(32793);  // Play with nothing marked
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_.back(), "Please select at least one track to play.");

    w.TrackListView()->SetChecked(1, true);
    w.TrackListView()->SetChecked(2, true);
    w.RunCommand(33015);
    EXPECT_TRUE(w.PlayerTimerActive());
    EXPECT_EQ(w.PlayerPanelState().CurrentRow(), 1);
    EXPECT_EQ(w.SeekSlider()->value(), 0);
    // Track 2 ends after its two seconds and the next marked row follows on its own.
    ASSERT_TRUE(SpinUntil([&] { return w.PlayerPanelState().CurrentRow() == 2; }));
    EXPECT_TRUE(SpinUntil([&] { return w.StatusLine()->text() == "Playing : Track 3"; }));
    ASSERT_TRUE(SpinUntil([&] { return w.TimeDisplay()->text() == "00:01"; }));

    // Extract stops the player first.
    w.RunCommand(cmd::kExtract);
    EXPECT_FALSE(w.PlayerTimerActive());
    EXPECT_EQ(w.PlayerPanelState().CurrentRow(), 0);
    EXPECT_EQ(w.TimeDisplay()->text(), "00:00");
    ASSERT_TRUE(SpinUntil([this] { return RipEnded(); }));
}

TEST_F(MainWindowPlayerTest, EjectOpensTheDoorAndTheRemovalStopsThePlayer) {
    InsertDisc();
    CMainDialog& w = Open("-DE");
    w.WatchDevices();
    w.TrackListView()->SetChecked(0, true);
    w.RunCommand(32793);
    ASSERT_TRUE(w.PlayerTimerActive());
    w.RunCommand(cmd::kEject);
    EXPECT_EQ(w.TrackListView()->RowCount(), 0);
    // The drive's removal notice follows the door: the timer stops.
    ASSERT_TRUE(SpinUntil([&] { return !w.PlayerTimerActive(); }));
    EXPECT_FALSE(std::filesystem::exists(drives_ / "E" / "Track01.cda"));
}

TEST_F(MainWindowPlayerTest, TheDriveTypeChosenInOptionsReachesThePlayer) {
    InsertDisc(" --type 3");  // the drive answers D8h reads only
    auto captured = std::make_shared<test::CapturedPcm>();
    player::CdAudioUseOutput([captured] { return std::make_unique<test::CapturePcm>(captured); });
    CMainDialog& w = Open("-DE");
    ASSERT_EQ(w.PlayerTracks().count, kTracks);
    Settings().DeviceType = 3;
    QTimer::singleShot(0, [] {
        if (auto* sheet = qobject_cast<COptionsSheet*>(QApplication::activeModalWidget())) sheet->OkButton()->click();
    });
    w.RunCommand(cmd::kOptions);
    ASSERT_EQ(w.Device().driveType(), cdrom::DriveType::ScsiSony);

    w.TrackListView()->SetChecked(0, true);
    w.RunCommand(33015);
    ASSERT_TRUE(SpinUntil([&] { return captured->Bytes().size() >= 75 * 2352; }));
    w.RunCommand(33017);
    const std::size_t second = 75 * 2352;
    EXPECT_TRUE(captured->Bytes().substr(0, second) == test::ReadFile(home_.path("disc/disc.bin")).substr(0, second));
}

TEST_F(MainWindowPlayerTest, ARefreshReadsTheDiscOnceAndThePlayerSharesTheTable) {
    static platform::CorvaneClient counting(CountedTocReads::Api());
    player::CdAudioUseCorvaneClient(&counting);
    InsertDisc();
    CMainDialog& w = Open("-DE");
    CountedTocReads::count = 0;
    w.RunCommand(cmd::kRefreshToc);
    EXPECT_EQ(CountedTocReads::count, 0);  // the window's own read serves the player
    ASSERT_EQ(w.PlayerTracks().count, kTracks);
    EXPECT_EQ(w.PlayerTracks().tracks[1].start, player::PackTmsf(2, 0, 0, 0));
    w.TrackListView()->SetChecked(2, true);
    w.RunCommand(33015);
    EXPECT_TRUE(SpinUntil([&] { return w.TimeDisplay()->text() == "00:01"; }));
}

}  // namespace
}  // namespace velmora::ui
