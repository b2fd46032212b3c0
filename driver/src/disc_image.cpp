/*
 * Builds an in-memory map of a disc from a CUE sheet or from a lone .wav or .bin file, and serves
 * sector reads from it. Load either parses a sheet or makes a one-track sheet for the lone file;
 * both paths go through FromSheet. FromSheet opens every FILE found by ResolveImageFile, cuts each
 * file into segments owned by tracks, and lays the segments out one after another from LBA 0,
 * adding silent extents for PREGAP and POSTGAP. It then places each track at its INDEX 01. Reads
 * look up the extent holding an LBA and either copy file bytes or make silence, rebuilding headers
 * where a file holds none.
 */
#include "disc_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "cdrom/msf.h"
#include "wav_source.h"

namespace corvane {
namespace fs = std::filesystem;

namespace {

// Largest sheet, in bytes (1 MiB), that Load will read.
constexpr std::size_t kMaxCueBytes = 1 << 20;

// Two decimal digits into one byte, for example 42 becomes 0x42; values are expected to be below
// 100.
std::uint8_t Bcd(std::uint32_t value) { return static_cast<std::uint8_t>(((value / 10) << 4) | (value % 10)); }

// Sync pattern and header of a data sector, as a drive returns them in a raw read.
void WriteSectorHeader(std::uint8_t* sector, std::uint32_t lba, TrackMode mode) {
    // Twelve sync bytes (00, ten FF, 00), then the BCD minute, second and frame of the sector's
    // address, then a mode byte: 2 for MODE2, 1 for the MODE1 variants.
    sector[0] = 0x00;
    std::memset(sector + 1, 0xFF, 10);
    sector[11] = 0x00;
    const velmora::cdrom::Msf address = velmora::cdrom::Msf::FromLba(lba);
    sector[12] = Bcd(address.minute);
    sector[13] = Bcd(address.second);
    sector[14] = Bcd(address.frame);
    sector[15] = mode == TrackMode::Mode2_2352 ? 2 : 1;
}

// Turns big-endian 16-bit samples into little-endian ones; an odd last byte is left as it is.
void SwapBytePairs(std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i + 1 < size; i += 2) std::swap(data[i], data[i + 1]);
}

// True when `path` lies inside `folder`; both are canonical paths.
bool IsInside(const fs::path& folder, const fs::path& path) {
    // Compares path elements, not characters, so /a/bc does not count as inside /a/b. The path
    // must also be longer than the folder, so the folder itself is not inside.
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (p == path.end() || *p != *f) return false;
    }
    return p != path.end();
}

// "line N: " before a message about a line of the sheet; nothing for a lone image file.
std::string AtLine(int line) { return line > 0 ? "line " + std::to_string(line) + ": " : ""; }

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::optional<fs::path> ResolveImageFile(const fs::path& baseDir, const std::string& written, std::string* error) {
    std::error_code ec;
    // An empty base means the current folder. Canonicalizing it lets IsInside compare resolved
    // paths.
    const fs::path base = fs::canonical(baseDir.empty() ? fs::path(".") : baseDir, ec);
    if (ec) {
        if (error) *error = "cannot open the sheet's folder " + baseDir.string() + ": " + ec.message();
        return std::nullopt;
    }
    std::string slashed = written;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const fs::path normal = fs::path(slashed).lexically_normal();
    // Climbing out of the folder or naming an absolute path is refused even when no file is
    // there, so that the message says why; a file of the same bare name beside the sheet
    // still serves (sheets made on other systems often carry their maker's folders).
    bool outside = fs::path(written).is_absolute() || normal.is_absolute() ||
                   (!normal.empty() && *normal.begin() == "..");
    // Tried in order: the name as written (when relative), the name with backslashes turned into
    // slashes (when that differs), then the bare file name beside the sheet. For example,
    // "..\disc\t.bin" marks the name as outside, fails its first two candidates, and still finds a
    // t.bin that lies next to the sheet.
    std::vector<fs::path> candidates;
    if (!fs::path(written).is_absolute()) candidates.push_back(base / written);
    if (!normal.is_absolute() && slashed != written) candidates.push_back(base / slashed);
    candidates.push_back(base / fs::path(slashed).filename());
    for (const fs::path& candidate : candidates) {
        const fs::path real = fs::canonical(candidate, ec);
        // Candidates that do not resolve and candidates that are folders are skipped without
        // changing the message.
        if (ec || fs::is_directory(real, ec)) continue;
        if (!IsInside(base, real)) {
            outside = true;  // a link or ".." that leads out of the folder
            continue;
        }
        return real;
    }
    if (error) {
        *error = outside ? "\"" + written + "\" lies outside the sheet's folder"
                         : "cannot open \"" + written + "\": " + ErrnoText(ENOENT);
    }
    return std::nullopt;
}

