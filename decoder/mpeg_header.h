// Frame header of an MPEG audio stream (MPEG-1, MPEG-2, MPEG-2.5; layers I..III).
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::decoder {

// The 4-byte frame header, one field per header field under its standard name.
struct MpegHeader {
    int syncword = 0;            // 1: 12-bit sync 0xFFF (MPEG-1/2), 2: 0xFFE (MPEG-2.5)
    int ID = 0;                  // 1: MPEG-1, 0: MPEG-2 or MPEG-2.5
    int layer = 0;               // raw bits: 1 = layer III, 2 = layer II, 3 = layer I
    int protection_bit = 1;      // 0: a 16-bit CRC follows the header
    int bitrate_index = 0;       // 0: free format
    int sampling_frequency = 0;  // 0..2
    int padding_bit = 0;
    int private_bit = 0;
    int mode = 0;  // 3: single channel
    int mode_extension = 0;
    int copyright = 0;
    int original = 0;
    int emphasis = 0;
};

constexpr int kModeJointStereo = 1;
constexpr int kModeSingleChannel = 3;

// Reads the header at bytes[0] (nothing is searched) and returns the frame
// length in bytes without the padding slot, or 0 when the bytes do not form a
// usable header (no sync, layer 0, reserved sample-rate or bit-rate index, or a
// free-format stream whose frame length cannot be found). bit_rate receives
// the bit rate in bit/s; for free format it is derived from the found length.
int ReadFrameHeader(const uint8_t* bytes, size_t count, MpegHeader& header, int& bit_rate);

// Helpers shared by the layer decoders.
int LayerNumber(const MpegHeader& header);  // 1, 2 or 3
bool IsMpeg25(const MpegHeader& header);
bool IsLowSamplingFrequency(const MpegHeader& header);  // MPEG-2 or MPEG-2.5
int SampleRate(const MpegHeader& header);               // Hz
int BitRateKbps(const MpegHeader& header);              // 0 for free format
int Channels(const MpegHeader& header);
int SamplesPerFrame(const MpegHeader& header);   // per channel
int PaddingSlotBytes(const MpegHeader& header);  // 4 for layer I, else 1
// Frame bytes without padding for a header with a bit-rate index 1..14.
int FrameBytesFromBitRate(const MpegHeader& header);
// Unpacks the four header bytes; false when they cannot start a frame.
bool UnpackHeader(const uint8_t* bytes, MpegHeader& header);

}  // namespace velmora::decoder
