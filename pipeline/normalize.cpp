#include "pipeline/normalize.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "app/settings.h"
#include "pipeline/block_pass.h"
#include "platform/file_handle.h"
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

// The scaling passes' work on one block; whole samples only, as every block but the last
// is of even length.
auto ScaleBlocks(double gain) {
    return [gain](std::uint8_t* block, std::size_t bytes) { ScaleBlock(block, bytes, gain); };
}

// The smallest and largest sample seen, both starting at 0.
struct PeakRange {
    std::int32_t minimum = 0, maximum = 0;
};

bool Cancelled(RipJob& job) {
    if (!job.CancelRequested()) return false;
    AppendLogLine(StampedLine(res::LoadString(res::kUserCanceledLine)));
    job.cancelled = true;
    return true;
}

// How many blocks a pass takes: the loop runs while fewer than the header's data size
// bytes are done, a block at a time, so a partial last block counts as one.
std::uint64_t PassBlocks(std::uint32_t dataSize) { return (std::uint64_t{dataSize} + kBlockBytes - 1) / kBlockBytes; }

// The block loop of both passes over the samples, which start at byte 44: blocks of 4,704
// bytes, a cancel test before each, a short or empty block ends the pass, progress every
// `every` blocks. The blocks between two reports are read together (see BlockPass); each
// block is worked on only after its own cancel test, and the scaling passes write back
// exactly the blocks worked on, so a cancelled file holds the blocks before the cancel
// test that stopped it. False when cancelled or when the file cannot be read or written.
struct PassPlan {
    platform::WindowHandle window;
    Delivery how;
    std::uint64_t every;  // blocks between two progress reports
    std::uint32_t startTick;
    bool writeBack;  // the scaling passes write their blocks back
};

template <typename Work>
bool ForEachBlock(File& file, std::uint32_t dataSize, RipJob& job, const PassPlan& plan, Work work) {
    const std::uint64_t totalBlocks = dataSize / kBlockBytes;
    BlockPass pass(file, WavHeader::kSize, PassBlocks(dataSize), kBlockBytes, plan.every);
    std::uint64_t blocks = 0;
    for (;;) {
        const BlockGroup& group = pass.Next();
        if (group.blocks == 0) return true;
        std::size_t done = 0;  // bytes of the group worked on
        bool cancelled = false, last = false;
        for (std::uint64_t i = 0; i < group.blocks; ++i) {
            if (Cancelled(job)) {
                cancelled = true;
                break;
            }
            const std::size_t size = std::min(kBlockBytes, group.bytes - done);
            work(group.data + done, size);
            done += size;
            if (size < kBlockBytes) {
                last = true;
                break;
            }
        }
        if (plan.writeBack && done > 0 && !file.WriteAt(group.offset, group.data, done)) {
            AppendLogLine(StampedLine(GetText(Text::LogFileWriteError)));
            return false;
        }
        if (group.error != 0 && !cancelled) {
            AppendLogLine(StampedLine(GetText(Text::LogCantReadFile), file.Path()));
            return false;
        }
        if (cancelled) return false;
        if (last) return true;
        blocks += group.blocks;
        if (blocks % plan.every == 0) Progress(plan.window, plan.how, Thousandths(blocks, totalBlocks), plan.startTick);
    }
}

// Closes a file the pass wrote to: some file systems report a failed write only here.
bool CloseWritten(File& file) {
    if (file.Close()) return true;
    AppendLogLine(StampedLine(GetText(Text::LogFileWriteError)));
    return false;
}

// Reads the header of an open file the way the scaling after a job reports failures.
std::optional<WavHeader> ReadHeaderToScale(File& file, const std::string& path) {
    auto header = ReadWavHeader(file);
    if (!header) AppendLogLine(StampedLine(GetText(Text::LogCantReadFile), path));
    return header;
}

// Opens the file and reads its header the way both callers report failures. Only a
// regular file is opened, and the open never waits: a FIFO or device in place of the WAV
// file is refused instead of hanging the worker.
std::optional<WavHeader> OpenWav(const std::string& path, bool checkFormat, File& file) {
    if (!file.OpenRegularForUpdate(path)) {
        AppendLogLine(StampedLine(GetText(Text::LogCantOpenFile), path));
        return std::nullopt;
    }
    if (!checkFormat) return ReadHeaderToScale(file, path);
    WavAcceptance accepted = ReadAcceptedWavHeader(file, path);
    if (!accepted.ok()) AppendLogLine(accepted.logLine);
    return accepted.header;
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

namespace {

bool ScaleOpenWav(platform::WindowHandle window, File& file, const std::optional<WavHeader>& header, double gain,
                  RipJob& job, bool close) {
    const std::uint32_t start = platform::TickCount();
    if (!header) return false;
    const PassPlan plan{window, Delivery::Post, kScaleWavEvery, start, /*writeBack=*/true};
    if (!ForEachBlock(file, header->dataSize, job, plan, ScaleBlocks(gain))) return false;
    if (close && !CloseWritten(file)) return false;
    Progress(window, Delivery::Post, 1000, start);
    return true;
}

}  // namespace

bool ScaleWav(platform::WindowHandle window, const std::string& path, double gain, RipJob& job) {
    File file;
    const auto header = OpenWav(path, /*checkFormat=*/false, file);
    return ScaleOpenWav(window, file, header, gain, job, /*close=*/true);
}

bool ScaleWav(platform::WindowHandle window, File& file, double gain, RipJob& job) {
    return ScaleOpenWav(window, file, ReadHeaderToScale(file, file.Path()), gain, job, /*close=*/false);
}

bool NormalizeFile(const std::string& path, RipJob& job) {
    std::uint32_t start = platform::TickCount();
    File file;
    const auto header = OpenWav(path, /*checkFormat=*/true, file);
    if (!header) return false;

    platform::SendMessage(job.dialog, msg::kItemStarted, 2, TextParam(path));
    PeakRange peak;
    const PassPlan peakPlan{job.dialog, Delivery::Send, kPeakPassEvery, start, /*writeBack=*/false};
    const auto scan = [&peak](const std::uint8_t* block, std::size_t bytes) {
        ScanPeak(block, bytes, peak.minimum, peak.maximum);
    };
    if (!ForEachBlock(file, header->dataSize, job, peakPlan, scan)) return false;
    const double gain = NormalizationGain(Settings().NormalizeRatio, std::max(peak.maximum, -peak.minimum));

    platform::SendMessage(job.dialog, msg::kItemStarted, 1, TextParam(path));
    start = platform::TickCount();
    const PassPlan scalePlan{job.dialog, Delivery::Send, kScalePassEvery, start, /*writeBack=*/true};
    if (!ForEachBlock(file, header->dataSize, job, scalePlan, ScaleBlocks(gain)) || !CloseWritten(file)) return false;
    Progress(job.dialog, Delivery::Send, 1000, start);
    return true;
}

}  // namespace velmora