// Bytes a read of user data returns per sector: the whole sector for audio, 2048 for MODE1 and
// 2336 for MODE2.
std::uint32_t DiscImage::UserDataSize(TrackMode mode) {
    switch (mode) {
        case TrackMode::Audio: return 2352;
        case TrackMode::Mode1_2352:
        case TrackMode::Mode1_2048: return 2048;
        case TrackMode::Mode2_2352: return 2336;
    }
    return 2352;
}

std::unique_ptr<DiscImage> DiscImage::Load(const fs::path& path, std::string* error) {
    // The extension is compared in lower case, so ".WAV" and ".Bin" also count as lone files.
    const std::string extension = Lower(path.extension().string());
    if (extension == ".wav" || extension == ".bin") {
        // A lone file is named by the user, not by a sheet: it may be a link to anywhere, and
        // its real folder becomes the folder it is looked up in.
        std::error_code ec;
        const fs::path real = fs::canonical(path, ec);
        if (ec) {
            if (error) *error = path.string() + ": " + ec.message();
            return nullptr;
        }
        CueSheet sheet;
        sheet.files.push_back({real.filename().string(), extension == ".wav" ? FileKind::Wave : FileKind::Binary, 0});
        CueTrack track;
        track.number = 1;
        // Track 1 with INDEX 01 at frame 0 of file 0.
        track.indexes.push_back({1, 0, 0, 0});
        sheet.tracks.push_back(track);
        auto image = FromSheet(sheet, real.parent_path(), error);
        if (!image && error) *error = path.string() + ": " + *error;
        return image;
    }
    std::string readError;
    auto text = ReadSmallFile(path, kMaxCueBytes, &readError);
    if (!text) {
        if (error) *error = readError;
        return nullptr;
    }
    std::string parseError;
    auto sheet = ParseCueSheet(*text, &parseError);
    if (!sheet) {
        if (error) *error = path.string() + ": " + parseError;
        return nullptr;
    }
    // Names in the sheet are looked up beside the sheet itself, and ResolveImageFile keeps them
    // inside that folder.
    auto image = FromSheet(*sheet, path.parent_path(), &parseError);
    if (!image && error) *error = path.string() + ": " + parseError;
    return image;
}

