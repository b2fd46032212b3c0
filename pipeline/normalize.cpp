#include "pipeline/normalize.h"

#include <bit>
#include <cstring>

#include "app/settings.h"
#include "pipeline/extract_track.h"
#include "pipeline/file_handle.h"
#include "pipeline/job_messages.h"
#include "pipeline/log_store.h"
#include "pipeline/wav_file.h"
#include "platform/clock.h"
#include "platform/little_endian.h"
#include "resources/string_table.h"

namespace velmora {
namespace {

constexpr std::size_t kBlockBytes = 4704;  // two CD sectors

using res::GetText;
using res::Text;

// How often each loop reports progress, in blocks.
constexpr std::uint64_t kScaleWavEvery = 26;
constexpr std::uint64_t kPeakPassEvery = 50;
constexpr std::uint64_t kScalePassEvery = 30;

// Whole samples only: an odd last byte stays as it is. The samples are copied into an
// aligned array so the loop runs on vector registers.
void ScaleBlock(std::uint8_t* data, std::size_t bytes, double gain) {
    std::int16_t samples[kBlockBytes / 2];
    const std::size_t count = bytes / 2;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(samples, data, count * 2);
        for (std::size_t i = 0; i < count; ++i) samples[i] = ScaleSample(samples[i], gain);
        std::memcpy(data, samples, count * 2);
    } else {
        for (std::size_t i = 0; i < count; ++i)
            platform::PutLE16(data + 2 * i, static_cast<std::uint16_t>(ScaleSample(
                                                 static_cast<std::int16_t>(platform::GetLE16(data + 2 * i)), gain)));
    }
}

// How progress reaches the dialog: posted during a job's own scaling, sent (waited for)
// by the normalize command.
enum class Delivery { Post, Send };

void Progress(platform::WindowHandle window, Delivery how, std::uint32_t thousandths, std::uint32_t startTick) {
    const auto elapsed = static_cast<platform::LParam>(platform::TickCount() - startTick);
    if (how == Delivery::Post) platform::PostMessage(window, msg::kExtractProgress, thousandths, elapsed);
    else platform::SendMessage(window, msg::kExtractProgress, thousandths, elapsed);
}

std::uint32_t Thousandths(std::uint64_t blocks, std::uint64_t totalBlocks) {
    return totalBlocks ? static_cast<std::uint32_t>(blocks * 1000 / totalBlocks) : 0;
}

bool Cancelled(RipJob& job, File& file) {
    if (!job.CancelRequested()) return false;
    AppendLogLine(StampedLine(res::LoadString(57715)));
    job.cancelled = true;
    file.Close();
    return true;
}

// The scaling loop shared by both callers: blocks of 4,704 bytes from byte 44 up to the
// header's data size, each written back over itself. False when cancelled.
bool ScaleData(File& file, std::uint32_t dataSize, double gain, RipJob& job, platform::WindowHandle window,
               Delivery how, std::uint64_t every, std::uint32_t startTick) {
    std::uint8_t block[kBlockBytes];
    const std::uint64_t totalBlocks = dataSize / kBlockBytes;
    std::uint64_t done = 0, blocks = 0, offset = WavHeader::kSize;
    while (done < dataSize) {
        if (Cancelled(job, file)) return false;
        const std::size_t got = file.ReadAt(offset, block, kBlockBytes);
        if (got == 0) break;
        ScaleBlock(block, got, gain);
        if (!file.WriteAt(offset, block, got)) break;
        offset += got;
        if (got < kBlockBytes) break;
        ++blocks;
        done += kBlockBytes;
        if (blocks % every == 0) Progress(window, how, Thousandths(blocks, totalBlocks), startTick);
    }
    return true;
}

bool OpenForScaling(File& file, const std::string& path) {
    if (file.Open(path, File::Mode::ReadWrite)) return true;
    AppendLogLine(StampedLine(GetText(Text::LogCantOpenFile), path));
    return false;
}

}  // namespace

double NormalizationGain(int ratioPercent, std::int32_t peak) {
    if (peak == 0) return 1.0;
    return static_cast<double>(ratioPercent) / 100.0 * 32767.0 / static_cast<double>(peak);
}


bool ScaleWav(platform::WindowHandle window, const std::string& path, double gain, RipJob& job) {
    const std::uint32_t start = platform::TickCount();
    File file;
    if (!OpenForScaling(file, path)) return false;
    const auto header = ReadWavHeader(file);
    if (!header) {
        AppendLogLine(StampedLine(GetText(Text::LogCantReadFile), path));
        return false;
    }
    if (!ScaleData(file, header->dataSize, gain, job, window, Delivery::Post, kScaleWavEvery, start)) return false;
    file.Close();
    Progress(window, Delivery::Post, 1000, start);
    return true;
}

bool NormalizeFile(const std::string& path, RipJob& job) {
    std::uint32_t start = platform::TickCount();
    File file;
    if (!OpenForScaling(file, path)) return false;
    const WavAcceptance accepted = ReadAcceptedWavHeader(file, path);
    if (!accepted.ok()) {
        AppendLogLine(accepted.logLine);
        return false;
    }
    const std::uint32_t dataSize = accepted.header->dataSize;

    // Peak pass.
    platform::SendMessage(job.dialog, msg::kItemStarted, 2, TextParam(path));
    std::int32_t minimum = 0, maximum = 0;
    std::uint8_t block[kBlockBytes];
    const std::uint64_t totalBlocks = dataSize / kBlockBytes;
    std::uint64_t done = 0, blocks = 0, offset = WavHeader::kSize;
    while (done < dataSize) {
        if (Cancelled(job, file)) return false;
        const std::size_t got = file.ReadAt(offset, block, kBlockBytes);
        if (got == 0) break;
        ScanPeak(block, got, minimum, maximum);
        offset += got;
        if (got < kBlockBytes) break;
        ++blocks;
        done += kBlockBytes;
        if (blocks % kPeakPassEvery == 0) Progress(job.dialog, Delivery::Send, Thousandths(blocks, totalBlocks), start);
    }
    const double gain = NormalizationGain(Settings().NormalizeRatio, std::max(maximum, -minimum));

    // Scaling pass.
    platform::SendMessage(job.dialog, msg::kItemStarted, 1, TextParam(path));
    start = platform::TickCount();
    if (!ScaleData(file, dataSize, gain, job, job.dialog, Delivery::Send, kScalePassEvery, start)) return false;
    file.Close();
    Progress(job.dialog, Delivery::Send, 1000, start);
    return true;
}

}  // namespace velmora
