#pragma once
// Disc images opened from the window or the desktop: each goes into a Corvane virtual
// drive through the driver's own command (corvane-drive, beside the program), into the
// first drive without a disc or, when every one holds a disc, into a new drive.
#include <string>

namespace velmora {

// A .cue sheet, or a lone .bin or .wav file (by its name, any case).
bool IsDiscImageName(const std::string& path);

struct ImageInsertion {
    bool ok = false;
    char letter = 0;    // the drive that holds the image
    bool added = false; // the drive was made for it
    std::string error;  // why not, for the user
};

// Puts the image into a virtual drive. The image file is only read, never moved or changed.
ImageInsertion InsertDiscImage(const std::string& imagePath);

// The local path a desktop hands over: a plain path (made absolute), or a file:// address
// decoded; empty for another kind of address.
std::string LocalPathOfArgument(const std::string& argument);
// The drive letter a cdda:// address of a real drive names (cdda://sr0, cdda://dev/sr1,
// cdda:///dev/sr1); 0 for anything else or a drive that is not listed.
char DriveLetterOfCddaAddress(const std::string& argument);

}  // namespace velmora