// Stops at the first problem, setting error and returning null, so a disc is either complete or
// not made.
std::unique_ptr<DiscImage> DiscImage::FromSheet(const CueSheet& sheet, const fs::path& baseDir, std::string* error) {
    auto fail = [error](const std::string& reason) -> std::unique_ptr<DiscImage> {
        if (error) *error = reason;
        return nullptr;
    };
    auto image = std::unique_ptr<DiscImage>(new DiscImage);
    const std::size_t trackCount = sheet.tracks.size();
    if (trackCount == 0) return fail("the sheet lists no tracks");
    if (trackCount > static_cast<std::size_t>(kMaxTracks))
        return fail("the sheet lists " + std::to_string(trackCount) + " tracks; a disc holds at most 99");

    // Open every file and find where its sectors lie.
    for (const CueFile& file : sheet.files) {
        const std::string where = AtLine(file.line);
        std::string reason;
        const auto path = ResolveImageFile(baseDir, file.path, &reason);
        if (!path) return fail(where + reason);
        Source source;
        source.kind = file.kind;
        std::uint64_t size = 0;
        source.file = OpenRegularFile(*path, &size, &reason);
        if (!source.file.IsOpen()) return fail(where + "cannot open \"" + file.path + "\": " + reason);
        // For a WAV file only the sample data counts, from the offset and length FindWavData
        // reports; other kinds use the whole file.
        if (file.kind == FileKind::Wave) {
            WavData data;
            if (!FindWavData(source.file, size, &data, &reason)) return fail(where + "\"" + file.path + "\": " + reason);
            if (data.length == 0) return fail(where + "\"" + file.path + "\" holds no samples");
            source.dataOffset = data.offset;
            source.dataLength = data.length;
        } else {
            if (size == 0) return fail(where + "\"" + file.path + "\" is empty");
            source.dataLength = size;
        }
        image->sources_.push_back(std::move(source));
    }

    // Within each file the sectors are split where a track's first index in that file
    // lies; each part takes the sector size of the track that owns it.
    struct Segment {
        std::size_t track = 0;
        std::uint32_t startFrame = 0;
        std::uint32_t frames = 0;
        std::uint64_t byteOffset = 0;
        std::uint32_t lba = 0;
    };
    // One list of segments per file, in the order their tracks appear.
    std::vector<std::vector<Segment>> segments(sheet.files.size());
    // The track whose sectors run on into the next file; it starts as track 0 for the first file.
    std::size_t owner = 0;  // track holding the sectors at the start of the next file
    for (std::size_t f = 0; f < sheet.files.size(); ++f) {
        std::vector<Segment>& parts = segments[f];
        for (std::size_t t = 0; t < trackCount; ++t) {
            for (const CueIndex& index : sheet.tracks[t].indexes) {
                if (index.file != f) continue;
                // When the first INDEX in a file is past its start, the leading sectors go to the
                // track carried over from the previous file. If that track is the one being
                // indexed, the next line adds nothing and both form one segment.
                if (parts.empty() && index.frame > 0) parts.push_back({owner, 0, 0, 0, 0});
                if (parts.empty() || parts.back().track != t) parts.push_back({t, index.frame, 0, 0, 0});
                // Only a track's first INDEX in this file splits the file; its later indexes stay
                // inside the same segment.
                break;
            }
        }
        // A file that no INDEX names belongs wholly to the carried-over track.
        if (parts.empty()) parts.push_back({owner, 0, 0, 0, 0});
        const Source& source = image->sources_[f];
        std::uint64_t byteOffset = 0;
        // byteOffset grows by each part's own sector size. For example, 10 AUDIO sectors and then
        // a MODE1/2048 track in a 33760-byte file give part 0 frames 0..9 at byte 0, and part 1
        // starting at byte 23520 and taking (33760 − 23520) / 2048 = 5 sectors.
        for (std::size_t i = 0; i < parts.size(); ++i) {
            Segment& part = parts[i];
            const std::uint32_t sectorSize = SectorSizeInFile(sheet.tracks[part.track].mode);
            part.byteOffset = byteOffset;
            if (i + 1 < parts.size()) {
                part.frames = parts[i + 1].startFrame - part.startFrame;
            } else {
                if (source.dataLength < byteOffset)
                    return fail("line " + std::to_string(sheet.files[f].line) + ": \"" + sheet.files[f].path +
                                "\" is shorter than its INDEX times");
                // Raw sector files hold whole sectors; a remainder means the file is cut off
                // or is not what the sheet says. A WAV file's last sector may be partial and
                // is completed with silence.
                if (source.kind != FileKind::Wave && (source.dataLength - byteOffset) % sectorSize != 0)
                    return fail(AtLine(sheet.files[f].line) + "\"" + sheet.files[f].path + "\" (" +
                                std::to_string(source.dataLength) + " bytes) does not end on a whole " +
                                std::to_string(sectorSize) + "-byte sector");
                // Rounds up, so the partial last sector of a WAV file still counts as one sector.
                const std::uint64_t frames = (source.dataLength - byteOffset + sectorSize - 1) / sectorSize;
                if (frames > kMaxDiscFrames) return fail("\"" + sheet.files[f].path + "\" is longer than a CD");
                part.frames = static_cast<std::uint32_t>(frames);
            }
            byteOffset += static_cast<std::uint64_t>(part.frames) * sectorSize;
        }
        owner = parts.back().track;
    }

    // Lay the parts out on the disc, inserting the silent gaps that no file holds.
    std::uint64_t lba = 0;
    bool started = false;
    std::size_t current = 0;
    // A silent extent has source −1 and takes the mode of the track it belongs to, so it reads as
    // zeros, with a header for data tracks.
    auto addSilence = [&](std::size_t track, std::uint32_t frames) {
        if (frames == 0) return;
        image->extents_.push_back({static_cast<std::uint32_t>(lba), frames, -1, 0, sheet.tracks[track].mode});
        lba += frames;
    };
    for (std::size_t f = 0; f < sheet.files.size(); ++f) {
        for (Segment& part : segments[f]) {
            // The gaps go in only where ownership changes. A track continuing across a file
            // boundary gets no extra gaps, and the previous track's POSTGAP comes before the next
            // track's PREGAP.
            if (!started || part.track != current) {
                if (started) addSilence(current, sheet.tracks[current].postgap);
                addSilence(part.track, sheet.tracks[part.track].pregap);
                started = true;
                current = part.track;
            }
            if (lba + part.frames > kMaxDiscFrames) return fail("the disc is longer than 100 minutes");
            part.lba = static_cast<std::uint32_t>(lba);
            // A zero-length part still gets an LBA, which track placement below uses, but no
            // extent, so extents_ stays sorted and without empty entries.
            if (part.frames > 0)
                image->extents_.push_back({part.lba, part.frames, static_cast<int>(f), part.byteOffset,
                                           sheet.tracks[part.track].mode});
            lba += part.frames;
        }
    }
    addSilence(current, sheet.tracks[current].postgap);
    if (lba > kMaxDiscFrames) return fail("the disc is longer than 100 minutes");
    // The lead-out is the first LBA past the last sector or gap.
    image->leadOut_ = static_cast<std::uint32_t>(lba);

    // Each track starts at its INDEX 01.
    for (std::size_t t = 0; t < trackCount; ++t) {
        const CueTrack& track = sheet.tracks[t];
        const CueIndex* start = nullptr;
        for (const CueIndex& index : track.indexes) {
            // Index numbers rise by one, so at most one INDEX in a track has number 1.
            if (index.number == 1) start = &index;
        }
        if (start == nullptr) return fail("line " + std::to_string(track.line) + ": track has no INDEX 01");
        const Segment* holder = nullptr;
        for (const Segment& part : segments[start->file]) {
            if (part.track == t) {
                holder = &part;
                break;
            }
        }
        // The holder is the track's first segment in the file of its INDEX 01, and the INDEX must
        // fall within that segment's sectors.
        if (holder == nullptr || start->frame - holder->startFrame >= holder->frames)
            return fail("line " + std::to_string(start->line) + ": INDEX 01 lies beyond the end of its file");
        TocTrack toc;
        toc.number = track.number;
        toc.mode = track.mode;
        // For example, a first file whose track 1 has INDEX 01 at 00:02:00 forms one segment from
        // frame 0, so the track starts at LBA 0 + (150 − 0) = 150, plus any PREGAP laid before it.
        toc.start = holder->lba + (start->frame - holder->startFrame);
        // Track starts must rise strictly, which gives every track but the last at least one
        // sector.
        if (!image->tracks_.empty() && toc.start <= image->tracks_.back().start)
            return fail("line " + std::to_string(start->line) + ": track " + std::to_string(track.number) +
                        " starts where the previous track starts (no length)");
        image->tracks_.push_back(toc);
    }
    if (image->tracks_.back().start >= image->leadOut_)
        return fail("line " + std::to_string(sheet.tracks.back().line) + ": the last track has no sectors");
    return image;
}

