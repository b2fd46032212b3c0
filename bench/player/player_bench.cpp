// Plays the disc in drive D through the CD audio device and reports the CPU time the
// process used per second of audio, and the time from Play until the first frames reach
// the PCM device (the position the device reports moves once they are written, as the
// benchmark's PCM device consumes at once), and how long Stop takes while the drive is
// reading (at 1x a read of a third of a second is nearly always at the drive).
// Usage: player_bench SECONDS ROUNDS
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "player/cd_audio_device.h"

using namespace velmora::player;
using Clock = std::chrono::steady_clock;

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
    std::uint32_t id = 0;
    if (CdAudioOpen('D', id) != kDeviceOk) {
        std::fprintf(stderr, "player_bench: no drive D\n");
        return 1;
    }

    // Play to first frame: track starts, each from a stopped device.
    std::vector<double> starts;
    for (int r = 0; r < rounds; ++r) {
        const std::uint32_t track = 1 + r % 4;
        const std::uint32_t from = PackTmsf(track, 0, 1, 0);
        CdAudioStop(id);
        // Stop does not wait for a read at the drive; let it return, so that the figure is
        // the start of a play on an idle drive.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const auto t0 = Clock::now();
        CdAudioPlay(id, from, PackTmsf(track, 0, 10, 0), 0);
        std::uint32_t at = from;
        while (at == from && Clock::now() - t0 < std::chrono::seconds(5)) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            CdAudioPosition(id, at);
        }
        starts.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    CdAudioStop(id);
    std::sort(starts.begin(), starts.end());
    std::printf("Play to first frame at the PCM: median %.1f ms, worst %.1f ms (%d plays)\n",
                starts[starts.size() / 2], starts.back(), rounds);

    // Stop during a read: a play runs for a random time, then Stop is timed on this thread.
    std::vector<double> stops;
    std::mt19937 random(7);
    for (int r = 0; r < rounds; ++r) {
        CdAudioPlay(id, PackTmsf(1, 0, 0, 0), PackTmsf(1, 0, 20, 0), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200 + random() % 800));
        const auto t0 = Clock::now();
        CdAudioStop(id);
        stops.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    double stopSum = 0;
    for (double s : stops) stopSum += s;
    std::sort(stops.begin(), stops.end());
    std::printf("Stop while playing: mean %.1f ms, median %.1f ms, worst %.1f ms (%d stops)\n", stopSum / rounds,
                stops[stops.size() / 2], stops.back(), rounds);

    // CPU while playing: the whole disc from its start for `seconds` of wall time.
    const double cpu0 = CpuSeconds();
    const auto t0 = Clock::now();
    CdAudioPlay(id, PackTmsf(1, 0, 0, 0), PackTmsf(4, 0, 20, 0), 0);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    std::uint32_t at = 0;
    CdAudioPosition(id, at);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    CdAudioClose(id);
    std::printf("playing %.1f s: CPU %.3f s = %.2f%% of one core; position track %u %02u:%02u\n", wall, cpu,
                100.0 * cpu / wall, TmsfTrack(at), TmsfMinute(at), TmsfSecond(at));
    return 0;
}
