/*
 * Builds rip jobs from the ticked track rows and runs the worker loops that take each job item
 * through its steps. A worker walks job.current from the first item and tells the dialog each
 * item's start. It stops at the first failing step, or after a step that left job.cancelled set.
 * Either way it ends by sending the finished or failed message with the job's address. The rip
 * loop extracts each track, then encodes it unless OutputFormat is 1; the file loop runs one step
 * per item, chosen by kind.
 */
#include "pipeline/job_workers.h"

#include "app/settings.h"
#include "decoder/decode_file.h"
#include "pipeline/encoder_binding.h"
#include "pipeline/extract_track.h"
#include "pipeline/job_messages.h"
#include "pipeline/normalize.h"
#include "pipeline/output_naming.h"
#include "platform/clock.h"
#include "platform/thread_priority.h"

namespace velmora {
namespace {

void SendEnd(RipJob& job, bool ok) {
    platform::SendMessage(job.dialog, ok ? msg::kJobFinished : msg::kJobFailed, reinterpret_cast<platform::WParam>(&job), 0);
}

std::string BaseName(const std::string& path) {
    // The name is taken after the last slash first, so a dot in a folder name is never cut:
    // "/mu.sic/a.b.mp3" gives "a.b".
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    return name;
}

}  // namespace

std::unique_ptr<RipJob> BuildRipJob(const TrackList& list, const cdrom::DiscToc& toc, const DiscInfo& info) {
    auto job = std::make_unique<RipJob>();
    for (int row = 0; row < list.RowCount(); ++row) {
        if (!list.IsChecked(row)) continue;
        const int index = list.ItemData(row);
        // The item's information comes from record index + 1, so that value must also stay below
        // kCapacity.
        if (index < 0 || index >= toc.trackCount || index + 1 >= DiscInfo::kCapacity) continue;
        RipTrack track;
        track.TrackIndex = index;
        track.StartLba = toc.tracks[static_cast<std::size_t>(index)].start;
        track.EndLba = toc.tracks[static_cast<std::size_t>(index)].end;
        track.Title = list.TitleText(row);
        track.Info = info.Records[static_cast<std::size_t>(index) + 1];
        job->tracks.push_back(std::move(track));
    }
    if (job->tracks.empty()) return nullptr;
    return job;
}

int WorkerPriority() {
    int& priority = Settings().ThreadPriority;
    // An out-of-range value such as 7 is stored back as 2 before it is returned.
    if (priority < 0 || priority > 4) priority = 2;
    return priority;
}

void RunRipWorker(std::unique_ptr<RipJob> job) {
    const int format = Settings().OutputFormat;
    bool ok = true;
    for (job->current = 0; job->current < job->tracks.size(); ++job->current) {
        RipTrack& track = job->tracks[job->current];
        platform::PostMessage(job->dialog, msg::kItemStarted, 0, TextParam(track.Title));
        if (!ExtractTrack(*job)) {
            ok = false;
            break;
        }
        if (job->cancelled) break;
        if (format != 1 && !EncodeTrack(*job)) {
            ok = false;
            break;
        }
        if (job->cancelled) break;
    }
    // A cancel leaves ok true, so a cancelled job still ends with kJobFinished.
    SendEnd(*job, ok);
}

void RunFileWorker(RipJob& job, FileJobKind kind) {
    bool ok = true;
    for (job.current = 0; job.current < job.tracks.size(); ++job.current) {
        RipTrack& item = job.tracks[job.current];
        item.StartTime = platform::TickCount();
        if (kind == FileJobKind::Decode) {
            item.OutputFolder = CurrentOutputFolder();
            // For "/music/a.mp3" the base is "a", so the name handed to FittedFileName is "a.WAV".
            item.OutputPath = TrimmedFolder(CurrentOutputFolder()) + "/" + FittedFileName(BaseName(item.Title) + ".WAV", ".WAV");
        } else if (kind == FileJobKind::Normalize) {
            item.OutputPath = item.Title;
            item.OutputFolder = CurrentOutputFolder();
        }
        platform::SendMessage(job.dialog, msg::kItemStarted, 0, TextParam(item.Title));
        bool stepOk = false;
        switch (kind) {
        case FileJobKind::Encode: stepOk = EncodeTrack(job); break;
        case FileJobKind::Normalize: stepOk = NormalizeFile(item.Title, job); break;
        case FileJobKind::Decode: stepOk = DecodeItem(job); break;
        }
        if (!stepOk) {
            ok = false;
            break;
        }
        if (job.cancelled) break;
    }
    SendEnd(job, ok);
}

std::thread StartWorkerThread(std::function<void()> body) {
    const int priority = WorkerPriority();
    return std::thread([priority, body = std::move(body)] {
        platform::SetCurrentThreadPriority(priority);
        body();
    });
}

}  // namespace velmora