// upper_bound finds the first extent starting past lba, and the one before it is the candidate. It
// counts only if lba falls below that extent's end; otherwise the result is null.
const DiscImage::Extent* DiscImage::ExtentAt(std::uint32_t lba) const {
    auto it = std::upper_bound(extents_.begin(), extents_.end(), lba,
                               [](std::uint32_t value, const Extent& extent) { return value < extent.lba; });
    if (it == extents_.begin()) return nullptr;
    --it;
    if (lba - it->lba >= it->frames) return nullptr;
    return &*it;
}

TrackMode DiscImage::ModeAt(std::uint32_t lba) const {
    const Extent* extent = ExtentAt(lba);
    // An LBA with no extent is treated as audio.
    return extent ? extent->mode : TrackMode::Audio;
}

bool DiscImage::ReadFromExtent(const Extent& extent, std::uint32_t lba, std::uint32_t count, std::uint8_t* out) const {
    const std::uint32_t first = lba - extent.lba;
    const std::size_t rawBytes = static_cast<std::size_t>(count) * kRawSectorSize;
    // Silent gap: all zeros, plus sync and header for data modes so the sector looks like one a
    // drive returns raw.
    if (extent.source < 0) {
        std::memset(out, 0, rawBytes);
        if (extent.mode != TrackMode::Audio) {
            for (std::uint32_t i = 0; i < count; ++i) WriteSectorHeader(out + i * kRawSectorSize, lba + i, extent.mode);
        }
        return true;
    }
    const Source& source = sources_[static_cast<std::size_t>(extent.source)];
    if (extent.mode == TrackMode::Mode1_2048) {
        // Only the user data is in the file: rebuild each raw sector around it.
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint8_t* sector = out + static_cast<std::size_t>(i) * kRawSectorSize;
            // The bytes after the 2048 user bytes stay zero. User data past the end of the file
            // also stays zero.
            std::memset(sector, 0, kRawSectorSize);
            WriteSectorHeader(sector, lba + i, extent.mode);
            const std::uint64_t offset = extent.byteOffset + static_cast<std::uint64_t>(first + i) * 2048;
            if (offset < source.dataLength) {
                const std::size_t present = static_cast<std::size_t>(std::min<std::uint64_t>(2048, source.dataLength - offset));
                if (!ReadExactly(source.file, sector + 16, present, source.dataOffset + offset)) return false;
            }
        }
        return true;
    }
    const std::uint64_t offset = extent.byteOffset + static_cast<std::uint64_t>(first) * kRawSectorSize;
    std::size_t present = 0;
    if (offset < source.dataLength) present = static_cast<std::size_t>(std::min<std::uint64_t>(rawBytes, source.dataLength - offset));
    if (present > 0 && !ReadExactly(source.file, out, present, source.dataOffset + offset)) return false;
    // The last sector of a file whose length is not a whole number of sectors is
    // completed with silence.
    if (present < rawBytes) std::memset(out + present, 0, rawBytes - present);
    // Only the bytes read from the file are swapped; the zero fill reads the same either way.
    if (source.kind == FileKind::Motorola && extent.mode == TrackMode::Audio) SwapBytePairs(out, present);
    return true;
}

