// Encoding benchmark: the chunk loop of the program's encode step over liblame_enc.so, timed
// against `lame -b 128 -q 2 -m s` on the same WAV file.
//
//   encode_bench make-wav OUT.wav [SECONDS]   synthetic music-like 44.1 kHz 16-bit stereo
//   encode_bench encode IN.wav OUT.mp3        128 kbit/s, high quality, stereo
//   encode_bench compare IN.wav [ROUNDS]      alternating runs, CPU time (user+sys) medians
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lame_enc/lame_enc.h"
#include "platform/little_endian.h"

namespace {

using velmora::platform::GetLE16;
using velmora::platform::GetLE32;
using velmora::platform::PutLE16;
using velmora::platform::PutLE32;

// Deleter for the File alias, so a stream is closed on every early return. Where the result of the
// close matters, the code takes the pointer back with release() and calls fclose itself.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Used both to write the generated header and to check the input in Encode, which rejects a WAV at
// any other rate.
constexpr int kRate = 44100;

// A few bars of a chord progression with harmonics, a bass line, a hi-hat of filtered noise
// and slow panning: enough spectral movement that the encoder works as on real music.
int MakeWav(const char* path, int seconds) {
    File f(std::fopen(path, "wb"));
    if (!f) return std::perror(path), 1;
    // One pair is one stereo frame of 4 bytes. The default of 300 seconds gives 13,230,000 pairs
    // and 52,920,000 data bytes.
    const std::uint32_t pairs = static_cast<std::uint32_t>(seconds) * kRate;
    // A 44-byte PCM header: channels at 22, rate at 24, byte rate at 28 (44100 * 4 = 176400),
    // block align at 32 and bits at 34. Encode reads the same fixed offsets back.
    std::uint8_t h[44] = {};
    std::memcpy(h, "RIFF", 4);
    PutLE32(h + 4, 36 + pairs * 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLE32(h + 16, 16);
    PutLE16(h + 20, 1);
    PutLE16(h + 22, 2);
    PutLE32(h + 24, kRate);
    PutLE32(h + 28, kRate * 4);
    PutLE16(h + 32, 4);
    PutLE16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    PutLE32(h + 40, pairs * 4);
    std::fwrite(h, 1, sizeof h, f.get());

    const double chords[4][3] = {{261.63, 329.63, 392.00}, {220.00, 261.63, 329.63},
                                 {174.61, 220.00, 261.63}, {196.00, 246.94, 293.66}};
    const double beat = 0.5;  // seconds
    std::uint32_t noise = 12345;
    double hatState = 0;
    std::vector<std::uint8_t> block;
    block.reserve(4 * 4096);
    for (std::uint32_t i = 0; i < pairs; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const int beatIndex = static_cast<int>(t / beat);
        const double inBeat = t - beatIndex * beat;
        // The chord changes every four beats (2 s) and the progression repeats every 8 s. At t =
        // 5.3 s, beatIndex is 10 and the chord is (10 / 4) % 4 = 2.
        const auto& chord = chords[(beatIndex / 4) % 4];
        // The envelope is 0 at the start of each beat, rises within a few milliseconds and then
        // decays, so the notes start without a click.
        const double env = std::exp(-3.0 * inBeat) * (1 - std::exp(-200.0 * inBeat));
        double left = 0, right = 0;
        for (int n = 0; n < 3; ++n) {
            double tone = 0;
            // Six harmonics per note, the k-th weighted 1/k².
            for (int k = 1; k <= 6; ++k) tone += std::sin(2 * M_PI * chord[n] * k * t) / (k * k);
            // Each note pans at its own slow rate (0.05, 0.08 and 0.11 Hz). The pan stays between
            // 0.1 and 0.9, so both channels always carry some of the note.
            const double pan = 0.5 + 0.4 * std::sin(2 * M_PI * (0.05 + 0.03 * n) * t);
            left += tone * pan;
            right += tone * (1 - pan);
        }
        // The bass is one octave below the chord's first note and decays once per beat.
        const double bass = std::sin(2 * M_PI * chord[0] / 2 * t) * std::exp(-2.0 * inBeat);
        noise = noise * 1664525u + 1013904223u;
        // The top 24 bits of the generator state are mapped to [-1, 1).
        const double white = (static_cast<double>(noise >> 8) / (1 << 24)) * 2 - 1;
        hatState = white - 0.7 * hatState;  // crude high-pass
        // The hat restarts its decay every half beat.
        const double hat = hatState * std::exp(-40.0 * std::fmod(t, beat / 2));
        left = 7000 * env * left + 5000 * bass + 1500 * hat;
        right = 7000 * env * right + 5000 * bass + 1200 * hat;
        std::uint8_t s[4];
        // The clamp keeps the value in the int16 range before the cast, so loud peaks saturate
        // instead of wrapping.
        PutLE16(s, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(left, -32768.0, 32767.0))));
        PutLE16(s + 2, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(right, -32768.0, 32767.0))));
        block.insert(block.end(), s, s + 4);
        // Frames are written in blocks of 4096 (16,384 bytes) instead of one fwrite per frame.
        if (block.size() >= 4 * 4096) {
            std::fwrite(block.data(), 1, block.size(), f.get());
            block.clear();
        }
    }
    std::fwrite(block.data(), 1, block.size(), f.get());
    // The exit status comes from fclose, which also flushes whatever stdio still buffers.
    return std::fclose(f.release()) == 0 ? 0 : 1;
}

