/*
 * Opens the CD drive, and with OpenStage::Disc also the disc, into one DiscSession. Drives are
 * listed first, then the saved unit or a -D letter becomes current and is opened. For a disc, the
 * table of contents, stored information and track list are filled. TakeDriveOption reads the -D
 * option that supplies the letter.
 */
#include "cli/disc_session.h"

#include <cstdio>
#include <vector>

#include "app/settings.h"
#include "resources/string_table.h"

namespace velmora::cli {
namespace {

void Say(unsigned id) { std::fprintf(stderr, "velmora-cli: %s\n", res::LoadString(id)); }

}  // namespace

bool OpenDiscSession(DiscSession& s, const std::string& driveOption, OpenStage stage) {
    s.device.EnumerateDrives();
    if (s.device.DriveCount() == 0) {
        Say(57693);
        return false;
    }
    const int saved = Settings().CDROMDriver;
    // A saved index outside the listed range, such as -1, or 3 with two drives, falls back to
    // drive 0.
    s.device.SetCurrentDrive(saved >= 0 && saved < s.device.DriveCount() ? saved : 0);
    // The letter is compared exactly with the listed letters; no match keeps the saved unit.
    if (!driveOption.empty()) {
        const int index = s.device.IndexOfLetter(driveOption[0]);
        if (index >= 0) s.device.SetCurrentDrive(index);
        else std::fprintf(stderr, "velmora-cli: drive %c is not listed; using drive %c\n", driveOption[0],
                          s.device.CurrentDriveLetter() ? s.device.CurrentDriveLetter() : s.device.DriveLetter(0));
    }
    if (!s.device.OpenCdDevice()) {
        Say(57694);
        return false;
    }
    if (stage == OpenStage::Drive) return true;
    if (!cdrom::RefreshDisc(s.device, s.toc, s.info, s.list)) {
        Say(57736);
        return false;
    }
    return true;
}

bool TakeDriveOption(const std::vector<std::string>& args, std::size_t& i, std::string& letter, bool& error) {
    const std::string& a = args[i];
    if (a == "-D") {
        if (i + 1 >= args.size()) {
            error = true;
            // Returns true, so the caller treats -D as taken, and sets error so it can report the
            // missing value.
            return true;
        }
        letter = args[++i];
        return true;
    }
    // The size check leaves a bare -D to the branch above, and "-DE" yields "E".
    if (a.size() > 2 && a.compare(0, 2, "-D") == 0) {
        letter = a.substr(2);
        return true;
    }
    return false;
}

}  // namespace velmora::cli
