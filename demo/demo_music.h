#pragma once
// The demo disc's music: a few small instruments and a sequencer that plays one piece per
// track into 16-bit stereo samples at 44.1 kHz.
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::demo {

struct DemoTrack {
    std::string title;
    double seconds;
};

// The tracks of the demo disc, in order.
const std::vector<DemoTrack>& DemoTracks();

// Interleaved left/right samples of track `index`, a whole number of CD frames long.
std::vector<std::int16_t> RenderDemoTrack(int index);

}  // namespace velmora::demo
