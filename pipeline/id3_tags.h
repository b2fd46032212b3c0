#pragma once
// ID3 tags of a finished MP3 file, written through id3lib: the track's information as a
// version 1 tag, a version 2 tag, both or neither, as the settings say.
#include <string>

#include "discinfo/disc_info.h"

namespace velmora {

// Writes the tags the settings ask for (EnableID3: version 1, EnableID3V2: version 2).
// Failures of the tag library are not reported: the file then stays as it was.
void WriteTags(const std::string& outputPath, const TrackInfo& info);

// The same with the versions given.
void WriteTags(const std::string& outputPath, const TrackInfo& info, bool version1, bool version2);

}  // namespace velmora
