#pragma once
// The drive and disc a command works on, opened as the program's start-up does: the
// drives are found, the saved unit (or the -D letter) is chosen and opened, and the disc's
// table of contents and stored information fill the track list.
#include <string>

#include "cdrom/cd_device.h"
#include "cdrom/disc_toc.h"
#include "discinfo/disc_info.h"
#include "discinfo/track_list.h"

namespace velmora::cli {

struct DiscSession {
    cdrom::CdDevice device;
    cdrom::DiscToc toc;
    DiscInfo info;
    MemoryTrackList list;
};

enum class OpenStage { Drive, Disc };
// Opens the drive (`driveOption`: the letter after -D, empty for the saved unit) and,
// with OpenStage::Disc, reads the disc. Prints the program's message and returns false
// when there is no drive, it cannot be opened, or (for a disc) no audio CD is in it.
bool OpenDiscSession(DiscSession& session, const std::string& driveOption, OpenStage stage);

// "-D LETTER" or "-DLETTER" at args[i]; advances i past a separate value. False when the
// option is not -D; sets `error` when its value is missing.
bool TakeDriveOption(const std::vector<std::string>& args, std::size_t& i, std::string& letter, bool& error);

}  // namespace velmora::cli
