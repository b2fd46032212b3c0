#pragma once
// One work item of a rip or file job.
#include <cstdint>
#include <string>

#include "discinfo/disc_info.h"

namespace velmora {

struct RipTrack {
    std::uint32_t StartLba = 0;
    std::uint32_t EndLba = 0;     // exclusive
    std::string Title;            // the row's title; for file jobs the input path
    std::string OutputPath;       // the file produced last for this item
    std::string OutputFolder;
    std::uint32_t StartTime = 0;  // tick count when the item started
    int TrackIndex = 0;           // index into the track table and per-track information
    TrackInfo Info;               // copy of the track's information, for tags and naming
};

}  // namespace velmora
