// Tools of the benchmarks:
//   bench_tool make-wav OUT.wav SECONDS          music-like 44.1 kHz 16-bit stereo
//   bench_tool make-disc FOLDER MINUTES          the same as a one-track CUE/BIN disc image
//   bench_tool rewrite-blocks FILE               reads and writes a file back in place in
//                                                4,704-byte blocks (the plain I/O of the
//                                                normalizer, without its arithmetic)
//   bench_tool peak FILE.wav...                  the largest sample magnitude of each WAV
//                                                file and its share of full scale (32767)
//   bench_tool compare ROUNDS cpu|wall -- A... -- B...
//                                                runs A and B alternately, prints the medians
//                                                of wall and CPU (user+sys) time and of the
//                                                ratios B/A (how many times faster A is);
//                                                the measure named comes first
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/little_endian.h"

namespace {

using velmora::platform::PutLE16;
using velmora::platform::PutLE32;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

constexpr int kRate = 44100;

// A few bars of a chord progression with harmonics, a bass line, a hi-hat of filtered noise
// and slow panning: enough spectral movement that the encoder works as on real music.
int MakeWav(const char* path, int seconds) {
    File f(std::fopen(path, "wb"));
    if (!f) return std::perror(path), 1;
    const std::uint32_t pairs = static_cast<std::uint32_t>(seconds) * kRate;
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
        const auto& chord = chords[(beatIndex / 4) % 4];
        const double env = std::exp(-3.0 * inBeat) * (1 - std::exp(-200.0 * inBeat));
        double left = 0, right = 0;
        for (int n = 0; n < 3; ++n) {
            double tone = 0;
            for (int k = 1; k <= 6; ++k) tone += std::sin(2 * M_PI * chord[n] * k * t) / (k * k);
            const double pan = 0.5 + 0.4 * std::sin(2 * M_PI * (0.05 + 0.03 * n) * t);
            left += tone * pan;
            right += tone * (1 - pan);
        }
        const double bass = std::sin(2 * M_PI * chord[0] / 2 * t) * std::exp(-2.0 * inBeat);
        noise = noise * 1664525u + 1013904223u;
        const double white = (static_cast<double>(noise >> 8) / (1 << 24)) * 2 - 1;
        hatState = white - 0.7 * hatState;  // crude high-pass
        const double hat = hatState * std::exp(-40.0 * std::fmod(t, beat / 2));
        left = 7000 * env * left + 5000 * bass + 1500 * hat;
        right = 7000 * env * right + 5000 * bass + 1200 * hat;
        std::uint8_t s[4];
        PutLE16(s, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(left, -32768.0, 32767.0))));
        PutLE16(s + 2, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(right, -32768.0, 32767.0))));
        block.insert(block.end(), s, s + 4);
        if (block.size() >= 4 * 4096) {
            std::fwrite(block.data(), 1, block.size(), f.get());
            block.clear();
        }
    }
    std::fwrite(block.data(), 1, block.size(), f.get());
    return std::fclose(f.release()) == 0 ? 0 : 1;
}

int MakeDisc(const std::string& folder, int minutes) {
    const std::string wav = folder + "/disc.wav";
    if (MakeWav(wav.c_str(), minutes * 60) != 0) return 1;
    // The samples after the 44-byte header are the disc's raw frames.
    File in(std::fopen(wav.c_str(), "rb")), out(std::fopen((folder + "/disc.bin").c_str(), "wb"));
    if (!in || !out) return 1;
    std::fseek(in.get(), 44, SEEK_SET);
    std::vector<char> buf(1 << 20);
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), in.get())) > 0) std::fwrite(buf.data(), 1, n, out.get());
    std::remove(wav.c_str());
    File cue(std::fopen((folder + "/disc.cue").c_str(), "w"));
    if (!cue) return 1;
    std::fputs("FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n", cue.get());
    return 0;
}

int RewriteBlocks(const char* path) {
    const int fd = ::open(path, O_RDWR);
    if (fd < 0) return std::perror(path), 1;
    char block[4704];
    off_t at = 44;
    for (;;) {
        const ssize_t got = ::pread(fd, block, sizeof block, at);
        if (got <= 0) break;
        if (::pwrite(fd, block, static_cast<std::size_t>(got), at) != got) return ::close(fd), 1;
        at += got;
    }
    return ::close(fd) == 0 ? 0 : 1;
}

