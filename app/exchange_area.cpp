/*
 * Converts between the fixed little-endian exchange record and ExchangeArea, writes the two kinds
 * of request the extension leaves in a mapped record, and manages the shared section that holds
 * it. Each access opens the section under the name ExchangeAreaName chooses, maps it for that one
 * call, and copies or edits bytes inside the mapping. The launch stamp sits just past the record.
 * Calls that touch the stamp therefore map kLaunchStampOffset + kLaunchStampSize bytes, while
 * record-only calls map kRecordSize. At start a program keeps the record only if its stamp
 * matches; at exit ClearExchangeArea zeros the record and the stamp.
 */
#include "app/exchange_area.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/random.h>
#include <unistd.h>

#include "platform/little_endian.h"
#include "platform/runtime_folder.h"
#include "platform/shared_section.h"

namespace velmora {
namespace {

using namespace exchange;
using platform::GetLE32;
using platform::PutLE32;

// These checks tie the header's offsets together: Tracks ends where DriveLetter starts, Folder
// where Files starts, and Files at the record's end. Changing one constant without the others
// fails to compile.
static_assert(kTracksOffset + 4 * kMaxEntries == kDriveLetterOffset);
static_assert(kFolderOffset + kTextSize == kFilesOffset);
static_assert(kFilesOffset + kMaxEntries * kTextSize == kRecordSize);

// Text of a fixed field: up to the first zero byte, never past the field's end.
std::string ReadText(const std::uint8_t* field) {
    const auto* begin = reinterpret_cast<const char*>(field);
    // std::find stops at the field's end, so a field without a zero byte gives all 260 bytes and
    // never reads into the next field.
    return std::string(begin, std::find(begin, begin + kTextSize, '\0'));
}

// The whole field: the text, cut to leave room for its zero byte, then zeros.
void WriteText(std::uint8_t* field, const std::string& text) {
    // At most 259 bytes are copied, so at least one zero always follows. The memset also clears
    // what a longer earlier text left: writing "ab" over "abcdef" leaves "ab" and then 258 zeros.
    const std::size_t n = std::min(text.size(), kTextSize - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, kTextSize - n);
}

}  // namespace

std::vector<int> ExchangeArea::RequestedTracks() const {
    // trackCount comes from shared memory and may hold any value, so it is clamped to stay inside
    // the 100-entry array. For example, -3 gives no tracks and 250 gives all 100.
    const auto count = static_cast<std::size_t>(std::clamp<std::int32_t>(trackCount, 0, kMaxEntries));
    return std::vector<int>(tracks.begin(), tracks.begin() + static_cast<std::ptrdiff_t>(count));
}

ExchangeArea ReadExchangeArea(const std::uint8_t* bytes) {
    ExchangeArea area;
    area.mainWindow = GetLE32(bytes + kMainWindowOffset);
    // The count is stored unsigned and cast back to signed, so a written -1 reads back as -1
    // rather than a huge number.
    area.trackCount = static_cast<std::int32_t>(GetLE32(bytes + kTrackCountOffset));
    for (std::size_t i = 0; i < kMaxEntries; ++i)
        area.tracks[i] = static_cast<std::int32_t>(GetLE32(bytes + kTracksOffset + 4 * i));
    area.driveLetter = static_cast<char>(bytes[kDriveLetterOffset]);
    area.fileKind = GetLE32(bytes + kFileKindOffset);
    area.folder = ReadText(bytes + kFolderOffset);
    for (std::size_t i = 0; i < kMaxEntries; ++i) {
        std::string path = ReadText(bytes + kFilesOffset + i * kTextSize);
        // The list ends at the first empty path, so one empty entry hides every later one, even if
        // those hold text.
        if (path.empty()) break;
        area.files.push_back(std::move(path));
    }
    return area;
}

void WriteExchangeArea(const ExchangeArea& area, std::uint8_t* bytes) {
    PutLE32(bytes + kMainWindowOffset, area.mainWindow);
    PutLE32(bytes + kTrackCountOffset, static_cast<std::uint32_t>(area.trackCount));
    for (std::size_t i = 0; i < kMaxEntries; ++i)
        PutLE32(bytes + kTracksOffset + 4 * i, static_cast<std::uint32_t>(area.tracks[i]));
    bytes[kDriveLetterOffset] = static_cast<std::uint8_t>(area.driveLetter);
    PutLE32(bytes + kFileKindOffset, area.fileKind);
    WriteText(bytes + kFolderOffset, area.folder);
    for (std::size_t i = 0; i < kMaxEntries; ++i)
        WriteText(bytes + kFilesOffset + i * kTextSize, i < area.files.size() ? area.files[i] : std::string());
}

platform::WindowHandle WriteExtractRequest(std::uint8_t* bytes, const std::vector<int>& tracks, char driveLetter,
                                           const std::string& folder) {
    // Tracks past the 100th are dropped, and TrackCount records how many were stored. Entries
    // beyond that count keep their old values, which RequestedTracks never reads.
    const std::size_t count = std::min(tracks.size(), kMaxEntries);
    PutLE32(bytes + kTrackCountOffset, static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i)
        PutLE32(bytes + kTracksOffset + 4 * i, static_cast<std::uint32_t>(tracks[i]));
    bytes[kDriveLetterOffset] = static_cast<std::uint8_t>(driveLetter);
    WriteText(bytes + kFolderOffset, folder);
    // MainWindow is read back so the caller learns whether there is a running window to notify; 0
    // means there is none.
    return GetLE32(bytes + kMainWindowOffset);
}

platform::WindowHandle WriteFileRequest(std::uint8_t* bytes, std::uint32_t fileKind, char driveLetter,
                                        const std::string& folder, const std::vector<std::string>& files,
                                        bool setTrackCount) {
    // Everything from Folder to the record's end is zeroed first. A shorter file list therefore
    // cannot leave older paths after its last entry, and the first-empty-entry rule ends the list
    // in the right place.
    std::memset(bytes + kFolderOffset, 0, kRecordSize - kFolderOffset);
    const std::size_t count = std::min(files.size(), kMaxEntries);
    bytes[kDriveLetterOffset] = static_cast<std::uint8_t>(driveLetter);
    WriteText(bytes + kFolderOffset, folder);
    PutLE32(bytes + kFileKindOffset, fileKind);
    for (std::size_t i = 0; i < count; ++i) WriteText(bytes + kFilesOffset + i * kTextSize, files[i]);
    // Without setTrackCount, TrackCount keeps whatever value it had.
    if (setTrackCount) PutLE32(bytes + kTrackCountOffset, static_cast<std::uint32_t>(count));
    return GetLE32(bytes + kMainWindowOffset);
}

namespace {

// The shared-memory name the area has always had: its text and the user id.
std::string SharedMemoryName() {
    // A non-empty environment override wins. Otherwise the name includes the user id, so each user
    // gets a separate object.
    if (const char* v = std::getenv("VELMORA_EXCHANGE_AREA"); v && *v) return v;
    return "/Corvane Data Exchange Area-" + std::to_string(::getuid());
}

}  // namespace

std::string ExchangeAreaName() {
    const std::string name = SharedMemoryName();
    if (!platform::SharedSection::HeldByAnotherUser(name)) return name;
    // Every process of the user decides the same way from the same name, so the program
    // and the extension meet in the file.
    const std::string file = platform::RuntimeFolder() + "/Corvane Data Exchange Area";
    // The notice is printed at most once per process, even though this function runs on every
    // open. The atomic exchange makes that hold across threads as well.
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        std::fprintf(stderr, "Velmora: another user holds the shared memory \"%s\"; the exchange area is kept in %s\n",
                     name.c_str(), file.c_str());
    // If the runtime folder cannot be created, the shared-memory name is used after all.
    return platform::EnsureRuntimeFolder() ? file : name;
}

std::string NewLaunchStamp() {
    std::uint64_t value = 0;
    // Zero means "no stamp", so the loop repeats until it gets a non-zero value. If getrandom
    // returns fewer bytes than asked, the clock mixed with the process id is used instead.
    while (value == 0) {
        if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value))
            value = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (static_cast<std::uint64_t>(::getpid()) << 40);
    }
    // Sixteen hex digits fill the 16-byte stamp field exactly. The seventeenth byte holds
    // snprintf's terminating zero, which is not copied into the section.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

