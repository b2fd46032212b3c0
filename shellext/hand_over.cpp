#include "shellext/hand_over.h"

#include <climits>
#include <cstdlib>

#include "app/exchange_area.h"
#include "platform/message_box.h"
#include "platform/process_messages.h"
#include "platform/process_start.h"
#include "platform/registry.h"
#include "platform/single_instance.h"
#include "platform/system_info.h"

namespace velmora::shell {
namespace {

// The folder holding `path`, with every link resolved; "" when it cannot be resolved.
std::string RealFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    char resolved[PATH_MAX];
    return ::realpath(folder.c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace

char CdDriveLetterOf(const std::string& path) {
    const std::string folder = RealFolderOf(path);
    if (folder.empty()) return 0;
    for (const platform::CdromDrive& drive : platform::ListCdromDrives()) {
        if (!drive.isVirtual) continue;
        char resolved[PATH_MAX];
        if (::realpath(drive.path.c_str(), resolved) && folder == resolved) return drive.letter;
    }
    return 0;
}

std::string ExtractCommandLine(const std::vector<int>& tracks, char driveLetter, const std::string& folder) {
    std::string line = "-A";
    for (std::size_t i = 0; i < tracks.size(); ++i) line += (i ? "," : "") + std::to_string(tracks[i]);
    line += "  -D";
    line += driveLetter;
    if (!folder.empty()) line += " -F" + folder;
    return line;
}

void HandOverExtract(const std::vector<int>& tracks, char driveLetter, const std::string& folder) {
    if (!platform::IsSingleInstanceLockHeld()) {
        StartProgram(ExtractCommandLine(tracks, driveLetter, folder));
        return;
    }
    platform::WindowHandle window = 0;
    UpdateExchangeSection([&](std::uint8_t* bytes) { window = WriteExtractRequest(bytes, tracks, driveLetter, folder); });
    // A window still starting up never looks at an extract request: it is lost as surely
    // as one whose post found no room.
    if (window == 0 || !platform::PostToOtherProcess(window, exchange::kExtractRequest, 1, 0)) ReportNotDelivered();
}

void HandOverFiles(std::uint32_t fileKind, char driveLetter, const std::string& folder,
                   const std::vector<std::string>& files) {
    const std::uint32_t message = fileKind == exchange::kDecodeMp3 ? exchange::kDecodeRequest : exchange::kEncodeRequest;
    if (platform::IsSingleInstanceLockHeld()) {
        platform::WindowHandle window = 0;
        UpdateExchangeSection(
            [&](std::uint8_t* bytes) { window = WriteFileRequest(bytes, fileKind, driveLetter, folder, files, false); });
        // Without a window yet, the starting program takes the request when its window opens.
        if (window != 0 && !platform::PostToOtherProcess(window, message, 1, 0)) ReportNotDelivered();
        return;
    }
    // The request waits in the area for the program started now, and only for it: the
    // stamp tells that program the request is its own.
    const std::string stamp = NewLaunchStamp();
    const bool left = CreateAndUpdateExchangeSection([&](std::uint8_t* bytes) {
        WriteFileRequest(bytes, fileKind, driveLetter, folder, files, true);
        WriteLaunchStamp(bytes, stamp);
    });
    if (left) StartProgram({}, {std::string(exchange::kLaunchStampVariable) + "=" + stamp});
}

void ReportNotDelivered() {
    platform::ShowMessage(kNotDeliveredText, platform::MessageButtons::Ok, platform::MessageIcon::Information,
                          "Velmora");
}

void StartProgram(const std::string& commandLine, const std::vector<std::string>& environment) {
    const auto setup = platform::RegistryGetString(platform::RegistryRoot::CurrentUser, kSetupKey, kSetupValue);
    if (!setup || setup->empty()) return;
    std::string folder = *setup;
    if (folder.back() != '/') folder += '/';
    std::vector<std::string> arguments;
    if (!commandLine.empty()) arguments.push_back(commandLine);
    const int error = platform::StartDetachedProgram(folder + "velmora", arguments, folder, environment);
    if (error == 0) return;
    platform::ShowMessage("Can't launch velmora.\n" + platform::SystemErrorText(error), platform::MessageButtons::Ok,
                          platform::MessageIcon::Information, "Velmora");
}

}  // namespace velmora::shell
