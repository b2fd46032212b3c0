#pragma once
// The work order of a rip or file job.
#include <cstddef>
#include <string>
#include <vector>

#include "pipeline/rip_track.h"
#include "platform/file_handle.h"
#include "platform/auto_reset_event.h"
#include "platform/window_messages.h"

namespace velmora::cdrom {
class CdDevice;
}

namespace velmora {

struct RipJob {
    cdrom::CdDevice* device = nullptr;      // the open drive (rip jobs only)
    platform::WindowHandle dialog = 0;      // receives every job message
    bool keepWav = false;                   // WAV files stay (output format WAV or Both; file jobs)
    bool encodeOnly = false;                // file jobs: the item's title is its input path
    // The temporary WAV file between extraction and encoding when WAV files are not kept:
    // nameless, so no other user can read it and none is left behind; closing it deletes it.
    File tempWav;
    platform::AutoResetEvent* cancel = nullptr;
    std::vector<RipTrack> tracks;
    std::size_t current = 0;                // index of the item being processed
    bool cancelled = false;

    RipTrack* CurrentTrack() { return current < tracks.size() ? &tracks[current] : nullptr; }
    // Tests the cancel event without waiting; a seen signal is consumed.
    bool CancelRequested() { return cancel && cancel->TryConsume(); }
};

}  // namespace velmora
