/*
 * Renders the demo tracks as interleaved 16-bit stereo PCM at 44100 Hz. Each track adds voices
 * (plucked string, FM bell, filtered saw pad, kick, hi-hat) into a double-precision Mix. The mix
 * is then scaled by its peak and faded at both ends. Track i uses Piece i by the same index, and a
 * generator seeded from that index makes each render repeatable.
 */
#include "demo/demo_music.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velmora::demo {
namespace {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;
// 44100 / 75 = 588, and RenderDemoTrack counts 75 such frames per second.
constexpr std::size_t kFrameSamples = 588;  // stereo sample pairs in one CD frame

// MIDI 69 is 440 Hz and each step is a semitone, so note 60 gives about 261.63 Hz.
double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A small deterministic generator, so the demo disc is the same on every machine.
struct Random {
    std::uint32_t state;
    double Next() {
        // A linear congruential step whose modulus 2^32 comes from unsigned wraparound.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits are scaled to [0, 1) and then mapped to [-1, 1).
        return static_cast<double>(state >> 8) / 16777216.0 * 2.0 - 1.0;
    }
};

struct Mix {
    std::vector<double> left, right;
    explicit Mix(std::size_t n) : left(n), right(n) {}
    // pan runs from -1 (left) to +1 (right): pan 0.35 sends 0.65 of the value left and 1.35 right.
    // Samples past the end of the buffer are dropped.
    void Add(std::size_t at, double value, double pan) {
        if (at >= left.size()) return;
        left[at] += value * (1.0 - pan);
        right[at] += value * (1.0 + pan);
    }
};

// Plucked string: a burst of noise in a damped delay line.
void Pluck(Mix& mix, double start, int midi, double seconds, double gain, double pan, Random& rng) {
    // The period is truncated: note 60 gives 44100 / 261.63 ≈ 168.6, so 168 samples.
    const std::size_t period = static_cast<std::size_t>(kRate / NoteHz(midi));
    // At least two entries, so the averaging below always has a neighbour.
    std::vector<double> line(std::max<std::size_t>(period, 2));
    for (double& v : line) v = rng.Next();
    const std::size_t begin = static_cast<std::size_t>(start * kRate);
    const std::size_t length = static_cast<std::size_t>(seconds * kRate);
    for (std::size_t i = 0; i < length; ++i) {
        const std::size_t k = i % line.size();
        const double out = line[k];
        // Each pass averages a sample with its neighbour and damps it by 0.996, so the noise burst
        // settles into a decaying tone.
        line[k] = 0.996 * 0.5 * (line[k] + line[(k + 1) % line.size()]);
        mix.Add(begin + i, out * gain, pan);
    }
}

// Bell: two-operator frequency modulation with a long decay.
void Bell(Mix& mix, double start, int midi, double seconds, double gain, double pan) {
    const double f = NoteHz(midi);
    const std::size_t begin = static_cast<std::size_t>(start * kRate);
    const std::size_t length = static_cast<std::size_t>(seconds * kRate);
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The envelope falls to e^-3, about 0.05, at the end of the note, whatever its length.
        const double env = std::exp(-3.0 * t / seconds);
        // The modulator runs at 3.5 times the carrier, with an index of 2.5 that decays with the
        // envelope.
        const double mod = 2.5 * env * std::sin(2 * kPi * f * 3.5 * t);
        mix.Add(begin + i, gain * env * std::sin(2 * kPi * f * t + mod), pan);
    }
}

// Pad: three detuned saw waves through a one-pole low-pass, with a slow swell.
void Pad(Mix& mix, double start, const std::array<int, 3>& chord, double seconds, double gain) {
    const std::size_t begin = static_cast<std::size_t>(start * kRate);
    const std::size_t length = static_cast<std::size_t>(seconds * kRate);
    double lowL = 0, lowR = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double l = 0, r = 0;
        for (int note : chord) {
            const double f = NoteHz(note);
            // fmod gives a saw from -1 to 1, and the two channels are detuned by ±0.3%.
            l += std::fmod(t * f * 1.003, 1.0) * 2 - 1;
            r += std::fmod(t * f * 0.997, 1.0) * 2 - 1;
        }
        // A one-pole low-pass with coefficient 0.05, whose state carries across the whole pad.
        lowL += 0.05 * (l - lowL);
        lowR += 0.05 * (r - lowR);
        // Rises over 0.8 s and falls over the last 0.8 s. Pads shorter than 1.6 s never reach full
        // level.
        const double env = std::min(1.0, t / 0.8) * std::min(1.0, (seconds - t) / 0.8);
        mix.Add(begin + i, gain * env * lowL, -0.3);
        mix.Add(begin + i, gain * env * lowR, 0.3);
    }
}

void Kick(Mix& mix, double start, double gain) {
    const std::size_t begin = static_cast<std::size_t>(start * kRate);
    double phase = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.3 * kRate); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The pitch sweeps from 170 Hz down toward 50 Hz. The phase is accumulated because the
        // frequency changes every sample.
        phase += 2 * kPi * (50 + 120 * std::exp(-t * 30)) / kRate;
        mix.Add(begin + i, gain * std::exp(-t * 9) * std::sin(phase), 0);
    }
}

