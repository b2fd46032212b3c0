/*
 * Reads .cda track files for the shell extension and turns their failures into messages.
 * ReadCdaFile opens the path as a regular file, reads the header and maps cda::Parse's verdict to
 * a status. ReadCdaTrackNumbers runs it over a path list, removing each good path, and shows
 * CdaStatusMessage's text for the first bad one.
 */
#include "shellext/cda_reader.h"

#include <cerrno>

#include "platform/file_handle.h"
#include "platform/message_box.h"
#include "resources/string_table.h"

namespace velmora {

CdaFileStatus ReadCdaFile(const std::string& path, cda::Record& out) {
    std::array<std::uint8_t, cda::kFileSize> header{};
    {
        // A folder or a FIFO given a .cda name opens without waiting and reads as a file
        // that is too short.
        File file;
        // An ENOTSUP open counts as a read failure, like the too-short reads described above; any
        // other open error is OpenFailed.
        if (!file.OpenRegularForReading(path))
            return file.LastError() == ENOTSUP ? CdaFileStatus::ReadFailed : CdaFileStatus::OpenFailed;
        // A short read stops here, so Parse always gets a full header and its TooShort case is
        // only a fallback.
        if (file.Read(header.data(), header.size()) < header.size()) return CdaFileStatus::ReadFailed;
    }
    switch (cda::Parse(header.data(), header.size(), out)) {
        case cda::ParseResult::Ok: return CdaFileStatus::Ok;
        case cda::ParseResult::TooShort: return CdaFileStatus::ReadFailed;
        case cda::ParseResult::NotRiff: return CdaFileStatus::NotRiff;
        case cda::ParseResult::NotCdda: return CdaFileStatus::NotCdda;
    }
    // Reached only for a ParseResult value outside the four named ones.
    return CdaFileStatus::ReadFailed;
}

std::string CdaStatusMessage(CdaFileStatus status) {
    switch (status) {
        case CdaFileStatus::Ok: return {};
        case CdaFileStatus::OpenFailed: return res::LoadShellString(res::kCdaOpenFailed);
        case CdaFileStatus::ReadFailed: return res::LoadShellString(res::kCdaReadFailed);
        case CdaFileStatus::NotRiff: return res::LoadShellString(res::kCdaNotRiff);
        case CdaFileStatus::NotCdda: return res::LoadShellString(res::kCdaNotCdda);
    }
    return {};
}

bool ReadCdaTrackNumbers(std::vector<std::string>& paths, CdaTrackNumbers& numbers, int& count) {
    if (paths.empty()) return false;
    count = 0;
    while (!paths.empty() && count < kMaxCdaTracks) {
        cda::Record record;
        const CdaFileStatus status = ReadCdaFile(paths.front(), record);
        if (status != CdaFileStatus::Ok) {
            platform::ShowMessage(CdaStatusMessage(status), platform::MessageButtons::Ok,
                                  platform::MessageIcon::None, "Velmora");
            return false;
        }
        // count rises only after a good file and the loop stops at kMaxCdaTracks, so the index
        // stays inside the array.
        numbers[static_cast<std::size_t>(count++)] = record.trackNumber;
        paths.erase(paths.begin());
    }
    return true;
}

}  // namespace velmora