void WriteLaunchStamp(std::uint8_t* section, const std::string& stamp) {
    // The field is zeroed first, so a shorter stamp is followed by zeros.
    std::memset(section + kLaunchStampOffset, 0, kLaunchStampSize);
    std::memcpy(section + kLaunchStampOffset, stamp.data(), std::min(stamp.size(), kLaunchStampSize));
}

bool ClearExchangeArea() {
    platform::SharedSection section;
    // Zeros only the record and the stamp; the rest of the 65,536-byte section is untouched.
    // Returns false when no section exists.
    return section.OpenExisting(ExchangeAreaName(), kSectionSize) &&
           section.WithView(kLaunchStampOffset + kLaunchStampSize,
                            [](std::uint8_t* bytes) { std::memset(bytes, 0, kLaunchStampOffset + kLaunchStampSize); });
}

bool ConsumeLaunchStamp(const std::string& stamp) {
    // An empty stamp returns false at once, without opening the section.
    if (stamp.empty()) return false;
    // The expected bytes are zero-padded the same way WriteLaunchStamp pads, so a stamp shorter
    // than 16 bytes still compares equal.
    std::uint8_t expected[kLaunchStampSize] = {};
    std::memcpy(expected, stamp.data(), std::min(stamp.size(), kLaunchStampSize));
    platform::SharedSection section;
    bool matched = false;
    section.OpenExisting(ExchangeAreaName(), kSectionSize) &&
        section.WithView(kLaunchStampOffset + kLaunchStampSize, [&](std::uint8_t* bytes) {
            matched = std::memcmp(bytes + kLaunchStampOffset, expected, kLaunchStampSize) == 0;
            // A matching stamp is zeroed in the same mapping, so a second call with the same stamp
            // returns false.
            if (matched) std::memset(bytes + kLaunchStampOffset, 0, kLaunchStampSize);
        });
    return matched;
}

