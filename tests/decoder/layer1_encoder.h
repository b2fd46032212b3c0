// A small layer I encoder for test streams: polyphase analysis with a
// windowed-sinc prototype, scale factors per subband, greedy bit allocation
// and uniform quantization. Sound quality is secondary; the streams only have
// to be valid and carry music-like content. The top subband is never coded.
#pragma once

#include <cstdint>
#include <vector>

namespace velmora::test {

struct Layer1Options {
    int rate = 44100;  // 32000, 44100, 48000 or 16000, 22050, 24000
    int channels = 2;
    int bitrate_index = 12;  // of the layer I table of the stream's version
    bool crc = false;
    bool pad_alternate = false;  // set the padding bit on every other frame
    bool joint_stereo = false;   // mode 1 with mode extension 3 (bound 16)
};

std::vector<uint8_t> EncodeLayer1(const std::vector<int16_t>& pcm, const Layer1Options& options);

}  // namespace velmora::test
