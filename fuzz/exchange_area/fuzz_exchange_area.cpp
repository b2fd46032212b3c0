// Fuzzing entry point for the exchange area: whatever another process left in the shared
// record is read within its fields, bounded to 100 entries, and survives a rewrite; the
// window's use of a request (the rows it ticks, the folder it names) stays in range.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/exchange_area.h"
#include "app/shell_request.h"
#include "fuzz/common/harness.h"

namespace {

using velmora::fuzz::Check;
namespace ex = velmora::exchange;

// A text field without its zero byte is read as the whole field, never past it.
void CheckBounded(const velmora::ExchangeArea& area) {
    Check(area.folder.size() <= ex::kTextSize);
    Check(area.files.size() <= ex::kMaxEntries);
    for (const std::string& file : area.files) Check(!file.empty() && file.size() <= ex::kTextSize);
    Check(area.RequestedTracks().size() <= ex::kMaxEntries);
}

// The writer always ends a text with a zero byte, so only shorter texts come back whole.
bool FitsTheWriter(const velmora::ExchangeArea& area) {
    if (area.folder.size() >= ex::kTextSize) return false;
    for (const std::string& file : area.files)
        if (file.size() >= ex::kTextSize) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The record as the section holds it: the input, then zeros (a fresh section).
    std::vector<std::uint8_t> record(ex::kRecordSize, 0);
    std::memcpy(record.data(), data, std::min(size, record.size()));

    const velmora::ExchangeArea area = velmora::ReadExchangeArea(record.data());
    CheckBounded(area);

    std::vector<std::uint8_t> rewritten(ex::kRecordSize, 0);
    velmora::WriteExchangeArea(area, rewritten.data());
    const velmora::ExchangeArea again = velmora::ReadExchangeArea(rewritten.data());
    CheckBounded(again);
    Check(again.mainWindow == area.mainWindow && again.driveLetter == area.driveLetter &&
          again.fileKind == area.fileKind && again.RequestedTracks() == area.RequestedTracks());
    if (FitsTheWriter(area)) Check(again.folder == area.folder && again.files == area.files);

    velmora::MemoryTrackList rows;
    const int rowCount = size > 0 ? data[0] % 100 : 0;
    for (int r = 0; r < rowCount; ++r) rows.AppendRow({"", "t", "", "", r, false});
    const bool any = velmora::MarkRequestedTracks(rows, area.RequestedTracks());
    int ticked = 0;
    for (int r = 0; r < rows.RowCount(); ++r) ticked += rows.IsChecked(r) ? 1 : 0;
    Check(any == (ticked > 0));

    if (const auto folder = velmora::RequestFolder(area.folder)) Check(folder->size() <= area.folder.size());
    return 0;
}
