#include "pipeline/extract_track.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "app/settings.h"
#include "cdrom/cd_device.h"
#include "platform/file_handle.h"
#include "pipeline/job_messages.h"
#include "pipeline/log_store.h"
#include "pipeline/normalize.h"
#include "pipeline/output_naming.h"
#include "pipeline/wav_file.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "resources/string_table.h"

namespace velmora {
namespace {

using res::GetText;
using res::LoadString;
using res::Text;

constexpr std::uint32_t kFrameBytes = 2352;

void Log(const std::string& line) { AppendLogLine(line); }

// Why the drive's last read failed, ending in a line break as the system's error texts do.
std::string ReadErrorText(const cdrom::CdDevice& device) { return device.LastFailureText() + "\n"; }

void LogFileError(const File& file) {
    const std::string cause = detail::FormatText(LoadString(res::kFileErrorCause), file.ErrorText().substr(0, 255).c_str());
    Log(StampedLine(LoadString(res::kErrorLine), cause));
}

void PostProgress(const RipJob& job, std::uint32_t thousandths, std::uint32_t startTick) {
    platform::PostMessage(job.dialog, msg::kExtractProgress, thousandths,
                          static_cast<platform::LParam>(platform::TickCount() - startTick));
}

// Progress of the read loop, posted when the thousandths move. A long track at full
// speed reads many chunks per thousandth; a post for each would wake the dialog's thread
// thousands of times to show the same figure, and on a busy machine those wake-ups, not
// the reading, set the pace of the rip.
class ReadProgress {
public:
    ReadProgress(const RipJob& job, std::uint32_t startTick) : job_(job), startTick_(startTick) {}
    void Report(std::uint32_t thousandths) {
        if (thousandths == last_) return;
        last_ = thousandths;
        PostProgress(job_, thousandths, startTick_);
    }

private:
    const RipJob& job_;
    std::uint32_t startTick_;
    std::uint32_t last_ = UINT32_MAX;
};

}  // namespace

void TrimSilence(std::uint32_t& start, std::uint32_t& end, std::uint32_t leading, std::uint32_t trailing) {
    // Worked in 64-bit signed numbers: trailing frames beyond the track's end must give the
    // one-second minimum, not an end that wraps round to a huge address.
    const std::int64_t last = end;
    std::int64_t s = std::int64_t{start} + leading;
    constexpr std::int64_t kOneSecond = cdrom::kFramesPerSecond;
    if (s > last - kOneSecond) s = std::max<std::int64_t>(last - kOneSecond, 0);
    std::int64_t e = last - trailing;
    if (e < s + kOneSecond) e = s + kOneSecond;
    start = static_cast<std::uint32_t>(s);
    end = static_cast<std::uint32_t>(std::min<std::int64_t>(e, 0xFFFFFFFF));
}

bool ExtractTrack(RipJob& job) {
    RipTrack* track = job.CurrentTrack();
    if (!track || !job.device) return false;
    const AppSettings& settings = Settings();
    track->StartTime = platform::TickCount();

    if (settings.DeleteSilence)
        TrimSilence(track->StartLba, track->EndLba, static_cast<std::uint32_t>(settings.LeadingFrame),
                    static_cast<std::uint32_t>(settings.TrailingFrame));
    const std::uint32_t start = track->StartLba, end = track->EndLba;

    // Free space: the folder the file goes to must hold the whole track.
    const std::uint64_t needed = std::uint64_t{end - start} * kFrameBytes;
    const std::string root = job.keepWav ? CurrentOutputFolder() : platform::TemporaryFolder();
    if (const auto free = QueryFreeSpace(root); free && *free <= needed) {
        Log(StampedLine(LoadString(res::kNoFreeSpaceLine), root));
        return false;
    }

    // A read request carries the frame count in one byte.
    const std::uint32_t bufferFrames = static_cast<std::uint32_t>(std::clamp(settings.BufferSize, 1, 255));
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[bufferFrames * kFrameBytes]);
    if (!buffer) {
        Log(StampedLine(LoadString(res::kOutOfMemoryLine)));
        return false;
    }
    cdrom::ReadRequest request;
    request.buffer = buffer.get();

