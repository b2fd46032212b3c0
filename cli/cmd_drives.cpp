// velmora-cli drives: the CD-ROM drives as the program finds and identifies them.
#include <cstdio>
#include <string>
#include <vector>

#include "app/settings.h"
#include "cdrom/cd_device.h"
#include "cli/cli_command.h"
#include "resources/string_table.h"

namespace velmora::cli {
namespace {

int RunDrives(const std::vector<std::string>& args) {
    bool json = false;
    for (const std::string& a : args) {
        if (a == "--json")
            json = true;
        else
            return UsageError("drives", "unknown option '" + a + "'");
    }
    LoadSettings();
    cdrom::CdDevice device;
    device.EnumerateDrives();
    // With no drives, JSON mode still prints an object with an empty list, the message goes to
    // stderr and the exit status is 1.
    if (device.DriveCount() == 0) {
        if (json) std::printf("{\"accessPath\": \"%s\", \"drives\": []}\n", cdrom::AccessPathName(device.accessPath()));
        std::fprintf(stderr, "velmora-cli: %s\n", res::LoadString(res::kNoCdromFound));
        return kExitFailed;
    }
    const int saved = Settings().CDROMDriver;
    // The saved index is used only when it names an existing drive. Otherwise drive 0 is chosen,
    // so a saved 3 with two drives selects 0.
    device.SetCurrentDrive(saved >= 0 && saved < device.DriveCount() ? saved : 0);
    // The listing is printed even when opening fails, but the exit status is then 1.
    const bool opened = device.OpenCdDevice();
    // The type is read once, after the chosen drive was opened, so every row shows that same type.
    const cdrom::DriveType type = device.driveType();

    // Each drive shows its own access path; the top-level one is the chosen drive's.
    if (json) {
        std::printf("{\"accessPath\": \"%s\", \"selected\": %d, \"drives\": [",
                    cdrom::AccessPathName(device.accessPath()), device.SelectedIndex());
        for (int i = 0; i < device.DriveCount(); ++i) {
            std::printf("%s\n  {\"index\": %d, \"letter\": \"%c\", \"label\": %s, \"device\": %s, \"accessPath\": \"%s\", "
                        "\"driveType\": %d, \"driveTypeLabel\": %s}",
                        i ? "," : "", i, device.DriveLetter(i), JsonString(device.DriveLabelOf(i)).c_str(),
                        JsonString(device.DevicePath(i)).c_str(), cdrom::AccessPathName(device.AccessPathOf(i)),
                        static_cast<int>(type), JsonString(cdrom::DriveTypeLabel(type)).c_str());
        }
        std::printf("\n]}\n");
    } else {
        // '*' marks the row at SelectedIndex.
        for (int i = 0; i < device.DriveCount(); ++i)
            std::printf("%c %d  %-30s  %-13s  %d %s\n", i == device.SelectedIndex() ? '*' : ' ', i,
                        device.DriveLabelOf(i).c_str(), cdrom::AccessPathName(device.AccessPathOf(i)),
                        static_cast<int>(type), cdrom::DriveTypeLabel(type));
    }
    if (!opened) {
        std::fprintf(stderr, "velmora-cli: %s\n", res::LoadString(res::kCdromOpenFailed));
        return kExitFailed;
    }
    return kExitOk;
}

const bool registered = RegisterCommand(
    {"drives", "drives [--json]",
     "list the CD-ROM drives: index, letter, label, access path and drive type (* marks the chosen drive)",
     RunDrives});

}  // namespace
}  // namespace velmora::cli