bool KeepOnlyLaunchedRequest(const std::string& stamp) {
    if (ConsumeLaunchStamp(stamp)) return true;
    // Any mismatch, including a section that cannot be opened, leads to clearing the record.
    // ClearExchangeArea's result is ignored.
    ClearExchangeArea();
    return false;
}

bool CreateExchangeSection() {
    platform::SharedSection section;
    // Returns true only when this call created the section; an existing section is reused as it
    // is.
    return section.Create(ExchangeAreaName(), kSectionSize) == platform::SharedSection::CreateResult::Created;
}

bool ReadExchangeSection(ExchangeArea& area) {
    std::uint8_t bytes[kRecordSize] = {};
    // bytes starts zeroed, so if the section cannot be opened the area parsed below holds only
    // zeros.
    const bool read = UpdateExchangeSection([&](std::uint8_t* mapped) { std::memcpy(bytes, mapped, kRecordSize); });
    area = ReadExchangeArea(bytes);
    return read;
}

bool UpdateExchangeSection(const std::function<void(std::uint8_t*)>& change) {
    platform::SharedSection section;
    return section.OpenExisting(ExchangeAreaName(), kSectionSize) && section.WithView(kRecordSize, change);
}

}  // namespace velmora

namespace velmora {

// Maps the whole section rather than just the record, so change can also write the launch stamp
// that lies past the record.
bool CreateAndUpdateExchangeSection(const std::function<void(std::uint8_t*)>& change) {
    platform::SharedSection section;
    return section.CreateOrOpen(ExchangeAreaName(), kSectionSize) && section.WithView(kSectionSize, change);
}

}  // namespace velmora