    // Warm-up read just before the track, so the drive is spun up and positioned. It ends
    // at the track's end at the latest: a disc shorter than the buffer has no frames
    // beyond that to read.
    request.startLba = start > bufferFrames ? start - bufferFrames : 0;
    request.frameCount = std::min(bufferFrames, end > request.startLba ? end - request.startLba : 0);
    request.byteCount = request.frameCount * kFrameBytes;
    if (request.frameCount > 0 && !job.device->ReadAudio(request)) {
        Log(StampedLine(LoadString(res::kErrorLine), ReadErrorText(*job.device)));
        if (!settings.BoolSkipError) return false;
    }

    // A kept WAV file is named by the rule; the temporary one has no name and stays open in
    // the job for the encode step.
    File kept;
    std::string path;
    if (job.keepWav) {
        path = BuildOutputPath(*track, ".WAV", CurrentOutputFolder());
        if (!kept.Open(path, File::Mode::CreateWrite)) {
            Log(StampedLine(LoadString(res::kCantOpenFileLine), path));
            return false;
        }
        track->OutputPath = path;
        track->OutputFolder = CurrentOutputFolder();
    } else if (!job.tempWav.CreateNameless(platform::TemporaryFolder(), "PW")) {
        Log(StampedLine(GetText(Text::LogCannotOpenTemporaryFile), job.tempWav.Path()));
        return false;
    }
    File& file = job.keepWav ? kept : job.tempWav;
    // Whatever stops the track from here on leaves a kept WAV file whose header matches
    // what was written, and no temporary file (closing it deletes it).
    std::uint64_t written = 0;
    auto abandon = [&] {
        WriteCdWavHeader(file, static_cast<std::uint32_t>(written));
        file.Close();
        return false;
    };

    if (!WriteCdWavHeader(file, 0)) {
        LogFileError(file);
        return abandon();
    }
    const std::uint32_t loopStart = platform::TickCount();
    ReadProgress progress(job, loopStart);
    Log(StampedLine(GetText(Text::LogExtracting), track->Title));

    std::int32_t minimum = 0, maximum = 0;
    bool cancelled = false;
    for (std::uint32_t cur = start; cur < end;) {
        if (job.CancelRequested()) {
            Log(StampedLine(LoadString(res::kUserCanceledLine)));
            cancelled = job.cancelled = true;
            break;
        }
        const std::uint32_t count = std::min(end - cur, bufferFrames);
        request.startLba = cur;
        request.frameCount = count;
        request.byteCount = count * kFrameBytes;
        if (job.device->ReadAudio(request)) {
            if (settings.Normalize) ScanPeak(buffer.get(), request.byteCount, minimum, maximum);
            if (!file.Write(buffer.get(), request.byteCount)) {
                LogFileError(file);
                return abandon();
            }
            written += request.byteCount;
            progress.Report(static_cast<std::uint32_t>(std::uint64_t{cur - start} * 1000 / (end - start)));
        } else {
            Log(StampedLine(LoadString(res::kErrorLine), ReadErrorText(*job.device)));
            if (!settings.BoolSkipError) return abandon();
        }
        cur += count;
    }

    PostProgress(job, 1000, loopStart);
    // The kept file is closed here (some file systems report a failed write only then);
    // the temporary one stays open for the encoder.
    if (!WriteCdWavHeader(file, static_cast<std::uint32_t>(written)) || (job.keepWav && !file.Close())) {
        LogFileError(file);
        return abandon();
    }

    if (settings.Normalize) {
        const std::int32_t peak = std::max(maximum, -minimum);
        const std::string shown = job.keepWav ? path : GetText(Text::TemporaryWaveFile);
        platform::SendMessage(job.dialog, msg::kItemStarted, 1, TextParam(shown));
        const double gain = NormalizationGain(settings.NormalizeRatio, peak);
        if (!(job.keepWav ? ScaleWav(job.dialog, path, gain, job) : ScaleWav(job.dialog, job.tempWav, gain, job))) {
            // ScaleWav has logged why. A cancel inside it ends the track as a cancel; a
            // file it could not read or write fails the step, as a half-scaled WAV is no
            // finished track.
            if (!job.cancelled) {
                job.tempWav.Close();
                return false;
            }
            cancelled = true;
        }
    }

    if (!cancelled) Log(StampedLine(GetText(Text::LogExtractingOk), track->Title));
    else job.tempWav.Close();
    return true;
}

}  // namespace velmora
