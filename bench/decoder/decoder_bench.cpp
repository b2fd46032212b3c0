// Decoding benchmark: the decoder core turning an MPEG audio file into a WAV
// file, timed against `mpg123 --no-gapless -w` on the same file.
//
//   decoder_bench make-wav OUT.wav SECONDS   synthetic music-like 44.1 kHz 16-bit stereo
//   decoder_bench decode IN.mp3 OUT.wav      decode with the core
//   decoder_bench compare IN.mp3 [ROUNDS]    alternating runs, median CPU time (user+sys)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "decoder/stream_walker.h"
#include "platform/little_endian.h"

namespace {

using velmora::platform::PutLE16;
using velmora::platform::PutLE32;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Canonical 44-byte header for 16-bit PCM: RIFF size 36 + data bytes, format tag 1, byte rate rate
// × channels × 2, block align channels × 2; 44.1 kHz stereo gives 176400 and 4.
void WavHeader(uint8_t* h, uint32_t data_bytes, int rate, int channels) {
  std::memcpy(h, "RIFF", 4);
  PutLE32(h + 4, 36 + data_bytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutLE32(h + 16, 16);
  PutLE16(h + 20, 1);
  PutLE16(h + 22, static_cast<uint16_t>(channels));
  PutLE32(h + 24, static_cast<uint32_t>(rate));
  PutLE32(h + 28, static_cast<uint32_t>(rate * channels * 2));
  PutLE16(h + 32, static_cast<uint16_t>(channels * 2));
  PutLE16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  PutLE32(h + 40, data_bytes);
}

// Chords with harmonics, a bass line and noise hi-hats, slowly panned.
int MakeWav(const char* path, int seconds) {
  File f(std::fopen(path, "wb"));
  if (!f) return std::perror(path), 1;
  constexpr int kRate = 44100;
  const uint32_t frames = static_cast<uint32_t>(seconds) * kRate;
  uint8_t h[44];
  // Four bytes per stereo frame, so 10 seconds give 1,764,000 data bytes.
  WavHeader(h, frames * 4, kRate, 2);
  std::fwrite(h, 1, sizeof h, f.get());
  const double chords[4][3] = {{261.63, 329.63, 392.0}, {220.0, 261.63, 329.63}, {174.61, 220.0, 261.63},
                               {196.0, 246.94, 293.66}};
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  double hat = 0, lp = 0;
  std::vector<uint8_t> block;
  for (uint32_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Each chord lasts two seconds and the four repeat, so t = 5 s plays the third row of chords.
    const int bar = static_cast<int>(t / 2.0) % 4;
    const double in_beat = std::fmod(t, 0.5);
    double l = 0, r = 0;
    for (int n = 0; n < 3; ++n) {
      double v = 0;
      // Six harmonics with amplitude 1/k², so the third harmonic is one ninth of the fundamental.
      for (int k = 1; k <= 6; ++k) v += std::sin(2 * M_PI * chords[bar][n] * k * t) / (k * k);
      // Each voice pans slowly between 0.1 and 0.9, its phase offset by its index n.
      const double pan = 0.5 + 0.4 * std::sin(0.1 * t + n);
      l += v * (1 - pan);
      r += v * pan;
    }
    // Bass two octaves below the chord's root, decaying within each half-second beat.
    const double bass = 0.6 * std::sin(2 * M_PI * chords[bar][0] / 4 * t) * std::exp(-3 * in_beat);
    const double x = noise(rng);
    // One-pole low-pass of the noise; subtracting it leaves the high part, whose loudness restarts
    // every quarter second.
    lp += 0.3 * (x - lp);
    hat = (x - lp) * std::exp(-30 * std::fmod(t, 0.25));
    // The hi-hat goes opposite ways in the two channels; 0.18 scales the sum, and clamp caps
    // anything still outside [-1, 1].
    l = 0.18 * (l + bass + 0.5 * hat);
    r = 0.18 * (r + bass - 0.5 * hat);
    uint8_t s[4];
    PutLE16(s, static_cast<uint16_t>(static_cast<int16_t>(std::clamp(l, -1.0, 1.0) * 32767)));
    PutLE16(s + 2, static_cast<uint16_t>(static_cast<int16_t>(std::clamp(r, -1.0, 1.0) * 32767)));
    block.insert(block.end(), s, s + 4);
    // Samples are written in blocks of at least 64 KiB; the remainder is written after the loop.
    if (block.size() >= 1 << 16) {
      std::fwrite(block.data(), 1, block.size(), f.get());
      block.clear();
    }
  }
  std::fwrite(block.data(), 1, block.size(), f.get());
  return 0;
}

int Decode(const char* in_path, const char* out_path) {
  File in(std::fopen(in_path, "rb"));
  if (!in) return std::perror(in_path), 1;
  std::vector<uint8_t> data;
  uint8_t chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, in.get())) > 0) data.insert(data.end(), chunk, chunk + n);
  File out(std::fopen(out_path, "wb"));
  if (!out) return std::perror(out_path), 1;
  // Zeroed placeholder: the real header needs the byte count and format known only after decoding,
  // and is written over it at offset 0.
  uint8_t h[44] = {};
  std::fwrite(h, 1, sizeof h, out.get());
  std::vector<int16_t> pending;
  pending.reserve(1 << 16);
  uint64_t written = 0;
  auto flush = [&] {
    std::fwrite(pending.data(), sizeof(int16_t), pending.size(), out.get());
    written += pending.size() * sizeof(int16_t);
    pending.clear();
  };
  velmora::decoder::MpegDecoder decoder;
  const auto result = velmora::decoder::DecodeStream(decoder, data.data(), data.size(), [&](const int16_t* pcm, size_t values) {
    pending.insert(pending.end(), pcm, pcm + values);
    // Flushing once fewer than kMaxFrameValues slots remain below 65536 keeps a following callback
    // of that many values within the reserved size.
    if (pending.size() > (1 << 16) - velmora::decoder::kMaxFrameValues) flush();
  });
  flush();
  // No decodable frame is an error, and the output keeps its zeroed header.
  if (result.frames == 0) return std::fprintf(stderr, "%s: no frames decoded\n", in_path), 1;
  WavHeader(h, static_cast<uint32_t>(written), result.format.sample_rate, result.format.channels);
  std::fseek(out.get(), 0, SEEK_SET);
  std::fwrite(h, 1, sizeof h, out.get());
  return 0;
}

