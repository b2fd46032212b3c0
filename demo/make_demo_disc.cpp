// Writes the demo disc into a folder: demo.bin (raw CD audio), demo.cue, and the disc
// database entry that names its artist, album and tracks, in <folder>/home/db/.
//   make-demo-disc FOLDER
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cdrom/disc_toc.h"
#include "demo/demo_music.h"
#include "discinfo/disc_database.h"
#include "discinfo/track_list.h"
#include "platform/files.h"
#include "platform/little_endian.h"

namespace {

using namespace velmora;

// One CD frame of audio: 588 stereo pairs of 16-bit samples, 588 × 2 × 2 = 2352.
constexpr std::uint32_t kFrameBytes = 2352;

// Converts a frame count to minutes:seconds:frames at 75 frames a second, where 4500 = 60 × 75:
// 4575 gives "01:01:00".
std::string Msf(std::uint32_t lba) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", lba / 4500, lba / 75 % 60, lba % 75);
    return buf;
}

// The READ TOC answer a drive gives for tracks starting at `starts` and ending at `leadOut`.
std::vector<std::uint8_t> TocBytes(const std::vector<std::uint32_t>& starts, std::uint32_t leadOut) {
    std::vector<std::uint8_t> raw(cdrom::kTocBytes, 0);
    const std::size_t descriptors = starts.size() + 1;
    // The big-endian length counts bytes 2 and 3 plus 8 per descriptor. Three tracks plus the
    // lead-out give 34, so raw[0] is 0 and raw[1] is 34.
    raw[0] = static_cast<std::uint8_t>((2 + 8 * descriptors) >> 8);
    raw[1] = static_cast<std::uint8_t>(2 + 8 * descriptors);
    raw[2] = 1;
    raw[3] = static_cast<std::uint8_t>(starts.size());
    for (std::size_t i = 0; i < descriptors; ++i) {
        std::uint8_t* d = raw.data() + 4 + 8 * i;
        d[1] = 0x10;  // ADR 1, audio
        // Track numbers run 1..n, and the lead-out descriptor is numbered 0xAA.
        d[2] = i < starts.size() ? static_cast<std::uint8_t>(i + 1) : 0xAA;
        platform::PutBE32(d + 4, i < starts.size() ? starts[i] : leadOut);
    }
    return raw;
}

// True only when every byte was written.
bool WriteAll(FILE* f, const void* data, std::size_t size) { return std::fwrite(data, 1, size, f) == size; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-demo-disc FOLDER\n");
        return 2;
    }
    // The trailing slash lets later names be appended directly.
    const std::string folder = std::string(argv[1]) + "/";
    if (!platform::CreateDirectoryPath(folder + "home/")) {
        std::fprintf(stderr, "make-demo-disc: cannot create %s\n", folder.c_str());
        return 1;
    }

    FILE* bin = std::fopen((folder + "demo.bin").c_str(), "wb");
    if (!bin) return 1;
    // Disc-level cue lines; each track adds its own block below.
    std::string cue = "REM Velmora demo disc\nPERFORMER \"The Velmora Ensemble\"\nTITLE \"Demo Disc\"\n"
                      "FILE \"demo.bin\" BINARY\n";
    std::vector<std::uint32_t> starts;
    // Frames from the start of demo.bin, so the first track starts at 00:00:00 and each start is
    // the sum of the lengths before it.
    std::uint32_t lba = 0;
    const auto& tracks = demo::DemoTracks();
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const std::vector<std::int16_t> samples = demo::RenderDemoTrack(static_cast<int>(i));
        std::vector<std::uint8_t> bytes(samples.size() * 2);
        for (std::size_t k = 0; k < samples.size(); ++k)
            platform::PutLE16(bytes.data() + 2 * k, static_cast<std::uint16_t>(samples[k]));
        if (!WriteAll(bin, bytes.data(), bytes.size())) return 1;
        char head[96];
        // The 96-byte buffer cuts very long titles short.
        std::snprintf(head, sizeof head, "  TRACK %02zu AUDIO\n    TITLE \"%s\"\n    INDEX 01 %s\n", i + 1,
                      tracks[i].title.c_str(), Msf(lba).c_str());
        cue += head;
        starts.push_back(lba);
        // Exact because each track is a whole number of frames: 3 s is 132300 stereo pairs, 529200
        // bytes, 225 frames.
        lba += static_cast<std::uint32_t>(bytes.size() / kFrameBytes);
    }
    // Checked because buffered data may fail to reach the file only at close.
    if (std::fclose(bin) != 0) return 1;
    FILE* cueFile = std::fopen((folder + "demo.cue").c_str(), "wb");
    // A failed open or write returns at once; after a failed write the file is left open.
    if (!cueFile || !WriteAll(cueFile, cue.data(), cue.size()) || std::fclose(cueFile) != 0) return 1;

    // The disc database entry, keyed by the identifier the drive's TOC will give.
    const std::vector<std::uint8_t> raw = TocBytes(starts, lba);
    // Built from the same starts and lead-out written to the cue, so the identifier matches the
    // disc image.
    const std::uint32_t discId = cdrom::ComputeDiscId(raw.data());
    DiscInfo info;
    // Record 0 is the disc, so one more than the track count.
    info.Count = static_cast<int>(tracks.size()) + 1;
    MemoryTrackList rows;
    // Runs one past the last track so record 0 gets the shared fields too; only records 1 and up
    // get titles and rows.
    for (std::size_t i = 0; i <= tracks.size(); ++i) {
        TrackInfo& t = info.Records[i];
        t.Artist = "The Velmora Ensemble";
        t.Album = "Demo Disc";
        t.Year = "2026";
        t.GenreName = "Electronic";
        t.Genre = 52;
        t.Comment = "Synthesized for the Velmora demo";
        if (i > 0) {
            t.Title = tracks[i - 1].title;
            // Item data i - 1 makes `SaveDiscInfo` write record i under position key "0i".
            rows.AppendRow({"", t.Title, "", "", static_cast<int>(i - 1), false});
        }
    }
    // Set just before `SaveDiscInfo` because `DiscDatabaseFolder` asks `ProgramFolder` for its
    // path on every call.
    setenv("VELMORA_HOME", (folder + "home/").c_str(), 1);
    if (!SaveDiscInfo(discId, info, rows)) return 1;
    // After the loop `lba` is the total frame count, the same value used as the lead-out.
    std::printf("demo disc: %zu tracks, %u frames, DiscId %x\n", tracks.size(), lba, discId);
    return 0;
}
