// Measures ReadAudio through the Corvane driver at full speed (26-frame requests, the
// default extraction buffer) against plain reads of the same BIN file in the same chunks.
//   cdrom_read_bench [MINUTES] [RUNS]     defaults: 10 minutes of audio, 5 runs
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "cdrom/cd_device.h"
#include "cdrom/cdrom_types.h"
#include "platform/files.h"

namespace {

using Clock = std::chrono::steady_clock;
// Frames per ReadAudio request and per pread, the same as the BufferSize default of 26 in the
// settings record.
constexpr std::uint32_t kChunkFrames = 26;

// True only when the shell exited normally with status 0, so a missing tool and a failing command
// both count as failure.
bool Run(const std::string& command) {
    const int status = std::system((command + " >/dev/null").c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Upper median: for four runs it returns the third-smallest time, not the mean of the middle two.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velmora;
    // atoi gives 0 for non-numeric text, which max raises to 1, so a bad argument means one minute
    // or one run.
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // Audio length in frames is minutes × 60 × kFramesPerSecond; the byte size below is that times
    // kFrameBytes.
    const std::uint32_t frames = static_cast<std::uint32_t>(minutes) * 60u * cdrom::kFramesPerSecond;
    const std::size_t bytes = static_cast<std::size_t>(frames) * cdrom::kFrameBytes;

    // mkdtemp replaces the XXXXXX in place, so pattern then holds the created directory's path.
    char pattern[] = "/tmp/velmora-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::filesystem::path root = pattern;
    const std::filesystem::path bin = root / "disc.bin";
    {
        std::vector<char> frame(cdrom::kFrameBytes);
        std::ofstream out(bin, std::ios::binary);
        for (std::uint32_t f = 0; f < frames; ++f) {
            // The byte pattern shifts with the frame number, so consecutive frames differ.
            for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<char>((f + i) * 31);
            out.write(frame.data(), static_cast<std::streamsize>(frame.size()));
        }
        // The cue sheet presents the whole BIN as one audio track starting at 00:00:00.
        std::ofstream(root / "disc.cue") << "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    }
    // Set before the drive tool runs, so the child shell and the tool inherit it.
    setenv("CORVANE_DRIVES", (root / "drives").c_str(), 1);
    std::filesystem::create_directories(root / "drives");
    const std::string tool = platform::ExecutableFolder() + "corvane-drive";
    if (!Run(tool + " add E --type 0") || !Run(tool + " insert E " + (root / "disc.cue").string())) {
        std::fprintf(stderr, "cannot set up the virtual drive with %s\n", tool.c_str());
        return 1;
    }

    // Set in the process-wide record before the device is created and opened.
    Settings().RetryTimes = 1;
    Settings().DeviceType = 0;
    cdrom::CdDevice device;
    device.EnumerateDrives();
    if (device.DriveCount() != 1 || !device.OpenCdDevice()) {
        std::fprintf(stderr, "cannot open the virtual drive\n");
        return 1;
    }

    std::vector<std::uint8_t> buffer(kChunkFrames * cdrom::kFrameBytes);
    auto readDriver = [&] {
        for (std::uint32_t lba = 0; lba < frames; lba += kChunkFrames) {
            // The last request is shorter when frames is not a multiple of 26.
            const std::uint32_t n = std::min(kChunkFrames, frames - lba);
            if (!device.ReadAudio({lba, n, static_cast<std::uint32_t>(n * cdrom::kFrameBytes), buffer.data()}))
                return false;
        }
        return true;
    };
    auto readPlain = [&] {
        const int fd = ::open(bin.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        bool ok = true;
        for (std::uint32_t lba = 0; lba < frames && ok; lba += kChunkFrames) {
            const std::uint32_t n = std::min(kChunkFrames, frames - lba);
            const std::size_t want = n * cdrom::kFrameBytes;
            // A short read counts as failure and ends the loop; the descriptor is closed in either
            // case.
            ok = ::pread(fd, buffer.data(), want, static_cast<off_t>(lba) * cdrom::kFrameBytes) ==
                 static_cast<ssize_t>(want);
        }
        ::close(fd);
        return ok;
    };

    // One warm-up of each, so both read from the page cache.
    if (!readPlain() || !readDriver()) {
        std::fprintf(stderr, "a read failed\n");
        return 1;
    }
    std::vector<double> driverTimes, plainTimes;
    // Driver and plain reads alternate within each run, so a change in machine load touches both
    // series alike.
    for (int r = 0; r < runs; ++r) {
        auto t = Clock::now();
        readDriver();
        driverTimes.push_back(Seconds(t));
        t = Clock::now();
        readPlain();
        plainTimes.push_back(Seconds(t));
    }
    const double mb = static_cast<double>(bytes) / 1048576.0;
    const double audioSeconds = static_cast<double>(frames) / cdrom::kFramesPerSecond;
    const double dt = Median(driverTimes), pt = Median(plainTimes);
    std::printf("image: %d min of audio, %.1f MB, %u requests of %u frames; median of %d runs\n", minutes, mb,
                (frames + kChunkFrames - 1) / kChunkFrames, kChunkFrames, runs);
    // The last column is speed as a multiple of real time: seconds of audio divided by seconds
    // taken.
    std::printf("ReadAudio through the driver: %8.3f s  %8.1f MB/s  %7.0fx\n", dt, mb / dt, audioSeconds / dt);
    std::printf("plain pread of the BIN file:  %8.3f s  %8.1f MB/s  %7.0fx\n", pt, mb / pt, audioSeconds / pt);
    // A ratio above 1 means the driver path is slower than reading the file directly.
    std::printf("driver path / plain read: %.2f\n", dt / pt);

    std::error_code ec;
    // Removes the image, cue sheet and drives folder; the error_code overload keeps a failure from
    // throwing.
    std::filesystem::remove_all(root, ec);
    return 0;
}
