#include "disc_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "cdrom/msf.h"
#include "wav_source.h"

namespace corvane {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxCueBytes = 1 << 20;

std::uint8_t Bcd(std::uint32_t value) { return static_cast<std::uint8_t>(((value / 10) << 4) | (value % 10)); }

// Sync pattern and header of a data sector, as a drive returns them in a raw read.
void WriteSectorHeader(std::uint8_t* sector, std::uint32_t lba, TrackMode mode) {
    sector[0] = 0x00;
    std::memset(sector + 1, 0xFF, 10);
    sector[11] = 0x00;
    const velmora::cdrom::Msf address = velmora::cdrom::Msf::FromLba(lba);
    sector[12] = Bcd(address.minute);
    sector[13] = Bcd(address.second);
    sector[14] = Bcd(address.frame);
    sector[15] = mode == TrackMode::Mode2_2352 ? 2 : 1;
}

void SwapBytePairs(std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i + 1 < size; i += 2) std::swap(data[i], data[i + 1]);
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

fs::path ResolveImageFile(const fs::path& baseDir, const std::string& written) {
    fs::path direct = fs::path(written).is_absolute() ? fs::path(written) : baseDir / written;
    if (Exists(direct)) return direct;
    std::string slashed = written;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    fs::path withSlashes = fs::path(slashed).is_absolute() ? fs::path(slashed) : baseDir / slashed;
    if (Exists(withSlashes)) return withSlashes;
    fs::path bare = baseDir / fs::path(slashed).filename();
    if (Exists(bare)) return bare;
    return direct;
}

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
    const std::string extension = Lower(path.extension().string());
    if (extension == ".wav" || extension == ".bin") {
        CueSheet sheet;
        sheet.files.push_back({path.filename().string(), extension == ".wav" ? FileKind::Wave : FileKind::Binary, 0});
        CueTrack track;
        track.number = 1;
        track.indexes.push_back({1, 0, 0, 0});
        sheet.tracks.push_back(track);
        auto image = FromSheet(sheet, path.parent_path(), error);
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
    auto image = FromSheet(*sheet, path.parent_path(), &parseError);
    if (!image && error) *error = path.string() + ": " + parseError;
    return image;
}

std::unique_ptr<DiscImage> DiscImage::FromSheet(const CueSheet& sheet, const fs::path& baseDir, std::string* error) {
    auto fail = [error](const std::string& reason) -> std::unique_ptr<DiscImage> {
        if (error) *error = reason;
        return nullptr;
    };
    auto image = std::unique_ptr<DiscImage>(new DiscImage);
    const std::size_t trackCount = sheet.tracks.size();
    if (trackCount == 0 || trackCount > static_cast<std::size_t>(kMaxTracks)) return fail("the sheet lists no tracks or too many");

    // Open every file and find where its sectors lie.
    for (const CueFile& file : sheet.files) {
        const std::string where = file.line > 0 ? "line " + std::to_string(file.line) + ": " : "";
        const fs::path path = ResolveImageFile(baseDir, file.path);
        Source source;
        source.kind = file.kind;
        source.fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!source.fd.valid()) return fail(where + "cannot open \"" + file.path + "\": " + ErrnoText(errno));
        struct stat st {};
        if (::fstat(source.fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
            return fail(where + "\"" + file.path + "\" is not a regular file");
        const auto size = static_cast<std::uint64_t>(st.st_size);
        if (file.kind == FileKind::Wave) {
            WavData data;
            std::string wavError;
            if (!FindWavData(source.fd.get(), size, &data, &wavError)) return fail(where + "\"" + file.path + "\": " + wavError);
            source.dataOffset = data.offset;
            source.dataLength = data.length;
        } else {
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
    std::vector<std::vector<Segment>> segments(sheet.files.size());
    std::size_t owner = 0;  // track holding the sectors at the start of the next file
    for (std::size_t f = 0; f < sheet.files.size(); ++f) {
        std::vector<Segment>& parts = segments[f];
        for (std::size_t t = 0; t < trackCount; ++t) {
            for (const CueIndex& index : sheet.tracks[t].indexes) {
                if (index.file != f) continue;
                if (parts.empty() && index.frame > 0) parts.push_back({owner, 0, 0, 0, 0});
                if (parts.empty() || parts.back().track != t) parts.push_back({t, index.frame, 0, 0, 0});
                break;
            }
        }
        if (parts.empty()) parts.push_back({owner, 0, 0, 0, 0});
        const Source& source = image->sources_[f];
        std::uint64_t byteOffset = 0;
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
    auto addSilence = [&](std::size_t track, std::uint32_t frames) {
        if (frames == 0) return;
        image->extents_.push_back({static_cast<std::uint32_t>(lba), frames, -1, 0, sheet.tracks[track].mode});
        lba += frames;
    };
    for (std::size_t f = 0; f < sheet.files.size(); ++f) {
        for (Segment& part : segments[f]) {
            if (!started || part.track != current) {
                if (started) addSilence(current, sheet.tracks[current].postgap);
                addSilence(part.track, sheet.tracks[part.track].pregap);
                started = true;
                current = part.track;
            }
            if (lba + part.frames > kMaxDiscFrames) return fail("the disc is longer than 100 minutes");
            part.lba = static_cast<std::uint32_t>(lba);
            if (part.frames > 0)
                image->extents_.push_back({part.lba, part.frames, static_cast<int>(f), part.byteOffset,
                                           sheet.tracks[part.track].mode});
            lba += part.frames;
        }
    }
    addSilence(current, sheet.tracks[current].postgap);
    if (lba > kMaxDiscFrames) return fail("the disc is longer than 100 minutes");
    image->leadOut_ = static_cast<std::uint32_t>(lba);

    // Each track starts at its INDEX 01.
    for (std::size_t t = 0; t < trackCount; ++t) {
        const CueTrack& track = sheet.tracks[t];
        const CueIndex* start = nullptr;
        for (const CueIndex& index : track.indexes) {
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
        if (holder == nullptr || start->frame - holder->startFrame >= holder->frames)
            return fail("line " + std::to_string(start->line) + ": INDEX 01 lies beyond the end of its file");
        TocTrack toc;
        toc.number = track.number;
        toc.mode = track.mode;
        toc.start = holder->lba + (start->frame - holder->startFrame);
        if (!image->tracks_.empty() && toc.start <= image->tracks_.back().start)
            return fail("line " + std::to_string(start->line) + ": track " + std::to_string(track.number) +
                        " starts where the previous track starts (no length)");
        image->tracks_.push_back(toc);
    }
    if (image->tracks_.back().start >= image->leadOut_)
        return fail("line " + std::to_string(sheet.tracks.back().line) + ": the last track has no sectors");
    return image;
}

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
    return extent ? extent->mode : TrackMode::Audio;
}

bool DiscImage::ReadFromExtent(const Extent& extent, std::uint32_t lba, std::uint32_t count, std::uint8_t* out) const {
    const std::uint32_t first = lba - extent.lba;
    const std::size_t rawBytes = static_cast<std::size_t>(count) * kRawSectorSize;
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
            std::memset(sector, 0, kRawSectorSize);
            WriteSectorHeader(sector, lba + i, extent.mode);
            const std::uint64_t offset = extent.byteOffset + static_cast<std::uint64_t>(first + i) * 2048;
            if (offset < source.dataLength) {
                const std::size_t present = static_cast<std::size_t>(std::min<std::uint64_t>(2048, source.dataLength - offset));
                if (!ReadExactly(source.fd.get(), sector + 16, present, source.dataOffset + offset)) return false;
            }
        }
        return true;
    }
    const std::uint64_t offset = extent.byteOffset + static_cast<std::uint64_t>(first) * kRawSectorSize;
    std::size_t present = 0;
    if (offset < source.dataLength) present = static_cast<std::size_t>(std::min<std::uint64_t>(rawBytes, source.dataLength - offset));
    if (present > 0 && !ReadExactly(source.fd.get(), out, present, source.dataOffset + offset)) return false;
    // The last sector of a file whose length is not a whole number of sectors is
    // completed with silence.
    if (present < rawBytes) std::memset(out + present, 0, rawBytes - present);
    if (source.kind == FileKind::Motorola && extent.mode == TrackMode::Audio) SwapBytePairs(out, present);
    return true;
}

bool DiscImage::ReadRaw(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) const {
    if (count > leadOut_ || lba > leadOut_ - count) return false;
    while (count > 0) {
        const Extent* extent = ExtentAt(lba);
        if (extent == nullptr) return false;
        const std::uint32_t here = std::min(count, extent->lba + extent->frames - lba);
        if (!ReadFromExtent(*extent, lba, here, out)) return false;
        out += static_cast<std::size_t>(here) * kRawSectorSize;
        lba += here;
        count -= here;
    }
    return true;
}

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
