#include "pipeline/normalize.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <cstring>

#include "app/settings.h"
#include "pipeline/file_handle.h"
#include "pipeline/job_messages.h"
#include "pipeline/log_store.h"
#include "pipeline/wav_file.h"
#include "platform/clock.h"
#include "platform/little_endian.h"
#include "platform/mapped_file.h"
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

// Whole samples only: an odd last byte stays as it is. Samples are loaded and stored by
// copies the compiler turns into vector moves; the processor's widest vectors are used
// where it has them.
__attribute__((target_clones("avx2", "default")))
void ScaleBlock(std::uint8_t* data, std::size_t bytes, double gain) {
    const std::size_t count = bytes / 2;
    for (std::size_t i = 0; i < count; ++i) {
        std::int16_t s;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&s, data + 2 * i, 2);
            s = ScaleSample(s, gain);
            std::memcpy(data + 2 * i, &s, 2);
        } else {
            s = ScaleSample(static_cast<std::int16_t>(platform::GetLE16(data + 2 * i)), gain);
            platform::PutLE16(data + 2 * i, static_cast<std::uint16_t>(s));
        }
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

bool Cancelled(RipJob& job) {
    if (!job.CancelRequested()) return false;
    AppendLogLine(StampedLine(res::LoadString(57715)));
    job.cancelled = true;
    return true;
}

// One block's work on the mapped file, run guarded: another process may shrink the file.
struct BlockWork {
    std::uint8_t* data;
    std::size_t bytes;
    double gain;
    std::int32_t minimum, maximum;
};
void ScaleWork(void* w) {
    auto* work = static_cast<BlockWork*>(w);
    ScaleBlock(work->data, work->bytes, work->gain);
}
void PeakWork(void* w) {
    auto* work = static_cast<BlockWork*>(w);
    ScanPeak(work->data, work->bytes, work->minimum, work->maximum);
}

// The block loop of both passes over the samples, which start at byte 44 and are taken to
// run for the header's data size: blocks of 4,704 bytes, a cancel test before each, a
// shorter block ends the pass, progress every `every` blocks. The file is mapped, so the
// blocks are worked on in place. False when cancelled.
bool ForEachBlock(platform::MappedFile& map, std::uint32_t dataSize, RipJob& job, platform::WindowHandle window,
                  Delivery how, std::uint64_t every, std::uint32_t startTick, void (*fn)(void*), BlockWork& work) {
    const std::uint64_t totalBlocks = dataSize / kBlockBytes;
    std::uint64_t done = 0, blocks = 0, offset = WavHeader::kSize;
    while (done < dataSize) {
        if (Cancelled(job)) return false;
        const std::uint64_t left = map.size() > offset ? map.size() - offset : 0;
        const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, left));
        if (got == 0) break;
        work.data = map.data() + offset;
        work.bytes = got;
        if (!platform::RunGuarded(fn, &work)) break;  // the file shrank under us: as a short read
        offset += got;
        if (got < kBlockBytes) break;
        ++blocks;
        done += kBlockBytes;
        if (blocks % every == 0) Progress(window, how, Thousandths(blocks, totalBlocks), startTick);
    }
    return true;
}

// Opens the file and reads its header the way both callers report failures, then maps it.
std::optional<WavHeader> OpenWav(const std::string& path, bool checkFormat, platform::MappedFile& map) {
    File file;
    if (!file.Open(path, File::Mode::ReadWrite)) {
        AppendLogLine(StampedLine(GetText(Text::LogCantOpenFile), path));
        return std::nullopt;
    }
    std::optional<WavHeader> header;
    if (checkFormat) {
        WavAcceptance accepted = ReadAcceptedWavHeader(file, path);
        if (!accepted.ok()) AppendLogLine(accepted.logLine);
        header = accepted.header;
    } else {
        header = ReadWavHeader(file);
        if (!header) AppendLogLine(StampedLine(GetText(Text::LogCantReadFile), path));
    }
    // A header-only file has nothing to map; its loops find no block.
    if (header && !map.Map(path) && file.Size().value_or(0) > WavHeader::kSize) {
        AppendLogLine(StampedLine(GetText(Text::LogCantOpenFile), path));
        return std::nullopt;
    }
    return header;
}

}  // namespace

__attribute__((target_clones("avx2", "default")))
void ScanPeak(const std::uint8_t* data, std::size_t bytes, std::int32_t& minimum, std::int32_t& maximum) {
    std::int16_t lo = static_cast<std::int16_t>(std::max<std::int32_t>(minimum, -32768));
    std::int16_t hi = static_cast<std::int16_t>(std::min<std::int32_t>(maximum, 32767));
    const std::size_t count = bytes / 2;
    for (std::size_t i = 0; i < count; ++i) {
        std::int16_t s;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&s, data + 2 * i, 2);
        } else {
            s = static_cast<std::int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        }
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    }
    minimum = lo;
    maximum = hi;
}

double NormalizationGain(int ratioPercent, std::int32_t peak) {
    if (peak == 0) return 1.0;
    return static_cast<double>(ratioPercent) / 100.0 * 32767.0 / static_cast<double>(peak);
}


bool ScaleWav(platform::WindowHandle window, const std::string& path, double gain, RipJob& job) {
    const std::uint32_t start = platform::TickCount();
    platform::MappedFile map;
    const auto header = OpenWav(path, /*checkFormat=*/false, map);
    if (!header) return false;
    BlockWork work{nullptr, 0, gain, 0, 0};
    if (!ForEachBlock(map, header->dataSize, job, window, Delivery::Post, kScaleWavEvery, start, ScaleWork, work))
        return false;
    map.Unmap();
    Progress(window, Delivery::Post, 1000, start);
    return true;
}

bool NormalizeFile(const std::string& path, RipJob& job) {
    std::uint32_t start = platform::TickCount();
    platform::MappedFile map;
    const auto header = OpenWav(path, /*checkFormat=*/true, map);
    if (!header) return false;

    platform::SendMessage(job.dialog, msg::kItemStarted, 2, TextParam(path));
    BlockWork work{nullptr, 0, 1.0, 0, 0};
    if (!ForEachBlock(map, header->dataSize, job, job.dialog, Delivery::Send, kPeakPassEvery, start, PeakWork, work))
        return false;
    work.gain = NormalizationGain(Settings().NormalizeRatio, std::max(work.maximum, -work.minimum));

    platform::SendMessage(job.dialog, msg::kItemStarted, 1, TextParam(path));
    start = platform::TickCount();
    if (!ForEachBlock(map, header->dataSize, job, job.dialog, Delivery::Send, kScalePassEvery, start, ScaleWork, work))
        return false;
    map.Unmap();
    Progress(job.dialog, Delivery::Send, 1000, start);
    return true;
}

}  // namespace velmora