// out must hold count × 2352 bytes. The first test keeps leadOut_ − count from wrapping: with
// leadOut_ 1000, lba 990 and count 20, 990 > 980 refuses the read.
bool DiscImage::ReadRaw(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) const {
    if (count > leadOut_ || lba > leadOut_ - count) return false;
    while (count > 0) {
        const Extent* extent = ExtentAt(lba);
        if (extent == nullptr) return false;
        // A read that crosses extents is split. Each pass takes at most the sectors left in the
        // current extent.
        const std::uint32_t here = std::min(count, extent->lba + extent->frames - lba);
        if (!ReadFromExtent(*extent, lba, here, out)) return false;
        out += static_cast<std::size_t>(here) * kRawSectorSize;
        lba += here;
        count -= here;
    }
    return true;
}

// Output size depends on the modes read: 2352 bytes for each audio sector, and UserDataSize bytes
// from offset 16 of each data sector (2048 for MODE1, 2336 for MODE2). Every sector is read on its
// own through ReadRaw.
bool DiscImage::ReadUserData(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) const {
    std::uint8_t sector[kRawSectorSize];
    for (std::uint32_t i = 0; i < count; ++i) {
        const TrackMode mode = ModeAt(lba + i);
        if (mode == TrackMode::Audio) {
            if (!ReadRaw(lba + i, 1, out)) return false;
            out += kRawSectorSize;
            continue;
        }
        if (!ReadRaw(lba + i, 1, sector)) return false;
        const std::uint32_t size = UserDataSize(mode);
        std::memcpy(out, sector + 16, size);
        out += size;
    }
    return true;
}

}  // namespace corvane
