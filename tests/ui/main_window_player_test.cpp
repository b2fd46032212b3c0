// The player panel in the window: the buttons play the marked rows of the disc in the
// virtual drive, the timer shows the time, Extract stops the player, Eject opens the door.
#include "tests/ui/main_window_fixture.h"

#include "player/cd_audio_device.h"
#include "ui/skin_slider.h"

namespace velmora::ui {
namespace {

class MainWindowPlayerTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        player::CdAudioUseSilentOutput(true);
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        player::CdAudioUseSilentOutput(false);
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

}  // namespace
}  // namespace velmora::ui
