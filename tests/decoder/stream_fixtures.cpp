/*
 * Produces and handles the test material: a repeatable synthetic music signal and an optional
 * closing tone in 16-bit PCM, a minimal WAV writer, and raw file input and output for handing data
 * to shell commands. It also decodes a file through libmpg123 with float output as a reference,
 * and compares two interleaved sample streams with a search over lags. Every conversion to 16 bits
 * goes through Truncate16, which clips first and then truncates toward zero.
 */
#include "tests/decoder/stream_fixtures.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

namespace velmora::test {
namespace {

// Writes the low `bytes` bytes of v least significant first, the order WAV headers use.
void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Clamping first keeps the cast in range; the cast then truncates toward zero, so 1.9 becomes 1
// and -1.9 becomes -1.
int16_t Truncate16(double v) {
    v = std::min(std::max(v, -32768.0), 32767.0);
    return static_cast<int16_t>(v);
}

}  // namespace

std::vector<int16_t> MusicLikeSignal(int rate, int channels, double seconds, double level) {
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<double> left(frames, 0.0), right(frames, 0.0);
    // Harmonics stop below 0.4 times the rate, 17640 Hz at 44100, well short of the Nyquist
    // frequency.
    const double nyquist_guard = 0.4 * rate;
    // A progression of chords, one every half second, each of three notes.
    constexpr double kRoots[] = {220.0, 174.61, 261.63, 196.0, 246.94, 164.81};
    const double beat = 0.5;
    for (int chord = 0; chord * beat < seconds; ++chord) {
        const double root = kRoots[chord % 6];
        // The second and third ratios lie near a major third and a fifth above the root; the third
        // note is also raised an octave.
        const double ratios[3] = {1.0, 1.2599, 1.4983};
        for (int n = 0; n < 3; ++n) {
            const double f0 = root * ratios[n] * (n == 2 ? 2.0 : 1.0);
            // Pans 0.2, 0.5 and 0.8 spread the notes from left to right; the left side gets 1 -
            // pan.
            const double pan = 0.2 + 0.3 * n;
            const size_t start = static_cast<size_t>(chord * beat * rate);
            // Each note rings for 0.75 s, overlapping the next chord, and is cut off at the end of
            // the signal.
            const size_t length = std::min(frames - start, static_cast<size_t>(beat * 1.5 * rate));
            for (int h = 1; h * f0 < nyquist_guard && h <= 24; ++h) {
                const double amp = 0.25 / h;
                const double w = 2 * M_PI * f0 * h / rate;
                for (size_t i = 0; i < length; ++i) {
                    const double t = static_cast<double>(i) / rate;
                    // A 10 ms linear attack, then a decay by a factor e^-3 per second.
                    const double env = std::min(1.0, t / 0.01) * std::exp(-3.0 * t);
                    const double v = amp * env * std::sin(w * static_cast<double>(i) + 0.3 * h);
                    left[start + i] += v * (1.0 - pan);
                    right[start + i] += v * pan;
                }
            }
        }
    }
    // Percussion: short low-passed noise bursts four times a second.
    std::mt19937 rng(12345);
    // With the fixed seed 12345, every call produces the same noise.
    std::normal_distribution<double> noise(0.0, 1.0);
    constexpr int kTaps = 255;
    double fir[kTaps];
    const double cutoff = 0.35;  // of the rate
    for (int i = 0; i < kTaps; ++i) {
        const double x = i - (kTaps - 1) / 2.0;
        // At the centre tap x is zero, and the sinc's limit 2 * cutoff is used instead.
        const double sinc = x == 0 ? 2 * cutoff : std::sin(2 * M_PI * cutoff * x) / (M_PI * x);
        // Blackman window: the stopband stays far below one LSB of the signal.
        fir[i] =
            sinc * (0.42 - 0.5 * std::cos(2 * M_PI * i / (kTaps - 1)) + 0.08 * std::cos(4 * M_PI * i / (kTaps - 1)));
    }
    // 0.08 s of output plus kTaps extra noise values, so every output sample has a full filter
    // window.
    std::vector<double> burst(static_cast<size_t>(0.08 * rate) + kTaps);
    for (int hit = 0; hit * 0.25 < seconds; ++hit) {
        for (auto& b : burst) b = noise(rng);
        // Hits fall at 0.125 s, 0.375 s and so on, between the chord starts.
        const size_t start = static_cast<size_t>(hit * 0.25 * rate + 0.125 * rate);
        for (size_t i = 0; i + kTaps < burst.size() && start + i < frames; ++i) {
            double v = 0;
            for (int k = 0; k < kTaps; ++k) v += fir[k] * burst[i + k];
            const double env = std::exp(-40.0 * static_cast<double>(i) / rate);
            left[start + i] += 0.3 * env * v;
            // The right channel flips sign on odd hits, so the bursts alternate between in-phase
            // and opposite-phase stereo.
            right[start + i] += 0.2 * env * v * (hit % 2 ? -1 : 1);
        }
    }
    // The 1e-9 floor prevents a division by zero when the signal is empty or silent.
    double peak = 1e-9;
    for (size_t i = 0; i < frames; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    // The loudest value of either channel lands at level times 32767; the default 0.4 gives a peak
    // near 13107.
    const double scale = level * 32767.0 / peak;
    std::vector<int16_t> pcm;
    pcm.reserve(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i) {
        if (channels == 1) {
            // Mono is the average of the two mixes.
            pcm.push_back(Truncate16(0.5 * (left[i] + right[i]) * scale));
        } else {
            pcm.push_back(Truncate16(left[i] * scale));
            pcm.push_back(Truncate16(right[i] * scale));
        }
    }
    return pcm;
}

void AddClosingTone(std::vector<int16_t>& pcm, int rate, int channels, double fraction, double seconds, double level) {
    const size_t frames = pcm.size() / static_cast<size_t>(channels);
    // The tone covers at most the whole signal.
    const size_t length = std::min(frames, static_cast<size_t>(seconds * rate));
    const size_t first = frames - length;
    for (size_t i = 0; i < length; ++i) {
        // A half-sine envelope rises from zero and falls back to zero over length samples.
        const double envelope = std::sin(M_PI * static_cast<double>(i) / static_cast<double>(length));
        // fraction is cycles per sample, so 0.25 gives a period of 4 samples.
        const double v = level * 32767.0 * envelope * std::sin(2 * M_PI * fraction * static_cast<double>(i));
        for (int c = 0; c < channels; ++c) {
            int16_t& sample = pcm[(first + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
            sample = Truncate16(sample + v);
        }
    }
}

bool WriteWav(const std::filesystem::path& path, const std::vector<int16_t>& pcm, int rate, int channels) {
    std::vector<uint8_t> out;
    const uint32_t data_bytes = static_cast<uint32_t>(pcm.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after this field: the 36 remaining header bytes plus the
    // data.
    PutLe(out, data_bytes + 36, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // A 16-byte fmt chunk with format tag 1, integer PCM, followed by the byte rate (176400 for
    // 44100 Hz stereo) and a block align of 2 bytes per channel.
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);
    PutLe(out, static_cast<uint32_t>(channels), 2);
    PutLe(out, static_cast<uint32_t>(rate), 4);
    PutLe(out, static_cast<uint32_t>(rate * channels * 2), 4);
    PutLe(out, static_cast<uint32_t>(channels * 2), 2);
    PutLe(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLe(out, data_bytes, 4);
    for (int16_t v : pcm) PutLe(out, static_cast<uint16_t>(v), 2);
    return WriteBytes(path, out);
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Output is discarded; std::system returns 0 only when the shell reports exit status 0.
bool RunCommand(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// command -v succeeds only when the shell finds the name.
bool HaveProgram(const std::string& name) { return RunCommand("command -v " + name); }

ReferencePcm DecodeWithReference(const std::filesystem::path& path) {
    ReferencePcm result;
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    if (mh == nullptr) return result;
    // Without gapless trimming, encoder delay and padding stay in the output.
    mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0);
    // Clearing every format and then allowing only 32-bit float at these rates makes the library
    // deliver float output whatever the stream rate is.
    mpg123_format_none(mh);
    for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
        mpg123_format(mh, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_open(mh, path.c_str()) != MPG123_OK) {
        mpg123_delete(mh);
        return result;
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    std::vector<unsigned char> buffer(1 << 16);
    bool format_known = false;
    for (;;) {
        size_t done = 0;
        const int rc = mpg123_read(mh, buffer.data(), buffer.size(), &done);
        // The format is read when the library announces it, and only float 32 output is converted.
        if (rc == MPG123_NEW_FORMAT) {
            mpg123_getformat(mh, &rate, &channels, &encoding);
            format_known = encoding == MPG123_ENC_FLOAT_32;
        }
        if (format_known) {
            const float* f = reinterpret_cast<const float*>(buffer.data());
            // An input of +1.0 scales to 32768 and is clipped to 32767.
            for (size_t i = 0; i < done / sizeof(float); ++i) result.pcm.push_back(Truncate16(f[i] * 32768.0));
        }
        if (rc == MPG123_DONE) break;
        // Any other result, such as an error, ends decoding but keeps the samples read so far.
        if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) break;
    }
    mpg123_close(mh);
    mpg123_delete(mh);
    result.rate = static_cast<int>(rate);
    result.channels = channels;
    // ok requires a float format and at least one sample.
    result.ok = format_known && !result.pcm.empty();
    return result;
}

Difference Compare(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded, int channels,
                   long max_lag) {
    Difference best;
    best.rms = 1e30;
    auto measure = [&](long lag, size_t stride) {
        // decoded[i + lag] against reference[i], per sample frame.
        const long ref_frames = static_cast<long>(reference.size()) / channels;
        const long dec_frames = static_cast<long>(decoded.size()) / channels;
        // Compares only the overlap: with lag 3 and 100 frames in each stream, i runs 0..96,
        // pairing decoded frames 3..99 with reference frames 0..96.
        const long first = std::max(0L, -lag);
        const long last = std::min(ref_frames, dec_frames - lag);
        Difference d;
        d.lag = lag;
        double sum = 0;
        for (long i = first; i < last; i += static_cast<long>(stride)) {
            for (int c = 0; c < channels; ++c) {
                const int e = std::abs(int{reference[static_cast<size_t>(i * channels + c)]} -
                                       int{decoded[static_cast<size_t>((i + lag) * channels + c)]});
                sum += double(e) * e;
                d.peak = std::max(d.peak, e);
                ++d.compared;
            }
        }
        // A lag with no overlap gets rms 1e30, so it can never win.
        d.rms = d.compared ? std::sqrt(sum / static_cast<double>(d.compared)) : 1e30;
        return d;
    };
    // Streams normally line up as they are; search only when they do not.
    const Difference direct = measure(0, 1);
    // An RMS difference within 1 LSB at lag 0 is accepted without any search.
    if (direct.compared > 0 && direct.rms <= 1.0) return direct;
    long best_lag = 0;
    for (long lag = -max_lag; lag <= max_lag; ++lag) {
        // The coarse search looks at every 29th frame to keep the 2 * max_lag + 1 trials cheap; on
        // a tie the earlier lag is kept.
        const Difference d = measure(lag, 29);
        if (d.compared > 0 && d.rms < best.rms) {
            best = d;
            best_lag = lag;
        }
    }
    // The chosen lag is measured again over every frame; if no lag overlapped, best_lag stays 0.
    return measure(best_lag, 1);
}

}  // namespace velmora::test
