// Test streams for the decoder: a music-like signal, WAV files for the
// encoders, running the encoders, the floating-point reference decoder and
// the comparison of two 16-bit sample streams.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::test {

// Chords of harmonic notes with attack/decay envelopes, percussive noise
// bursts (which make encoders switch to short blocks) and stereo movement.
// Everything stays below 0.4 x rate. Interleaved when channels is 2.
std::vector<int16_t> MusicLikeSignal(int rate, int channels, double seconds, double level = 0.4);

// Adds a tone at `fraction` x rate over the last `seconds`, faded in and out,
// at `level` of full scale, to every channel (clipped to 16 bits).
void AddClosingTone(std::vector<int16_t>& pcm, int rate, int channels, double fraction, double seconds, double level);

bool WriteWav(const std::filesystem::path& path, const std::vector<int16_t>& pcm, int rate, int channels);
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
bool WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// Runs a command line through the shell; true on exit status 0.
bool RunCommand(const std::string& command);
bool HaveProgram(const std::string& name);

struct ReferencePcm {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> pcm;  // float output scaled to 16 bits, truncated and clipped
    bool ok = false;
};
// Decodes a file with the reference decoder (float output, no gapless trimming).
ReferencePcm DecodeWithReference(const std::filesystem::path& path);

struct Difference {
    long lag = 0;         // samples per channel the decoded stream is shifted by
    size_t compared = 0;  // values compared
    double rms = 0;       // LSB
    int peak = 0;         // LSB
};
// Finds the lag (within max_lag samples per channel) that best aligns
// `decoded` with `reference` and measures the difference there.
Difference Compare(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded, int channels,
                   long max_lag);

}  // namespace velmora::test
