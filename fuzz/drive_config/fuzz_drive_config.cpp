// Fuzzing entry point for a virtual drive's settings file (drive.conf): parsed from the
// bytes, read as a file the way every process using the drive reads it, and written back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "drive_folder.h"
#include "fuzz/common/harness.h"

namespace {

using velmora::fuzz::Check;

bool Same(const corvane::DriveConfig& a, const corvane::DriveConfig& b) {
    if (a.bad.size() != b.bad.size()) return false;
    for (std::size_t i = 0; i < a.bad.size(); ++i) {
        if (a.bad[i].first != b.bad[i].first || a.bad[i].last != b.bad[i].last) return false;
    }
    return a.type == b.type && a.vendor == b.vendor && a.product == b.product && a.revision == b.revision &&
           a.text == b.text && a.speed == b.speed && a.failFirst == b.failFirst && a.image == b.image &&
           a.driveId == b.driveId && a.discId == b.discId;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto parsed = corvane::ParseConfig(text, &error);
    Check(parsed || !error.empty());

    // The file gives what the text gives.
    const auto& folder = velmora::fuzz::Folder();
    folder.Write(corvane::kConfigFileName, data, size);
    corvane::DriveConfig read;
    std::string readError;
    Check(corvane::ReadDriveConfig(folder.path(), &read, &readError) == parsed.has_value());
    if (!parsed) return 0;
    Check(Same(read, *parsed));

    // What is accepted is valid, and is written back to the same settings.
    Check(corvane::ValidateConfig(*parsed, &error));
    Check(corvane::WriteDriveConfig(folder.path(), *parsed, &error));
    corvane::DriveConfig again;
    Check(corvane::ReadDriveConfig(folder.path(), &again, &error) && Same(again, *parsed));
    return 0;
}
