#pragma once
// The exchange area: the record through which the file-manager extension and a second
// copy of the program reach the running program. It sits at the start of a 65,536-byte
// shared-memory section private to the user; both sides map it briefly and copy the
// record in or out. The layout is fixed byte for byte (little-endian):
//
//   offset  size   field
//        0     4   MainWindow   handle of the running main window; 0 = none
//        4     4   TrackCount   signed: tracks of an extract request, files of a file
//                               request left before the program started, else 0
//        8   400   Tracks       100 signed 32-bit track numbers, 1-based
//      408     1   DriveLetter
//      409     3   (not written)
//      412     4   FileKind     0 = WAV files to encode, 1 = MP3 files to decode
//      416   260   Folder       text, zero-ended when shorter than the field
//      676 26000   Files        100 paths of 260 bytes; the first empty one ends the list
//    26676         end
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window_messages.h"

namespace velmora {

namespace exchange {
inline constexpr std::size_t kMainWindowOffset = 0;
inline constexpr std::size_t kTrackCountOffset = 4;
inline constexpr std::size_t kTracksOffset = 8;
inline constexpr std::size_t kDriveLetterOffset = 408;
inline constexpr std::size_t kFileKindOffset = 412;
inline constexpr std::size_t kFolderOffset = 416;
inline constexpr std::size_t kFilesOffset = 676;
inline constexpr std::size_t kRecordSize = 26676;
inline constexpr std::size_t kSectionSize = 65536;
inline constexpr std::size_t kMaxEntries = 100;  // tracks and files
inline constexpr std::size_t kTextSize = 260;    // Folder and each Files entry
// After the record, in the section's otherwise unused rest: the stamp of a file request
// left for a program the extension starts (16 hex digits; zeros = none).
inline constexpr std::size_t kLaunchStampOffset = kRecordSize;
inline constexpr std::size_t kLaunchStampSize = 16;
// The environment variable through which the started program learns the stamp.
inline constexpr const char* kLaunchStampVariable = "VELMORA_REQUEST_STAMP";

// Messages posted to MainWindow.
inline constexpr std::uint32_t kExtractRequest = 0x0BD0;
inline constexpr std::uint32_t kBringToFront = 0x0BD1;
inline constexpr std::uint32_t kDecodeRequest = 0x0BDA;
inline constexpr std::uint32_t kEncodeRequest = 0x0BDB;

// FileKind values.
inline constexpr std::uint32_t kEncodeWav = 0;
inline constexpr std::uint32_t kDecodeMp3 = 1;
}  // namespace exchange

struct ExchangeArea {
    platform::WindowHandle mainWindow = 0;
    std::int32_t trackCount = 0;
    std::array<std::int32_t, exchange::kMaxEntries> tracks{};
    char driveLetter = 0;
    std::uint32_t fileKind = 0;
    std::string folder;
    // The paths up to the first empty entry (at most 100).
    std::vector<std::string> files;

    // The first TrackCount entries of Tracks; a count outside 0..100 is bounded to it.
    std::vector<int> RequestedTracks() const;
};

// Reads the record from `bytes` (kRecordSize of them). Text is taken within its field
// only, up to a zero byte or the field's end.
ExchangeArea ReadExchangeArea(const std::uint8_t* bytes);
// Writes every field of the record into `bytes` (kRecordSize of them); the unused bytes
// after DriveLetter are left as they are. Text longer than 259 bytes is cut so that a
// zero byte always ends it; entries past the 100th are left out.
void WriteExchangeArea(const ExchangeArea& area, std::uint8_t* bytes);

// The requests as the file-manager extension writes them into the mapped record; each
// returns the MainWindow field it finds there (0 = no window to tell).
// Extract: TrackCount and Tracks (at most 100, in selection order), DriveLetter, Folder;
// the file fields are left as they are.
platform::WindowHandle WriteExtractRequest(std::uint8_t* bytes, const std::vector<int>& tracks, char driveLetter,
                                           const std::string& folder);
// Encode (kEncodeWav) or decode (kDecodeMp3): Folder and Files cleared, then DriveLetter,
// Folder, FileKind and Files (at most 100, in selection order). `setTrackCount` also
// stores the number of files in TrackCount, as for a request left before the program
// starts; otherwise TrackCount is not changed.
platform::WindowHandle WriteFileRequest(std::uint8_t* bytes, std::uint32_t fileKind, char driveLetter,
                                        const std::string& folder, const std::vector<std::string>& files,
                                        bool setTrackCount);

// The name of the shared-memory object: the area's traditional name and the user id.
// $VELMORA_EXCHANGE_AREA, when set, names it instead (tests run side by side). When
// another user holds that name (made it first, or put a link or FIFO there), the area is
// the file "Corvane Data Exchange Area" in the private runtime folder instead, and this is
// said once per process on standard error.
std::string ExchangeAreaName();

// Requests must not outlive the program that was to act on them (the shared memory
// outlives every process). A file request left for a program that the extension starts
// carries a fresh stamp, which the extension also hands to that program in
// kLaunchStampVariable; the section is mapped whole for it.
std::string NewLaunchStamp();
void WriteLaunchStamp(std::uint8_t* section, const std::string& stamp);
// Whether the area carries `stamp`; a matching stamp is used up, nothing else changes.
bool ConsumeLaunchStamp(const std::string& stamp);
// At the program's start: keeps the record only when it carries `stamp` (the request
// left for this very process), otherwise clears it whole: requests and folders of earlier
// runs, a stale MainWindow. The stamp is used up either way. True when the record was kept.
bool KeepOnlyLaunchedRequest(const std::string& stamp);
// At the program's end: clears the record and the stamp; requests still waiting in it
// (left while the window was busy) end with the program they were for.
bool ClearExchangeArea();

// Creates the section for the running program. True when this call made it; an existing
// one (left by an earlier run, or made by the extension for a waiting request) is reused
// as it is and false is returned, as when it cannot be made.
bool CreateExchangeSection();
// Maps the existing section briefly and copies the record out; false when it cannot be
// opened (the record is then all zeros).
bool ReadExchangeSection(ExchangeArea& area);
// Maps the existing section briefly and lets `change` edit the record's bytes in place;
// false when it cannot be opened.
bool UpdateExchangeSection(const std::function<void(std::uint8_t* bytes)>& change);
// As UpdateExchangeSection, creating the section at its full size first when it is
// missing (a request left for a program that is not running yet).
bool CreateAndUpdateExchangeSection(const std::function<void(std::uint8_t* bytes)>& change);

}  // namespace velmora
