#pragma once
// The MP3 to WAV step of a decode job: one MPEG audio file into one 16-bit PCM WAV file.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_handle.h"
#include "pipeline/rip_job.h"

namespace velmora {

// Decodes `input` into the WAV file `output`, normalizing it afterwards when the settings
// ask for it. True when the WAV file was finished (also when decoding stopped early at a
// damaged frame); false on failure or cancellation.
bool DecodeFile(const std::string& input, const std::string& output, RipJob& job);

// Where the first frame of the file starts: after a leading tag of `tagSize` bytes, the
// first frame candidate in 1,441-byte windows that is not an information frame ("Xing" or
// "Info").
// Nothing when the search reached the end of the file.
std::optional<std::uint64_t> FindFirstFrame(File& file, std::uint64_t tagSize);

// The decode worker's step for the job's current item: its title is the MPEG file, its
// output path the WAV file. False when there is no current item.
bool DecodeItem(RipJob& job);

}  // namespace velmora