// Folder of the running executable, read from /proc/self/exe: everything before the last slash.
// Returns "." when readlink fails.
std::string SelfFolder() {
    std::vector<char> buf(4096);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return ".";
    std::string path(buf.data(), static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/'));
}

// Casts a dlsym result to the entry point's type. The result is null when the library lacks the
// symbol, which Encode checks.
template <typename Fn>
Fn Resolve(void* lib, const char* name) {
    return reinterpret_cast<Fn>(dlsym(lib, name));
}

// The program's encode step without the job around it: header check, whole chunks, the
// remainder, the flush.
int Encode(const char* wavPath, const char* mp3Path) {
    // The library is loaded from the benchmark's own folder, not through the loader's search path.
    const std::string libPath = SelfFolder() + "/liblame_enc.so";
    void* lib = dlopen(libPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return std::fprintf(stderr, "%s\n", dlerror()), 1;
    const auto init = Resolve<beInitStream_fn>(lib, "beInitStream");
    const auto encode = Resolve<beEncodeChunk_fn>(lib, "beEncodeChunk");
    const auto deinit = Resolve<beDeinitStream_fn>(lib, "beDeinitStream");
    const auto close = Resolve<beCloseStream_fn>(lib, "beCloseStream");
    if (!init || !encode || !deinit || !close) return std::fprintf(stderr, "entry point missing\n"), 1;

    // Fields are written little-endian at the offsets the header defines. Fields not set here stay
    // zero.
    std::uint8_t config[LAME_ENC_CONFIG_SIZE] = {};
    PutLE32(config + LAME_ENC_CFG_KIND, LAME_ENC_CONFIG_KIND_EXTENDED);
    PutLE32(config + LAME_ENC_CFG_VERSION, LAME_ENC_CONFIG_VERSION);
    PutLE32(config + LAME_ENC_CFG_SIZE, LAME_ENC_CONFIG_SIZE);
    PutLE32(config + LAME_ENC_CFG_SAMPLE_RATE, kRate);
    PutLE32(config + LAME_ENC_CFG_CHANNEL_MODE, LAME_ENC_MODE_STEREO);
    PutLE32(config + LAME_ENC_CFG_BITRATE, 128);
    PutLE32(config + LAME_ENC_CFG_MAX_BITRATE, 320);
    PutLE32(config + LAME_ENC_CFG_PRESET, LAME_ENC_PRESET_HIGH);
    PutLE32(config + LAME_ENC_CFG_MPEG_VERSION, 1);
    PutLE32(config + LAME_ENC_CFG_VBR_QUALITY, 4);

    std::uint32_t samplesPerChunk = 0, bufferSize = 0, stream = 0;
    // Init reports how many 16-bit values one call takes, the size of the output buffer one call
    // may fill, and the stream handle. Every later call uses that handle.
    if (init(config, &samplesPerChunk, &bufferSize, &stream) != BE_ERR_SUCCESSFUL)
        return std::fprintf(stderr, "beInitStream failed\n"), 1;
    File wav(std::fopen(wavPath, "rb"));
    File mp3(std::fopen(mp3Path, "wb"));
    // Each return after a successful init closes the stream.
    if (!wav || !mp3) return std::fprintf(stderr, "cannot open files\n"), close(stream), 1;
    std::uint8_t h[44];
    // Only rate, bit depth and channel count are checked. The samples are taken to start right at
    // byte 44.
    if (std::fread(h, 1, sizeof h, wav.get()) != sizeof h || GetLE32(h + 24) != kRate ||
        GetLE16(h + 34) != 16 || GetLE16(h + 22) != 2)
        return std::fprintf(stderr, "not a 44.1 kHz 16-bit stereo WAV\n"), close(stream), 1;
    std::fseek(wav.get(), 0, SEEK_END);
    // Data bytes are the file size minus the header, e.g. 52,920,000 for a 300-second file.
    std::uint64_t remaining = static_cast<std::uint64_t>(std::ftell(wav.get())) - 44;
    std::fseek(wav.get(), 44, SEEK_SET);

    std::vector<std::int16_t> samples(samplesPerChunk);
    std::vector<std::uint8_t> out(bufferSize);
    const std::size_t chunkBytes = samplesPerChunk * 2u;
    std::uint32_t produced = 0;
    // Reads exactly `bytes`, encodes bytes / 2 samples and appends what the encoder produced. A
    // short read, an encoder error or a short write ends the run as failed.
    auto step = [&](std::size_t bytes) {
        if (std::fread(samples.data(), 1, bytes, wav.get()) != bytes) return false;
        if (encode(stream, static_cast<std::uint32_t>(bytes / 2), samples.data(), out.data(), &produced) != 0)
            return false;
        return std::fwrite(out.data(), 1, produced, mp3.get()) == produced;
    };
    bool ok = true;
    // Whole chunks first. If a chunk were 2304 samples (4608 bytes), 52,920,000 bytes would give
    // 11,484 chunks and leave 1728 bytes for the remainder step.
    while (ok && remaining >= chunkBytes) {
        ok = step(chunkBytes);
        remaining -= chunkBytes;
    }
    // The remainder step runs even when nothing is left: a zero-byte read succeeds, and the
    // encoder is then called with zero samples.
    ok = ok && step(static_cast<std::size_t>(remaining));
    // Deinit writes out the frames the encoder still holds. It runs only if every chunk succeeded.
    ok = ok && deinit(stream, out.data(), &produced) == 0 &&
         std::fwrite(out.data(), 1, produced, mp3.get()) == produced;
    close(stream);
    // fclose comes first in the expression so the output is closed even when `ok` is already
    // false.
    ok = std::fclose(mp3.release()) == 0 && ok;
    dlclose(lib);
    return ok ? 0 : (std::fprintf(stderr, "encoding failed\n"), 1);
}

// CPU seconds (user + system) of one child run, or a negative value on failure.
double RunTimed(const std::vector<std::string>& argv) {
    // The child sends its output to /dev/null so only the round lines reach the terminal. execvp
    // searches PATH, which is how "lame" is found. A failed exec exits with 127.
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the child's own resource usage. A fork failure, a signal or a non-zero exit
    // gives -1.
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    auto seconds = [](const timeval& tv) { return tv.tv_sec + tv.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Takes a copy so the caller's order is kept. For {3, 1, 2, 4} the result is (2 + 3) / 2 = 2.5.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int Compare(const char* wavPath, int rounds) {
    // The library side runs this same program in encode mode as a child, so both sides pay for
    // process start and are measured by the same wait4.
    const std::string self = SelfFolder() + "/encode_bench";
    const std::string outOurs = std::string(wavPath) + ".lib.mp3";
    const std::string outPeer = std::string(wavPath) + ".lame.mp3";
    const std::vector<std::string> ours = {self, "encode", wavPath, outOurs};
    const std::vector<std::string> peer = {"lame", "-b", "128", "-q", "2", "-m", "s", wavPath, outPeer};
    std::vector<double> a, b;
    for (int r = 0; r < rounds; ++r) {
        // Alternate which side goes first so drifting machine load hits both alike.
        const bool oursFirst = r % 2 == 0;
        const double first = RunTimed(oursFirst ? ours : peer);
        const double second = RunTimed(oursFirst ? peer : ours);
        // t1 is always the library and t2 always lame, whichever ran first.
        const double t1 = oursFirst ? first : second, t2 = oursFirst ? second : first;
        if (t1 < 0 || t2 < 0) return std::fprintf(stderr, "a run failed\n"), 1;
        a.push_back(t1);
        b.push_back(t2);
        // A ratio below 1 means the library used less CPU time than lame.
        std::printf("round %d: library %.3f s, lame %.3f s, ratio %.3f\n", r + 1, t1, t2, t1 / t2);
        std::fflush(stdout);
    }
    const double ma = Median(a), mb = Median(b);
    std::printf("median CPU (user+sys): library %.3f s, lame %.3f s, ratio %.3f\n", ma, mb, ma / mb);
    // The outputs are removed only after all rounds succeed. A failed run leaves them in place.
    std::remove(outOurs.c_str());
    std::remove(outPeer.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // atoi gives 0 for a non-numeric argument. The defaults are 300 seconds and 5 rounds.
    if (mode == "make-wav" && argc >= 3) return MakeWav(argv[2], argc > 3 ? std::atoi(argv[3]) : 300);
    if (mode == "encode" && argc == 4) return Encode(argv[2], argv[3]);
    if (mode == "compare" && argc >= 3) return Compare(argv[2], argc > 3 ? std::atoi(argv[3]) : 5);
    std::fprintf(stderr,
                 "usage: encode_bench make-wav OUT.wav [SECONDS]\n"
                 "       encode_bench encode IN.wav OUT.mp3\n"
                 "       encode_bench compare IN.wav [ROUNDS]\n");
    return 2;
}