void Hat(Mix& mix, double start, double gain, Random& rng) {
    const std::size_t begin = static_cast<std::size_t>(start * kRate);
    double last = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.06 * kRate); ++i) {
        const double noise = rng.Next();
        // The difference of successive noise values.
        const double high = noise - last;  // a crude high-pass keeps the hiss
        last = noise;
        mix.Add(begin + i, gain * std::exp(-static_cast<double>(i) / kRate * 60) * high, 0.4);
    }
}

using Chord = std::array<int, 3>;

// One piece: a chord progression with a pad, an arpeggio or bells on top, and drums in
// the faster pieces.
struct Piece {
    double tempo;  // beats per minute
    std::vector<Chord> chords;
    bool drums;
    bool bells;
    int octave;  // shift of the melody line
};

const std::vector<Piece>& Pieces() {
    static const std::vector<Piece> pieces = {
        {96, {{60, 64, 67}, {57, 60, 64}, {65, 69, 72}, {67, 71, 74}}, false, false, 12},
        {118, {{57, 60, 64}, {53, 57, 60}, {60, 64, 67}, {55, 59, 62}}, true, false, 0},
        {72, {{62, 65, 69}, {58, 62, 65}, {60, 64, 67}, {57, 61, 64}}, false, true, 12},
        {104, {{55, 59, 62}, {52, 55, 59}, {48, 52, 55}, {50, 54, 57}}, true, true, 12},
    };
    return pieces;
}

}  // namespace

const std::vector<DemoTrack>& DemoTracks() {
    static const std::vector<DemoTrack> tracks = {
        {"Morning Lines", 24}, {"Copper Wire", 31}, {"Slow Orbit", 27}, {"Last Train Home", 36}};
    return tracks;
}

std::vector<std::int16_t> RenderDemoTrack(int index) {
    const DemoTrack& track = DemoTracks().at(static_cast<std::size_t>(index));
    const Piece& piece = Pieces().at(static_cast<std::size_t>(index));
    // 24 seconds gives 1800 frames, so 1,058,400 sample pairs.
    const std::size_t frames = static_cast<std::size_t>(track.seconds * 75);
    const std::size_t samples = frames * kFrameSamples;
    Mix mix(samples);
    Random rng{0x5eed0000u + static_cast<std::uint32_t>(index)};

    const double beat = 60.0 / piece.tempo;
    const double bar = 4 * beat;
    // No bar starts within 0.5 s of the end. At tempo 96 a bar is 2.5 s, so a 24 s track gets bars
    // 0 to 9.
    for (int b = 0; b * bar < track.seconds - 0.5; ++b) {
        const Chord& chord = piece.chords[static_cast<std::size_t>(b) % piece.chords.size()];
        const double at = b * bar;
        // The last pad is cut off at the end of the track.
        Pad(mix, at, chord, std::min(bar, track.seconds - at), 0.05);
        for (int step = 0; step < 8; ++step) {
            const double t = at + step * beat / 2;
            if (t >= track.seconds - 0.3) break;
            // Eight eighth-note steps per bar cycle through the chord, with the last two steps
            // raised an octave.
            const int note = chord[static_cast<std::size_t>(step) % 3] + piece.octave + (step >= 6 ? 12 : 0);
            // Bell pieces play only on even steps; the others pluck on every step.
            if (piece.bells && step % 2 == 0)
                Bell(mix, t, note, 1.6, 0.12, step % 4 ? 0.5 : -0.5);
            else if (!piece.bells)
                Pluck(mix, t, note, 0.9, 0.18, (step % 2) ? 0.35 : -0.35, rng);
            if (piece.drums) {
                if (step % 4 == 0) Kick(mix, t, 0.45);
                // The hat falls a sixteenth note after each step.
                Hat(mix, t + beat / 4, 0.12, rng);
            }
        }
        // The bass plucks the chord root two octaves down at the start of the bar.
        if (piece.drums) Pluck(mix, at, chord[0] - 24, 1.5, 0.3, 0, rng);  // bass
    }

    // Fade the ends and scale the mix to a comfortable level without clipping.
    double peak = 1e-9;
    // peak starts at 1e-9, so a silent mix divides by a tiny number rather than zero.
    for (std::size_t i = 0; i < samples; ++i) peak = std::max({peak, std::abs(mix.left[i]), std::abs(mix.right[i])});
    std::vector<std::int16_t> out(samples * 2);
    const std::size_t fade = static_cast<std::size_t>(kRate);
    for (std::size_t i = 0; i < samples; ++i) {
        // Ramps in over the first 2000 samples (about 45 ms) and out over the last second.
        const double env = std::min({1.0, static_cast<double>(i) / 2000.0, static_cast<double>(samples - i) / fade});
        // The loudest sample maps to 26000, leaving headroom below 32767.
        out[2 * i] = static_cast<std::int16_t>(mix.left[i] / peak * env * 26000);
        out[2 * i + 1] = static_cast<std::int16_t>(mix.right[i] / peak * env * 26000);
    }
    return out;
}

}  // namespace velmora::demo
