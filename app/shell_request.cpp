/*
 * Ticks rows by requested track number and trims a request's folder field, the two request steps
 * that need no window.
 */
#include "app/shell_request.h"

#include "platform/text_trim.h"

namespace velmora {

bool MarkRequestedTracks(TrackList& list, const std::vector<int>& tracks) {
    const int rows = list.RowCount();
    for (int row = 0; row < rows; ++row) list.SetChecked(row, false);
    bool any = false;
    for (int n : tracks) {
        // A number above the row count is skipped even if some row's item data + 1 equals it.
        if (n < 1 || n > rows) continue;
        for (int row = 0; row < rows; ++row) {
            if (list.ItemData(row) + 1 != n) continue;
            list.SetChecked(row, true);
            any = true;
        }
    }
    return any;
}

std::optional<std::string> RequestFolder(const std::string& field) {
    if (field.empty()) return std::nullopt;
    std::string folder = field;
    platform::TrimTrailing(folder, platform::IsBlank);
    return folder;
}

}  // namespace velmora
