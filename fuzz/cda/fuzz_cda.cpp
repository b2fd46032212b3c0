// Fuzzing entry point for ".cda" track files: the record parser on the bytes themselves, and
// the shell extension's reader on them as a file, alone and as a list of selected files.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/common/harness.h"
#include "platform/message_box.h"
#include "shellext/cda_reader.h"

namespace {

using velmora::fuzz::Check;

bool SameRecord(const velmora::cda::Record& a, const velmora::cda::Record& b) {
    return a.version == b.version && a.trackNumber == b.trackNumber && a.discSerial == b.discSerial &&
           a.startSector == b.startSector && a.lengthSectors == b.lengthSectors &&
           a.start.minute == b.start.minute && a.start.second == b.start.second && a.start.frame == b.start.frame &&
           a.length.minute == b.length.minute && a.length.second == b.length.second &&
           a.length.frame == b.length.frame;
}

// The reader's message boxes are counted instead of shown.
int& Messages() {
    static int count = 0;
    static const bool installed = [] {
        velmora::platform::SetMessageBoxPresenter([](const velmora::platform::MessageBoxRequest&) {
            ++count;
            return velmora::platform::MessageResult::Ok;
        });
        return true;
    }();
    (void)installed;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace cda = velmora::cda;
    cda::Record parsed;
    const cda::ParseResult result = cda::Parse(data, size, parsed);
    const bool good = size >= cda::kFileSize && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "CDDA", 4) == 0;
    Check((result == cda::ParseResult::Ok) == good);
    if (good) {
        // What the record keeps is written back byte for byte, and reads back the same.
        const auto bytes = cda::Serialize(parsed);
        Check(std::memcmp(bytes.data() + 20, data + 20, 16) == 0);
        cda::Record again;
        Check(cda::Parse(bytes.data(), bytes.size(), again) == cda::ParseResult::Ok && SameRecord(parsed, again));
    }

    const auto path = velmora::fuzz::Folder().Write("Track01.cda", data, size).string();
    cda::Record read;
    const velmora::CdaFileStatus status = velmora::ReadCdaFile(path, read);
    Check((status == velmora::CdaFileStatus::Ok) == good);
    if (good) Check(SameRecord(parsed, read));

    // Two selected copies: both numbers, or the first file's message and nothing read.
    std::vector<std::string> paths = {path, path};
    velmora::CdaTrackNumbers numbers{};
    int count = -1;
    const int messagesBefore = Messages();
    const bool ok = velmora::ReadCdaTrackNumbers(paths, numbers, count);
    Check(ok == good);
    if (good) {
        Check(count == 2 && paths.empty() && numbers[0] == parsed.trackNumber && numbers[1] == parsed.trackNumber);
        Check(Messages() == messagesBefore);
    } else {
        Check(count == 0 && paths.size() == 2 && Messages() == messagesBefore + 1);
    }
    return 0;
}