// CPU seconds (user + system) of one child run.
double RunTimed(const std::vector<std::string>& argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // A failed fork or wait, or a non-zero exit (127 when exec fails), gives -1.
  if (pid < 0 || wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  // wait4 reports the child's own usage, so the sum is that child's user plus system time alone.
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // Mean of the two middle values for an even count: {1, 2, 3, 4} gives 2.5.
  return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

int Compare(const char* self, const char* in_path, int rounds) {
  const std::string ours = std::string(in_path) + ".core.wav";
  const std::string peer = std::string(in_path) + ".peer.wav";
  std::vector<double> t_ours, t_peer, ratios;
  for (int r = 0; r < rounds; ++r) {
    // The core runs as a child of this same executable through its decode command, so RunTimed
    // measures both sides alike.
    const double a = RunTimed({self, "decode", in_path, ours});
    const double b = RunTimed({"mpg123", "-q", "--no-gapless", "-w", peer, in_path});
    // b <= 0 also rejects a zero CPU reading for mpg123, which would make the ratio divide by
    // zero.
    if (a < 0 || b <= 0) return std::fprintf(stderr, "a run failed\n"), 1;
    t_ours.push_back(a);
    t_peer.push_back(b);
    // Per-round ratios are kept so the median ratio comes from paired rounds, not from the two
    // medians.
    ratios.push_back(a / b);
    std::printf("round %d: core %.3f s, mpg123 %.3f s, ratio %.3f\n", r + 1, a, b, a / b);
  }
  std::remove(ours.c_str());
  std::remove(peer.c_str());
  std::printf("median CPU: core %.3f s, mpg123 %.3f s; median ratio %.3f\n", Median(t_ours), Median(t_peer),
              Median(ratios));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "make-wav" && argc >= 4) return MakeWav(argv[2], std::atoi(argv[3]));
  if (cmd == "decode" && argc >= 4) return Decode(argv[2], argv[3]);
  // Seven rounds by default; argv[0] is passed so Compare can start this program again.
  if (cmd == "compare" && argc >= 3) return Compare(argv[0], argv[2], argc >= 4 ? std::atoi(argv[3]) : 7);
  std::fprintf(stderr,
               "usage: decoder_bench make-wav OUT.wav SECONDS | decode IN.mp3 OUT.wav | compare IN.mp3 [ROUNDS]\n");
  return 2;
}
