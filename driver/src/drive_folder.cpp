/*
 * Manages the drives folder from the drive command's side. It validates, serializes and parses
 * each drive's key=value configuration, and adds, fills, empties and removes drive folders. Each
 * change reads drive.conf, edits fields and writes the file back atomically while the folder lock
 * file is held, so readers only ever see a whole configuration. The failure counter is shared by
 * processes through its own file lock and starts again from zero when a drive is added or a disc
 * is inserted. Fresh drive and disc ids let readers tell a new drive or disc from an unchanged
 * one, even when the image path is the same.
 */
#include "drive_folder.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "cda_files.h"
#include "disc_image.h"
#include "file_util.h"
#include "platform/private_folder.h"

namespace corvane {
namespace fs = std::filesystem;

namespace {

// Size cap for reading drive.conf; ReadSmallFile refuses a larger file instead of reading part of
// it.
constexpr std::size_t kMaxConfigBytes = 64 * 1024;
// Upper bound on bad= ranges, checked by ValidateConfig both before writing and after parsing.
constexpr std::size_t kMaxBadRanges = 1000;

// Indexed by DriveConfig::type. One entry too many fails to compile, while one too few would leave
// a null name at the end.
const char* const kTypeNames[kDriveTypeCount] = {
    "IDE   - ATAPI",    "IDE   - ATAPI(2)", "SCSI - NEC",     "SCSI - SONY",  "SCSI - PHILIPS",
    "SCSI - PIONEER",   "SCSI - PANASONIC", "SCSI - PLEXTOR", "SCSI - RICOH", "SCSI - TOSHIBA",
    "SCSI - TOSHIBA(2)", "SCSI - YAMAHA",   "SCSI - NAKAMICHI"};

// Accepts plain decimal digits only, with no sign or spaces. At most 12 digits keeps the running
// value below 10^12, so the multiplication cannot overflow 64 bits before the check against max.
// Example: "0042" with max 1000 gives 42, while "1001" or "" gives nullopt.
std::optional<std::uint64_t> ParseUnsigned(std::string_view text, std::uint64_t max) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

// Joins nanoseconds since the epoch, the process id and a per-process atomic counter. The counter
// keeps two ids made in the same nanosecond by one process apart, and the pid separates processes.
std::string NewId() {
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) + "-" +
           std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// Rejects values longer than width and any byte outside 0x20..0x7E, so control characters, line
// breaks and the bytes of multi-byte UTF-8 all fail.
bool CheckField(const std::string& value, std::size_t width, const char* name, std::string* error) {
    if (value.size() > width) {
        *error = std::string(name) + " \"" + value + "\" is longer than " + std::to_string(width) + " characters";
        return false;
    }
    for (char c : value) {
        if (c < 0x20 || c > 0x7E) {
            *error = std::string(name) + " may hold only printable ASCII characters";
            return false;
        }
    }
    return true;
}

// Uses the error-code overload, so a missing path or a failed stat gives false instead of
// throwing.
bool FolderExists(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

}  // namespace

const char* DriveTypeName(int type) { return type >= 0 && type < kDriveTypeCount ? kTypeNames[type] : "?"; }

// An empty variable counts as unset and falls through to the next choice.
fs::path DefaultDrivesFolder() {
    if (const char* named = std::getenv("CORVANE_DRIVES"); named && *named) return fs::path(named);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return fs::path(runtime) / "corvane";
    return fs::path("/tmp") / ("corvane-" + std::to_string(::getuid()));
}

// The private-folder check is skipped only when $CORVANE_DRIVES is set and names exactly this
// path. Every other path, including both defaults, goes through EnsurePrivateFolder.
bool DrivesFolderUsable(const fs::path& drives, bool create, std::string* error) {
    const char* named = std::getenv("CORVANE_DRIVES");
    if (!named || !*named || fs::path(named) != drives) {
        std::string why;
        if (velmora::platform::EnsurePrivateFolder(drives.string(), create, &why)) return true;
        *error = "drives folder " + why;
        return false;
    }
    std::error_code ec;
    // For a named folder, creation makes any missing parents but sets 0700 only on the last one. A
    // failure in either step reports the filesystem error or errno.
    if (create && !FolderExists(drives)) {
        fs::create_directories(drives, ec);
        if (ec || ::chmod(drives.c_str(), 0700) != 0) {
            *error = "cannot create drives folder " + drives.string() + ": " + (ec ? ec.message() : ErrnoText(errno));
            return false;
        }
    }
    if (FolderExists(drives)) return true;
    *error = "no drives folder " + drives.string();
    return false;
}

// Examples: "e" and "E:" give 'E', while "C", "AB" and "" give 0, so A to C are never drive
// letters.
char ParseDriveLetter(std::string_view text) {
    if (text.size() == 2 && text[1] == ':') text.remove_suffix(1);
    if (text.size() != 1) return 0;
    char letter = text[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    return letter >= 'D' && letter <= 'Z' ? letter : 0;
}

fs::path DriveFolder(const fs::path& drives, char letter) { return drives / std::string(1, letter); }

// Writes every field in a fixed order, with one bad= line per range in vector order. Image path
// and ids are not checked here, so ValidateConfig must pass first for ParseConfig to read the text
// back unchanged.
std::string SerializeConfig(const DriveConfig& c) {
    std::string out = "# virtual CD-ROM drive\n";
    out += "type=" + std::to_string(c.type) + "\n";
    out += "vendor=" + c.vendor + "\n";
    out += "product=" + c.product + "\n";
    out += "revision=" + c.revision + "\n";
    out += "text=" + c.text + "\n";
    out += "speed=" + std::to_string(c.speed) + "\n";
    out += "failfirst=" + std::to_string(c.failFirst) + "\n";
    for (const BadRange& range : c.bad) out += "bad=" + std::to_string(range.first) + "-" + std::to_string(range.last) + "\n";
    out += "image=" + c.image + "\n";
    out += "drive-id=" + c.driveId + "\n";
    out += "disc-id=" + c.discId + "\n";
    return out;
}

// Checks type, speed, each range's order, the range count and line breaks first, then the identity
// fields. The first failure sets *error and ends the check. A range with first equal to last is
// allowed.
bool ValidateConfig(const DriveConfig& c, std::string* error) {
    if (c.type < 0 || c.type >= kDriveTypeCount) {
        *error = "drive type must be 0 to 12";
        return false;
    }
    if (c.speed > 1000) {
        *error = "speed must be at most 1000x";
        return false;
    }
    for (const BadRange& range : c.bad) {
        if (range.first > range.last) {
            *error = "bad range " + std::to_string(range.first) + "-" + std::to_string(range.last) + " ends before it starts";
            return false;
        }
    }
    if (c.bad.size() > kMaxBadRanges) {
        *error = "too many bad ranges";
        return false;
    }
    // The file is line-based and a line's final CR is dropped on reading: a value with a
    // line break could not be read back as it was written.
    for (const auto& [value, name] : {std::pair{&c.image, "image path"}, std::pair{&c.driveId, "drive id"},
                                      std::pair{&c.discId, "disc id"}}) {
        if (value->find_first_of("\r\n") != std::string::npos) {
            *error = std::string(name) + " holds a line break";
            return false;
        }
    }
    // The && chain stops at the first failing field, so *error describes only that field.
    return CheckField(c.vendor, kVendorWidth, "vendor", error) && CheckField(c.product, kProductWidth, "product", error) &&
           CheckField(c.revision, kRevisionWidth, "revision", error) &&
           CheckField(c.text, kVendorTextWidth, "vendor text", error);
}

// Starts from DriveConfig defaults, so a missing key keeps its default. A repeated single key
// keeps its last value, while each bad= line adds a range; "bad=10-20" followed by "bad=5-5"
// yields two ranges.
std::optional<DriveConfig> ParseConfig(std::string_view text, std::string* error) {
    DriveConfig c;
    int lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A last line without a newline still counts as a line.
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        // The key ends at the first '=', so "image=/a=b" sets image to "/a=b". In "type = 3" the
        // key is "type ", which matches nothing and is skipped.
        const std::size_t eq = line.find('=');
        auto bad = [&](const char* reason) {
            *error = "drive configuration line " + std::to_string(lineNumber) + ": " + reason;
            return std::nullopt;
        };
        if (eq == std::string_view::npos) return bad("expected key=value");
        const std::string_view key = line.substr(0, eq);
        const std::string value(line.substr(eq + 1));
        if (key == "type") {
            auto v = ParseUnsigned(value, kDriveTypeCount - 1);
            if (!v) return bad("bad type");
            c.type = static_cast<int>(*v);
        } else if (key == "vendor") {
            c.vendor = value;
        } else if (key == "product") {
            c.product = value;
        } else if (key == "revision") {
            c.revision = value;
        } else if (key == "text") {
            c.text = value;
        } else if (key == "speed") {
            auto v = ParseUnsigned(value, 1000);
            if (!v) return bad("bad speed");
            c.speed = static_cast<unsigned>(*v);
        } else if (key == "failfirst") {
            auto v = ParseUnsigned(value, 1000000);
            if (!v) return bad("bad failfirst");
            c.failFirst = static_cast<unsigned>(*v);
        } else if (key == "bad") {
            // Splits at the first '-': "10-20" gives 10 and 20, while "-5" or "10-" leaves an
            // empty side that ParseUnsigned refuses. A range with first greater than last parses
            // here and is caught later by ValidateConfig.
            const std::size_t dash = value.find('-');
            if (dash == std::string::npos) return bad("bad range");
            auto first = ParseUnsigned(std::string_view(value).substr(0, dash), UINT32_MAX);
            auto last = ParseUnsigned(std::string_view(value).substr(dash + 1), UINT32_MAX);
            if (!first || !last) return bad("bad range");
            c.bad.push_back({static_cast<std::uint32_t>(*first), static_cast<std::uint32_t>(*last)});
        } else if (key == "image") {
            c.image = value;
        } else if (key == "drive-id") {
            c.driveId = value;
        } else if (key == "disc-id") {
            c.discId = value;
        }  // keys of later versions are skipped
    }
    // Validation runs on the finished result, so out-of-order ranges, too many ranges or bad
    // identity fields fail with a "drive configuration:" prefix but no line number.
    if (!ValidateConfig(c, error)) {
        *error = "drive configuration: " + *error;
        return std::nullopt;
    }
    return c;
}

// *config is assigned only after parsing and validation succeed; on failure it keeps what it held.
bool ReadDriveConfig(const fs::path& driveFolder, DriveConfig* config, std::string* error) {
    auto text = ReadSmallFile(driveFolder / kConfigFileName, kMaxConfigBytes, error);
    if (!text) return false;
    auto parsed = ParseConfig(*text, error);
    if (!parsed) return false;
    *config = std::move(*parsed);
    return true;
}

bool WriteDriveConfig(const fs::path& driveFolder, const DriveConfig& config, std::string* error) {
    return WriteFileAtomically(driveFolder / kConfigFileName, SerializeConfig(config), error);
}

// Example with failFirst 2 after a reset: the empty counter reads as 0, so the first call writes
// "1" and returns true. The second call writes "2" and returns true, and the third finds 2 >= 2
// and returns false without writing. A lock that cannot be taken or a failed write also gives
// false, so such errors let requests through.
bool ConsumeDeliveryFailure(const fs::path& driveFolder, unsigned failFirst) {
    FileLock lock(driveFolder / kFailureCounterFileName);
    if (!lock.locked()) return false;
    File& counter = lock.file();
    // At most 31 bytes are read; longer or non-numeric content parses as absent and counts as 0.
    char text[32] = {};
    const std::size_t n = counter.ReadAt(0, text, sizeof text - 1);
    auto count = ParseUnsigned(std::string_view(text, n), UINT32_MAX);
    const std::uint64_t failed = count ? *count : 0;
    if (failed >= failFirst) return false;
    const std::string next = std::to_string(failed + 1);
    // Truncating first leaves the file holding exactly the new number.
    return counter.Truncate(0) && counter.WriteAt(0, next.data(), next.size());
}

// An empty file is enough, because ConsumeDeliveryFailure reads an empty counter as 0.
void ResetDeliveryFailures(const fs::path& driveFolder) {
    FileLock lock(driveFolder / kFailureCounterFileName);
    // An unwritable counter only means fewer simulated failures.
    if (lock.locked()) lock.file().Truncate(0);
}

// Validation and folder creation run before the lock is taken. Under the lock, an existing
// drive.conf refuses the letter, but a folder without one is reused, since create_directory leaves
// an existing folder in place without an error.
bool AddDrive(const fs::path& drives, char letter, DriveConfig config, std::string* error) {
    if (!ValidateConfig(config, error)) return false;
    if (!DrivesFolderUsable(drives, true, error)) return false;
    std::error_code ec;
    FileLock lock(drives / kFolderLockFileName);
    const fs::path folder = DriveFolder(drives, letter);
    if (fs::exists(folder / kConfigFileName, ec)) {
        *error = std::string("drive ") + letter + ": already exists";
        return false;
    }
    fs::create_directory(folder, ec);
    if (ec) {
        *error = "cannot create " + folder.string() + ": " + ec.message();
        return false;
    }
    // Any image and ids the caller passed are dropped. A new drive starts with no disc and a fresh
    // drive id, and the new id makes each process's DriveRuntime restart from its power-on state.
    config.image.clear();
    config.discId.clear();
    config.driveId = NewId();
    // The reset happens before the config is written, so the failFirst count starts from this add.
    ResetDeliveryFailures(folder);
    return WriteDriveConfig(folder, config, error);
}

namespace {

// Shared by InsertDisc and EjectDisc. A drive exists only when its folder holds drive.conf, and an
// unreadable or invalid drive.conf fails here too.
bool LoadDriveForChange(const fs::path& drives, char letter, DriveConfig* config, std::string* error) {
    if (!DrivesFolderUsable(drives, false, error)) return false;
    const fs::path folder = DriveFolder(drives, letter);
    if (!FolderExists(folder) || !fs::exists(folder / kConfigFileName)) {
        *error = std::string("no drive ") + letter + ": in " + drives.string();
        return false;
    }
    return ReadDriveConfig(folder, config, error);
}

}  // namespace

bool InsertDisc(const fs::path& drives, char letter, const fs::path& image, std::string* error) {
    FileLock lock(drives / kFolderLockFileName);
    DriveConfig config;
    if (!LoadDriveForChange(drives, letter, &config, error)) return false;
    const fs::path folder = DriveFolder(drives, letter);
    std::error_code ec;
    // The path is stored absolute so processes with other working directories open the same image.
    // If the conversion fails, the path is kept as given.
    fs::path absolute = fs::absolute(image, ec);
    if (ec) absolute = image;
    // Refused before anything changes: the disc in the drive stays where it is.
    if (absolute.string().find_first_of("\r\n") != std::string::npos) {
        *error = "image path holds a line break";
        return false;
    }
    std::string loadError;
    auto disc = DiscImage::Load(absolute, &loadError);
    // Whatever was in the drive comes out first; a broken image leaves it empty.
    RemoveCdaFiles(folder);
    if (!disc) {
        *error = loadError;
        config.image.clear();
        config.discId.clear();
        std::string ignored;
        // The write's own error is dropped, so the caller sees why the image failed to load.
        WriteDriveConfig(folder, config, &ignored);
        return false;
    }
    config.image = absolute.string();
    // A new id is made even for the same image path, so reinserting counts as a new disc for
    // runtimes and media notices.
    config.discId = NewId();
    ResetDeliveryFailures(folder);
    if (!PublishCdaFiles(folder, *disc, error)) {
        // Removes any .cda files that were published before the failure.
        RemoveCdaFiles(folder);
        return false;
    }
    return WriteDriveConfig(folder, config, error);
}

// .cda files are removed even when the config shows no disc. drive.conf is rewritten only when it
// held an image, so ejecting an empty drive leaves the config unchanged and produces no media
// callback.
bool EjectDisc(const fs::path& drives, char letter, std::string* error) {
    FileLock lock(drives / kFolderLockFileName);
    DriveConfig config;
    if (!LoadDriveForChange(drives, letter, &config, error)) return false;
    const fs::path folder = DriveFolder(drives, letter);
    RemoveCdaFiles(folder);
    if (config.image.empty()) return true;
    config.image.clear();
    config.discId.clear();
    return WriteDriveConfig(folder, config, error);
}

// Deletes the whole drive folder, including its config, failure counter and .cda files. A folder
// without drive.conf still counts as a drive here.
bool RemoveDrive(const fs::path& drives, char letter, std::string* error) {
    if (!DrivesFolderUsable(drives, false, error)) return false;
    FileLock lock(drives / kFolderLockFileName);
    const fs::path folder = DriveFolder(drives, letter);
    if (!FolderExists(folder)) {
        *error = std::string("no drive ") + letter + ": in " + drives.string();
        return false;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (ec) {
        *error = "cannot remove " + folder.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// Walks D to Z in order and lists only letters whose config reads and validates. A disc whose
// image no longer loads is still listed, with trackCount 0. An unusable drives folder gives an
// empty list and no error.
std::vector<DriveListing> ListDrives(const fs::path& drives) {
    std::vector<DriveListing> list;
    std::string unusable;
    if (!DrivesFolderUsable(drives, false, &unusable)) return list;
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        DriveListing entry;
        std::string error;
        if (!ReadDriveConfig(DriveFolder(drives, letter), &entry.config, &error)) continue;
        entry.letter = letter;
        if (!entry.config.image.empty()) {
            if (auto disc = DiscImage::Load(entry.config.image, &error)) entry.trackCount = static_cast<int>(disc->tracks().size());
        }
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace corvane
