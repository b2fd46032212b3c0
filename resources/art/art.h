#pragma once
// The skin's bitmaps as Qt resources. Every bitmap is a PNG under ":/art/" with a twice
// as large "@2x" twin beside it, which QPixmap and QIcon pick on a 200 % screen:
//
//   :/art/background.png       window background, 420 x 352
//   :/art/checkboxes.png       ticked box then empty box, 12 x 12 each
//   :/art/slider_thumb.png     slider thumb: normal, dragging, disabled, 12 x 12 each
//   :/art/button_<id>.png      a skin button by bitmap id: four frames side by side
//                              (normal, pressed, hover, disabled)
//   :/art/icon_<name>.png      16 x 16 menu icons, names in kMenuIconNames
//   :/art/app_icon.png         program icon, 256 x 256 (app_icon_16/_32/_48 for small sizes)
#include <QIcon>
#include <QString>

namespace velmora::art {

inline constexpr char kBackground[] = ":/art/background.png";
inline constexpr char kCheckBoxes[] = ":/art/checkboxes.png";
inline constexpr char kSliderThumb[] = ":/art/slider_thumb.png";
inline constexpr char kAppIcon[] = ":/art/app_icon.png";

// The bitmap ids of the skin's own resources besides the buttons.
inline constexpr int kBackgroundId = 131;
inline constexpr int kCheckBoxesId = 146;
inline constexpr int kSliderThumbId = 214;
inline constexpr int kAppIconId = 128;

// Every skin button's bitmap id, in the order the window lays the buttons out.
inline constexpr int kButtonBitmapIds[] = {157, 236, 133, 134, 135, 209, 136, 138, 143, 144, 145, 153,
                                           154, 151, 155, 156, 206, 230, 231, 232, 233, 234, 235};

// The menu icons; ":/art/icon_" + name + ".png".
inline constexpr const char* kMenuIconNames[] = {
    "extract",    "options", "cddb",      "player",     "output_folder", "exit",     "move_first",
    "move_up",    "move_down", "move_last", "track_info", "play",        "pause",    "stop",
    "eject",      "previous", "next",     "copy",       "refresh",       "about",    "help"};

// Resource path of a bitmap by its id (background, check boxes, slider thumb, program
// icon, or a skin button's bitmap id); empty for an id the skin does not draw.
QString ArtPath(int bitmapId);

// Resource path of a menu icon by its name in kMenuIconNames; empty for another name.
QString IconPath(const QString& name);

// Resource path of the menu icon of a command identifier (a menu command or a skin
// button's command); empty when the command has no icon.
QString CommandIconPath(int commandId);

// The program icon with its hand-drawn small sizes (16, 32, 48) and the large one.
QIcon AppIcon();

}  // namespace velmora::art
