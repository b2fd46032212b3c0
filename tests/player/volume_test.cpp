// The master volume over a stand-in mixer: range, unmute at start, every channel set, and
// no mixer at all.
#include <gtest/gtest.h>

#include "player/volume_out_master.h"

namespace velmora::player {
namespace {

// Every query and setter goes to a State owned by the fixture, so the test can read channel values
// after CVolumeOutMaster has changed them; at() throws on a channel index outside the vector.
struct FakeMixer : platform::MasterMixer {
    struct State {
        long minimum = 0, maximum = 0;
        std::vector<long> channels;
        bool playing = false;
        bool hasVolume = true;
    };
    // Only a reference is kept, so the State must outlive the mixer; the fixture's state_ does.
    explicit FakeMixer(State& s) : s_(s) {}
    bool HasVolume() const override { return s_.hasVolume; }
    long Minimum() const override { return s_.minimum; }
    long Maximum() const override { return s_.maximum; }
    int Channels() const override { return static_cast<int>(s_.channels.size()); }
    bool Volume(int c, long& v) const override {
        v = s_.channels.at(c);
        return true;
    }
    bool SetVolume(int c, long v) override {
        s_.channels.at(c) = v;
        return true;
    }
    bool SetPlaying(bool playing) override {
        s_.playing = playing;
        return true;
    }
    State& s_;
};

class VolumeTest : public ::testing::Test {
protected:
    // The installed opener makes a new FakeMixer over state_ on each call, or returns null when
    // present is false; the opener it replaces goes to previous_ for TearDown.
    void Use(bool present) {
        previous_ = platform::SetMasterMixerOpener([this, present]() -> std::unique_ptr<platform::MasterMixer> {
            if (!present) return nullptr;
            return std::make_unique<FakeMixer>(state_);
        });
    }
    void TearDown() override { platform::SetMasterMixerOpener(previous_); }
    FakeMixer::State state_;
    platform::MasterMixerOpener previous_;
};

TEST_F(VolumeTest, SetsEveryChannelWithinTheRangeAndUnmutes) {
    // Range 0 to 87, three channels at 40, 50 and 60, not playing, with a volume control.
    state_ = {0, 87, {40, 50, 60}, false, true};
    Use(true);
    CVolumeOutMaster volume;
    ASSERT_TRUE(volume.IsAvailable());
    EXPECT_EQ(volume.MinimalVolume(), 0);
    EXPECT_EQ(volume.MaximalVolume(), 87);
    EXPECT_EQ(volume.CurrentVolume(), 40);  // the first channel's
    volume.EnableLine();
    EXPECT_TRUE(state_.playing);
    volume.SetCurrentVolume(87);  // the slider's right end
    EXPECT_EQ(state_.channels, (std::vector<long>{87, 87, 87}));
    volume.SetCurrentVolume(0);  // its left end
    EXPECT_EQ(state_.channels, (std::vector<long>{0, 0, 0}));
    volume.SetCurrentVolume(88);  // outside the range: ignored
    volume.SetCurrentVolume(-1);
    EXPECT_EQ(state_.channels, (std::vector<long>{0, 0, 0}));
    volume.DisableLine();
    EXPECT_FALSE(state_.playing);
}

TEST_F(VolumeTest, NoUsableMixerIsNotAvailable) {
    // A missing mixer and a mixer whose HasVolume is false must both read -1 for all three values
    // and leave the channels untouched.
    for (bool present : {false, true}) {
        state_ = {0, 100, {10}, false, false};  // present but without a volume control
        Use(present);
        CVolumeOutMaster volume;
        EXPECT_FALSE(volume.IsAvailable());
        EXPECT_EQ(volume.MinimalVolume(), -1);
        EXPECT_EQ(volume.MaximalVolume(), -1);
        EXPECT_EQ(volume.CurrentVolume(), -1);
        volume.SetCurrentVolume(5);
        EXPECT_EQ(state_.channels, std::vector<long>{10});
        // Use overwrites previous_ on the next round, so the original opener is put back here;
        // otherwise TearDown would restore the first round's opener, which captures this fixture.
        platform::SetMasterMixerOpener(previous_);
    }
}

}  // namespace
}  // namespace velmora::player
