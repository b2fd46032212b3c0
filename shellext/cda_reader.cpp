#include "shellext/cda_reader.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/message_box.h"
#include "resources/string_table.h"

namespace velmora {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads up to `size` bytes; fewer only at end of file or on an error.
std::size_t ReadUpTo(int fd, std::uint8_t* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace

CdaFileStatus ReadCdaFile(const std::string& path, cda::Record& out) {
    std::array<std::uint8_t, cda::kFileSize> header{};
    {
        // Non-blocking so that a FIFO given a .cda name cannot stall the reader; on regular
        // files it changes nothing.
        FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (file.get() < 0) return CdaFileStatus::OpenFailed;
        if (ReadUpTo(file.get(), header.data(), header.size()) < header.size()) return CdaFileStatus::ReadFailed;
    }
    switch (cda::Parse(header.data(), header.size(), out)) {
        case cda::ParseResult::Ok: return CdaFileStatus::Ok;
        case cda::ParseResult::TooShort: return CdaFileStatus::ReadFailed;
        case cda::ParseResult::NotRiff: return CdaFileStatus::NotRiff;
        case cda::ParseResult::NotCdda: return CdaFileStatus::NotCdda;
    }
    return CdaFileStatus::ReadFailed;
}

std::string CdaStatusMessage(CdaFileStatus status) {
    switch (status) {
        case CdaFileStatus::Ok: return {};
        case CdaFileStatus::OpenFailed: return res::LoadShellString(102);
        case CdaFileStatus::ReadFailed: return res::LoadShellString(103);
        case CdaFileStatus::NotRiff: return res::LoadShellString(104);
        case CdaFileStatus::NotCdda: return res::LoadShellString(105);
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
        numbers[static_cast<std::size_t>(count++)] = record.trackNumber;
        paths.erase(paths.begin());
    }
    return true;
}

}  // namespace velmora
