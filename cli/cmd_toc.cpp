// velmora-cli toc: the table of contents of the disc in a drive, with its identifiers and
// the titles the disc database holds.
#include <cstdio>
#include <string>
#include <vector>

#include "app/settings.h"
#include "cdrom/cd_device.h"
#include "cdrom/disc_toc.h"
#include "cli/cli_command.h"
#include "cli/disc_session.h"
#include "discinfo/disc_info.h"
#include "discinfo/track_list.h"
#include "platform/json_text.h"

namespace velmora::cli {
namespace {

// The disc id is printed as lowercase hex inside quotes, so JSON readers get it as a string.
void PrintJson(const cdrom::CdDevice& device, const cdrom::DiscToc& toc, const MemoryTrackList& list) {
    std::printf("{\"label\": %s, \"discId\": \"%x\", \"volumeId\": %s, \"firstTrack\": %d, \"lastTrack\": %d, "
                "\"tracks\": [",
                JsonString(device.DriveLabel()).c_str(), toc.discId, JsonString(cdrom::QueryVolumeId(toc)).c_str(),
                toc.FirstTrack(), toc.LastTrack());
    for (int r = 0; r < list.RowCount(); ++r) {
        const TrackRow& row = list.Row(r);
        // row.itemData indexes toc.tracks, so a row finds its track span through itemData, not
        // through its position in the list.
        const cdrom::TrackSpan span = toc.tracks[row.itemData];
        // Number, length and size are text in the track list and are quoted. Start and end come
        // from the span and are printed as numbers.
        std::printf("%s\n  {\"number\": %s, \"title\": %s, \"length\": %s, \"size\": %s, \"start\": %u, \"end\": %u}",
                    r ? "," : "", JsonString(row.number).c_str(), JsonString(row.title).c_str(),
                    JsonString(row.length).c_str(), JsonString(row.size).c_str(), span.start, span.end);
    }
    std::printf("\n]}\n");
}

void PrintText(const cdrom::CdDevice& device, const cdrom::DiscToc& toc, const MemoryTrackList& list) {
    // Titles and the drive's identity come from outside; they are shown with control
    // characters escaped.
    using platform::TerminalText;
    // The drive label is printed through TerminalText.
    std::printf("%s\n", TerminalText(device.DriveLabel()).c_str());
    std::printf("DiscId %x  VolumeId %s  tracks %d-%d\n", toc.discId, cdrom::QueryVolumeId(toc).c_str(),
                toc.FirstTrack(), toc.LastTrack());
    // The header's column widths match the row format below, so titles longer than 32 characters
    // push the later columns right.
    std::printf("%-4s %-32s %-6s %8s %8s %8s\n", "No.", "Title", "Length", "Size", "Start", "End");
    for (int r = 0; r < list.RowCount(); ++r) {
        const TrackRow& row = list.Row(r);
        const cdrom::TrackSpan span = toc.tracks[row.itemData];
        std::printf("%-4s %-32s %-6s %8s %8u %8u\n", row.number.c_str(), TerminalText(row.title).c_str(), row.length.c_str(),
                    row.size.c_str(), span.start, span.end);
    }
}

int RunToc(const std::vector<std::string>& args) {
    bool json = false;
    std::string driveOption;  // the letter after -D, as the program's command line gives it
    for (std::size_t i = 0; i < args.size(); ++i) {
        bool missing = false;
        if (args[i] == "--json") json = true;
        else if (!TakeDriveOption(args, i, driveOption, missing))
            return UsageError("toc", "unknown option '" + args[i] + "'");
        if (missing) return UsageError("toc", "-D needs a drive letter");
    }
    LoadSettings();
    DiscSession session;
    // If the session cannot be opened, the command exits 1.
    if (!OpenDiscSession(session, driveOption, OpenStage::Disc)) return kExitFailed;
    if (json) PrintJson(session.device, session.toc, session.list);
    else PrintText(session.device, session.toc, session.list);
    return kExitOk;
}

const bool registered = RegisterCommand(
    {"toc", "toc [-D LETTER] [--json]",
     "show the disc's table of contents, DiscId, VolumeId and the stored track titles", RunToc});

}  // namespace
}  // namespace velmora::cli
