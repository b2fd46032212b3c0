#pragma once
// WAV files as sources of CD audio: where the PCM samples lie inside the file.
#include <cstdint>
#include <string>

#include "file_util.h"

namespace corvane {

struct WavData {
    std::uint64_t offset = 0;  // first byte of the samples
    std::uint64_t length = 0;  // bytes of samples present in the file
};

// Walks the RIFF chunks of the open `file` of `fileSize` bytes, checks that the format
// is 44,100 Hz 16-bit stereo PCM and finds the "data" chunk. A data chunk that claims more
// than the file holds is cut to what is there. False with `error` otherwise.
bool FindWavData(const File& file, std::uint64_t fileSize, WavData* data, std::string* error);

}  // namespace corvane
