#pragma once
// Starting jobs and the worker threads that run them.
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "cdrom/disc_toc.h"
#include "discinfo/disc_info.h"
#include "discinfo/track_list.h"
#include "pipeline/rip_job.h"

namespace velmora {

// A rip job from the ticked rows, top to bottom: each item takes its span from the track
// table and its information from the row's track record. Empty when nothing is ticked.
std::unique_ptr<RipJob> BuildRipJob(const TrackList& list, const cdrom::DiscToc& toc, const DiscInfo& info);

// ThreadPriority as a worker uses it: outside 0..4 the setting itself becomes 2.
int WorkerPriority();

// The rip worker: extraction and encoding of every item, then 0x46C or 0x46D to the
// dialog. The job is destroyed at the end.
void RunRipWorker(std::unique_ptr<RipJob> job);

enum class FileJobKind { Encode, Decode, Normalize };
// The file workers: the same loop over the file job, which they do not destroy.
void RunFileWorker(RipJob& job, FileJobKind kind);

// Starts `body` on a new thread at the configured worker priority.
std::thread StartWorkerThread(std::function<void()> body);

}  // namespace velmora
