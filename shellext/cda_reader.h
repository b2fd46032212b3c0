#pragma once
// Turns the selected ".cda" files into the track numbers they stand for.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shellext/cda_file.h"

namespace velmora {

inline constexpr int kMaxCdaTracks = 100;
using CdaTrackNumbers = std::array<std::int32_t, kMaxCdaTracks>;

enum class CdaFileStatus { Ok, OpenFailed, ReadFailed, NotRiff, NotCdda };

// Opens the file, reads its first 44 bytes and checks them. The same test decides whether a
// selected .cda file is acceptable at all. `out` is filled only on Ok.
CdaFileStatus ReadCdaFile(const std::string& path, cda::Record& out);

// The user's message for a failed status (the shell extension's strings 102-105); "" for Ok.
std::string CdaStatusMessage(CdaFileStatus status);

// Reads the files of `paths` front to back: each good file appends its track number to
// `numbers` and leaves the list. The first bad file shows its message (a plain OK box titled
// "Velmora") and ends the reading with false; the numbers read so far stay, with `count`, and
// the bad file and the later ones stay in `paths`. An empty list gives false and touches
// nothing. Once `numbers` is full the remaining paths are left unread in the list.
bool ReadCdaTrackNumbers(std::vector<std::string>& paths, CdaTrackNumbers& numbers, int& count);

}  // namespace velmora
