/*
 * Maps bitmap ids, icon names and command ids to Qt resource paths. ArtPath gives four fixed ids
 * their own paths and builds button paths for ids listed in kButtonBitmapIds. IconPath accepts
 * only names in kMenuIconNames. CommandIconPath looks the command up in kCommandIcons and then
 * goes through IconPath, so an icon name missing from that list also yields nothing. Every miss
 * returns an empty QString. AppIcon gathers several sizes into one QIcon.
 */
#include "resources/art/art.h"

#include <algorithm>
#include <iterator>

namespace velmora::art {

namespace {

// Commands that show an icon in the menus, by the command identifiers of the menus and of
// the skin buttons (both lead to the same icon).
struct CommandIcon {
    int command;
    const char* icon;
};
constexpr CommandIcon kCommandIcons[] = {
    {32790, "extract"},    {33011, "extract"},       {32788, "options"},     {33001, "options"},
    {32791, "cddb"},       {33002, "cddb"},          {32848, "player"},      {33003, "player"},
    {32814, "output_folder"}, {33004, "output_folder"}, {32778, "exit"},    {33005, "exit"},
    {33007, "move_first"}, {33008, "move_up"},       {33009, "move_down"},   {33010, "move_last"},
    {32784, "track_info"}, {32817, "track_info"},    {33006, "track_info"},  {32793, "play"},
    {33015, "play"},       {33016, "pause"},         {32794, "stop"},        {33017, "stop"},
    {32802, "eject"},      {33018, "eject"},         {32796, "previous"},    {33014, "previous"},
    {32797, "next"},       {33019, "next"},          {32789, "copy"},        {32807, "refresh"},
    {32801, "about"},      {32834, "help"},
};

}  // namespace

QString ArtPath(int bitmapId) {
    switch (bitmapId) {
        case kBackgroundId: return QString::fromLatin1(kBackground);
        case kCheckBoxesId: return QString::fromLatin1(kCheckBoxes);
        case kSliderThumbId: return QString::fromLatin1(kSliderThumb);
        case kAppIconId: return QString::fromLatin1(kAppIcon);
        default: break;
    }
    if (std::find(std::begin(kButtonBitmapIds), std::end(kButtonBitmapIds), bitmapId) ==
        std::end(kButtonBitmapIds))
        return {};
    // An id found in the list, such as 130, gives ":/art/button_130.png".
    return QStringLiteral(":/art/button_%1.png").arg(bitmapId);
}

QString IconPath(const QString& name) {
    const bool known = std::any_of(std::begin(kMenuIconNames), std::end(kMenuIconNames),
                                   [&](const char* n) { return name == QLatin1String(n); });
    return known ? QStringLiteral(":/art/icon_%1.png").arg(name) : QString();
}

QString CommandIconPath(int commandId) {
    // This is a linear scan in which the first entry with the command wins; an unknown command
    // returns an empty path.
    for (const CommandIcon& entry : kCommandIcons)
        if (entry.command == commandId) return IconPath(QString::fromLatin1(entry.icon));
    return {};
}

QIcon AppIcon() {
    QIcon icon;
    for (const char* path : {":/art/app_icon_16.png", ":/art/app_icon_32.png", ":/art/app_icon_48.png",
                             ":/art/app_icon.png"})
        icon.addFile(QString::fromLatin1(path));
    return icon;
}

}  // namespace velmora::art
