#pragma once
// The file manager's context-menu entry: one object per menu. It looks at the selection
// (1 to 100 files of one kind: .cda tracks inside a drive's folder, .wav files or .mp3
// files), offers one entry for it and, when the entry is chosen, hands the selection to
// the program (shellext/hand_over.h).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shellext/cda_reader.h"
#include "shellext/corvane_ext.h"

namespace velmora::shell {

enum class SelectionKind { None, Extract, Decode, Encode };

// The entry and help texts of a kind ("" for None).
const char* MenuText(SelectionKind kind);
const char* HelpText(SelectionKind kind);

class CorvaneContextMenu {
public:
    CorvaneResult Initialize(const char* folder, const CorvaneDataObject* data);
    CorvaneResult QueryContextMenu(CorvaneMenu* menu, std::uint32_t index, std::uint32_t firstId);
    CorvaneResult GetCommandString(std::uintptr_t id, std::uint32_t type, void* buffer, std::uint32_t size) const;
    CorvaneResult InvokeCommand(const CorvaneInvokeInfo* info);

    bool Valid() const { return valid_; }
    SelectionKind Kind() const { return kind_; }
    const std::vector<std::string>& Paths() const { return paths_; }
    char DriveLetter() const { return driveLetter_; }
    const std::string& Folder() const { return folder_; }

private:
    bool AnalyseSelection(const CorvaneDataObject& data);

    bool valid_ = false;
    SelectionKind kind_ = SelectionKind::None;
    std::vector<std::string> paths_;
    CdaTrackNumbers tracks_{};
    int trackCount_ = 0;
    char driveLetter_ = 0;
    std::string folder_;
};

}  // namespace velmora::shell
