// The player panel's rules against a recording device and view: which row plays, what the
// seek slider, the time display and the status line show.
#include <gtest/gtest.h>

#include "discinfo/track_list.h"
#include "platform/message_box.h"
#include "player/cd_audio_device.h"
#include "player/player_panel.h"

namespace velmora::player {
namespace {

struct FakeDevice : PlayerDevice {
    std::vector<std::string> calls;
    std::uint32_t position = 0;
    bool Stop() override { return Record("stop"); }
    bool Pause() override { return Record("pause"); }
    bool Resume() override { return Record("resume"); }
    bool PlayTrack(int track) override { return Record("track " + std::to_string(track)); }
    bool PlayRange(std::uint32_t from, std::uint32_t to) override {
        char text[64];
        std::snprintf(text, sizeof text, "range %u %u:%02u.%02u to %u:%02u.%02u", TmsfTrack(from), TmsfMinute(from),
                      TmsfSecond(from), TmsfFrame(from), TmsfMinute(to), TmsfSecond(to), TmsfFrame(to));
        return Record(text);
    }
    bool Position(std::uint32_t& tmsf) override {
        tmsf = position;
        return true;
    }
    bool Record(const std::string& call) {
        calls.push_back(call);
        return true;
    }
};

struct FakeView : PlayerView {
    int seekMax = -1, seekPos = -1;
    std::string time, status = "D:  DRIVE";
    bool timer = false;
    void SetSeekRange(int maximum) override { seekMax = maximum; }
    void SetSeekPosition(int seconds) override { seekPos = seconds; }
    void ShowTime(const std::string& text) override { time = text; }
    std::string StatusText() const override { return status; }
    void ShowStatus(const std::string& text) override { status = text; }
    void ShowDefaultStatus() override { status = "D:  DRIVE"; }
    void StartTimer() override { timer = true; }
    void StopTimer() override { timer = false; }
    std::string TrackTitle(int track) const override { return "Song " + std::to_string(track + 1); }
};

class PlayerPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = platform::SetMessageBoxPresenter([this](const platform::MessageBoxRequest& r) {
            shown_.push_back(r.text);
            return platform::MessageResult::Ok;
        });
        // Four tracks of 1:10, 2:20, 3:30 and 4:40 (plus 12 frames).
        table_.count = 4;
        for (int t = 0; t < 4; ++t) {
            const std::uint32_t seconds = 70u * (t + 1);
            table_.tracks[t] = {PackTmsf(t + 1, 0, 0, 0), PackMsf(seconds / 60, seconds % 60, 12)};
            rows_.AppendRow({"", "", "", "", t, false});
        }
    }
    void TearDown() override { platform::SetMessageBoxPresenter(previous_); }

    void Mark(std::initializer_list<int> rows) {
        for (int r : rows) rows_.SetChecked(r, true);
    }

    FakeDevice device_;
    FakeView view_;
    PlayerTrackTable table_;
    MemoryTrackList rows_;
    bool paused_ = false;
    PlayerPanel panel_{device_, table_, rows_, view_, paused_};
    std::vector<std::string> shown_;
    platform::MessageBoxPresenter previous_;
};

TEST_F(PlayerPanelTest, PlaysMarkedRowsInListOrderAndRepeatsTheLast) {
    Mark({1, 2});
    panel_.Play();
    EXPECT_EQ(device_.calls.back(), "track 2");
    EXPECT_EQ(view_.seekMax, 140);
    EXPECT_TRUE(view_.timer);
    panel_.PlayEnded();  // track 2 ended: the next marked row follows
    EXPECT_EQ(device_.calls, (std::vector<std::string>{"track 2", "stop", "track 3"}));
    EXPECT_EQ(view_.time, "00:00");
    panel_.PlayEnded();  // after the last marked row its track starts again
    panel_.PlayEnded();
    EXPECT_EQ(device_.calls.back(), "track 3");
    EXPECT_EQ(panel_.CurrentRow(), 2);
    panel_.Previous();
    EXPECT_EQ(device_.calls.back(), "track 2");
    panel_.Previous();  // nothing marked above: Play starts the first marked row
    EXPECT_EQ(device_.calls.back(), "track 2");
    panel_.Next();
    EXPECT_EQ(device_.calls.back(), "track 3");
}