// The largest sample magnitude of a 16-bit WAV file (data from byte 44 on).
int Peak(const char* path) {
    File f(std::fopen(path, "rb"));
    if (!f || std::fseek(f.get(), 44, SEEK_SET) != 0) return std::perror(path), 1;
    std::vector<std::uint8_t> buf(1 << 20);
    int peak = 0;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f.get())) > 1) {
        for (std::size_t i = 0; i + 1 < n; i += 2) {
            const int s = static_cast<std::int16_t>(buf[i] | (buf[i + 1] << 8));
            peak = std::max(peak, std::abs(s));
        }
    }
    std::printf("%s: peak %d, %.2f%% of full scale\n", path, peak, 100.0 * peak / 32767);
    return 0;
}

struct Timing {
    double wall = -1, cpu = -1;  // seconds; negative when the run failed
};

// Wall and CPU (user + system) time of one child run.
Timing RunTimed(const std::vector<std::string>& argv) {
    const auto started = std::chrono::steady_clock::now();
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
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    auto seconds = [](const timeval& tv) { return tv.tv_sec + tv.tv_usec / 1e6; };
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
            seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Times of one side, and the per-round ratios peer/ours of one measure.
struct Series {
    std::vector<double> a, b, speedup;
    void Add(double x, double y) {
        a.push_back(x);
        b.push_back(y);
        speedup.push_back(y / x);
    }
    void Print(const char* measure) const {
        std::printf("median %-4s time: A %.3f s, B %.3f s; median B/A %.2f (A/B %.3f)\n", measure, Median(a), Median(b),
                    Median(speedup), 1 / Median(speedup));
    }
};

int Compare(int rounds, bool cpuFirst, const std::vector<std::string>& a, const std::vector<std::string>& b) {
    Series wall, cpu;
    for (int r = 0; r < rounds; ++r) {
        // Alternate which side goes first so drifting machine load hits both alike.
        const bool aFirst = r % 2 == 0;
        const Timing first = RunTimed(aFirst ? a : b);
        const Timing second = RunTimed(aFirst ? b : a);
        const Timing x = aFirst ? first : second, y = aFirst ? second : first;
        if (x.wall < 0 || y.wall < 0) return std::fprintf(stderr, "a run failed\n"), 1;
        wall.Add(x.wall, y.wall);
        cpu.Add(std::max(x.cpu, 1e-3), std::max(y.cpu, 1e-3));
        std::printf("round %d: %s %.3f s wall %.3f s CPU, %s %.3f s wall %.3f s CPU\n", r + 1, a[0].c_str(), x.wall,
                    x.cpu, b[0].c_str(), y.wall, y.cpu);
        std::fflush(stdout);
    }
    if (cpuFirst) cpu.Print("CPU");
    wall.Print("wall");
    if (!cpuFirst) cpu.Print("CPU");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string mode = args.empty() ? "" : args[0];
    if (mode == "make-wav" && args.size() == 3) return MakeWav(args[1].c_str(), std::atoi(args[2].c_str()));
    if (mode == "make-disc" && args.size() == 3) return MakeDisc(args[1], std::atoi(args[2].c_str()));
    if (mode == "rewrite-blocks" && args.size() == 2) return RewriteBlocks(args[1].c_str());
    if (mode == "peak" && args.size() > 1) {
        int failed = 0;
        for (std::size_t i = 1; i < args.size(); ++i) failed |= Peak(args[i].c_str());
        return failed;
    }
    if (mode == "compare" && args.size() > 5 && args[3] == "--") {
        const auto split = std::find(args.begin() + 4, args.end(), "--");
        if (split != args.end() && split != args.begin() + 4 && split + 1 != args.end())
            return Compare(std::atoi(args[1].c_str()), args[2] == "cpu", {args.begin() + 4, split},
                           {split + 1, args.end()});
    }
    std::fprintf(stderr,
                 "usage: bench_tool make-wav OUT.wav SECONDS\n"
                 "       bench_tool make-disc FOLDER MINUTES\n"
                 "       bench_tool rewrite-blocks FILE\n"
                 "       bench_tool peak FILE.wav...\n"
                 "       bench_tool compare ROUNDS cpu|wall -- A... -- B...\n");
    return 2;
}