TEST_F(PlayerPanelTest, PauseResumesOnPlayAndStopResetsTheSeekRangeToTheFirstMarkedRow) {
    Mark({0, 3});
    panel_.Play();
    panel_.Pause();
    EXPECT_TRUE(paused_);
    EXPECT_TRUE(view_.timer);  // the timer keeps running while paused
    panel_.Play();
    panel_.Play();
    EXPECT_EQ(device_.calls, (std::vector<std::string>{"track 1", "pause", "resume", "resume"}));
    EXPECT_TRUE(paused_);  // only Stop, Previous, Next and media changes clear it

    // Rows reordered: the last row moves to the top (as Move First does).
    MemoryTrackList reordered;
    for (int r : {3, 0, 1, 2}) reordered.AppendRow(rows_.Row(r));
    rows_ = reordered;
    view_.status = "Playing : Song 1";
    panel_.Stop();
    EXPECT_FALSE(paused_);
    EXPECT_FALSE(view_.timer);
    EXPECT_EQ(view_.seekMax, 280);  // track 4, now the first marked row
    EXPECT_EQ(view_.seekPos, 0);
    EXPECT_EQ(view_.time, "00:00");
    EXPECT_EQ(view_.status, "D:  DRIVE");
    EXPECT_EQ(panel_.CurrentRow(), 0);
    panel_.Play();
    EXPECT_EQ(device_.calls.back(), "track 4");
}

TEST_F(PlayerPanelTest, NoMarkedRowOrADataTrackPlaysNothing) {
    struct Case {
        const char* name;
        std::int32_t count;
        bool marked;
        std::size_t messages;
    };
    for (const Case& c : {Case{"nothing marked", 4, false, 4}, Case{"data track", -1, true, 0},
                          Case{"unreadable table", 0, true, 0}}) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        device_.calls.clear();
        table_.count = c.count;
        rows_.SetChecked(1, c.marked);
        panel_.Play();
        panel_.Next();
        panel_.Previous();
        panel_.PlayEnded();  // the end of a track with no marked row says so too
        EXPECT_EQ(shown_.size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(shown_.front(), "Please select at least one track to play.");
        }
        EXPECT_EQ(device_.calls, std::vector<std::string>{"stop"});
    }
}

TEST_F(PlayerPanelTest, SeekDragShowsTheTimeAndReleasePlaysOnFromFrame40) {
    Mark({1, 3});
    panel_.Play();
    panel_.Seek(65, true);
    EXPECT_EQ(view_.time, "01:05");
    EXPECT_FALSE(view_.timer);
    EXPECT_EQ(device_.calls, std::vector<std::string>{"track 2"});  // playback does not follow the drag
    panel_.Seek(65, false);
    EXPECT_EQ(device_.calls.back(), "range 2 1:05.40 to 2:20.12");
    EXPECT_TRUE(view_.timer);

    rows_.SetChecked(1, false);  // the current row unmarked: the next marked row below plays
    panel_.Seek(10, false);
    EXPECT_EQ(device_.calls.back(), "range 4 0:10.40 to 4:40.12");
    EXPECT_EQ(panel_.CurrentRow(), 3);
    rows_.SetChecked(3, false);
    const std::size_t before = device_.calls.size();
    panel_.Seek(10, false);  // nothing marked: nothing happens
    EXPECT_EQ(device_.calls.size(), before);
}

TEST_F(PlayerPanelTest, TimerShowsThePositionAndBringsThePlayingTextBackAfterThreeTicks) {
    Mark({2});
    panel_.Play();
    device_.position = PackTmsf(3, 1, 7, 30);
    view_.status = "Playing : Song 3";  // the playing text shown: nothing to count
    panel_.Tick();
    view_.status = "Extract the marked tracks";  // a button's help text
    panel_.Tick();
    panel_.Tick();
    EXPECT_EQ(view_.status, "Extract the marked tracks");
    panel_.Tick();
    EXPECT_EQ(view_.status, "Playing : Song 3");
    EXPECT_EQ(view_.seekPos, 67);
    EXPECT_EQ(view_.time, "01:07");
}

}  // namespace
}  // namespace velmora::player
