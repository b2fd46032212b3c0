/*
 * Holds the tables behind the window's four submenus and its context menu, hands them out by
 * reference, and turns a table into a QMenu. A caller picks a table with MenuItems or
 * ContextMenuItems and passes it to BuildMenu. When an action fires, ActionCommand reads the
 * command number back from it. The tables are namespace-scope objects that live for the whole run,
 * so the returned references and the text pointers stay valid for as long as the menus do.
 */
#include "ui/menus.h"

#include "resources/art/art.h"

namespace velmora::ui {
namespace {

// A command of 0 with null text marks a separator. The numbers are the ones the window's command
// handlers switch on; for example, 32791 here is the command RunCddbCommand runs as a query.
const std::vector<MenuItem> kFileMenu = {
    {32900, "Open Disc Image..."},
    {0, nullptr},
    {32777, "Encode  WAV to MP3..."},
    {32852, "Decode  MP3 to WAV..."},
    {32853, "Normalize WAV Files..."},
    {0, nullptr},
    {32857, "Import form cdplayer.ini\tCtrl+R"},
    {32858, "Export to cdplayer.ini"},
    {0, nullptr},
    {32848, "Default MP3 Player\t   F12"},
    {32833, "View Log..."},
    {32802, "Eject CD\tCtrl+E"},
    {0, nullptr},
    {32778, "Exit"},
};
const std::vector<MenuItem> kEditMenu = {
    {32784, "Track Info...\t    F2"},
    {32859, "Disc Info...\t    F3"},
    {0, nullptr},
    {32785, "Select All\tCtrl+A"},
    {32786, "Select None\tCtrl+N"},
    {32787, "Invert Selection"},
    {0, nullptr},
    {32854, "Upper Case"},
    {32855, "Lower Case"},
    {32856, "Capitalize"},
    {0, nullptr},
    {32789, "Copy to Clipboard\tCtrl+C"},
    {32788, "Options...\tCtrl+O"},
};
const std::vector<MenuItem> kActionMenu = {
    {32790, "Extract...\tCtrl+X"},
    {32814, "Open Output Folder\tCtrl+F"},
    {32807, "Refresh TOC\t    F5"},
    {0, nullptr},
    {32791, "Query CDDB...\tCtrl+Q"},
    {32792, "Submit to CDDB..."},
    {32851, "CDDB Music Browser..."},
    {0, nullptr},
    {32793, "Play CDAudio\tCtrl+P"},
    {32794, "Stop\tCtrl+S"},
    {32796, "Previous Track"},
    {32797, "Next Track"},
    {0, nullptr},
    {32830, "Volume Control\tCtrl+V"},
};
const std::vector<MenuItem> kHelpMenu = {
    {32834, "Contents\tF1"},
    {0, nullptr},
    {32846, "Velmora Home Page"},
    {0, nullptr},
    {32828, "Register with CDDB..."},
    {32799, "CDDB The #1 CD Info Source"},
    {0, nullptr},
    {32801, "About Velmora..."},
};
// Extract, Play and Query reuse the Action menu's numbers, so they reach the same handlers as
// those items.
const std::vector<MenuItem> kContextMenu = {
    {32790, "Extract"},
    {32793, "Play CD Audio"},
    {32791, "Query CDDB"},
    {0, nullptr},
    {32817, "Highlighted Track Info  "},
    {32785, "Select All"},
    {32786, "Select None"},
    {32820, "Invert Selection"},
};

}  // namespace

const std::vector<MenuItem>& MenuItems(MenuId menu) {
    switch (menu) {
    case MenuId::File: return kFileMenu;
    case MenuId::Edit: return kEditMenu;
    case MenuId::Action: return kActionMenu;
    // Help and any value outside the enum both leave the switch, so every call returns one of the
    // tables.
    case MenuId::Help: break;
    }
    return kHelpMenu;
}

const std::vector<MenuItem>& ContextMenuItems() { return kContextMenu; }

QMenu* BuildMenu(const std::vector<MenuItem>& items, QWidget* parent) {
    auto* menu = new QMenu(parent);
    for (const MenuItem& item : items) {
        // Separators get no action, so no action built here carries command 0.
        if (item.command == 0) {
            menu->addSeparator();
            continue;
        }
        // The shortcut after the tab is shown by the menu; the keys themselves are the
        // main window's, so they work only while it is active.
        QAction* action = menu->addAction(QString::fromUtf8(item.text));
        // The number is stored as an int; a uint16_t always fits, so ActionCommand gets it back
        // unchanged.
        action->setData(static_cast<int>(item.command));
        const QString icon = art::CommandIconPath(item.command);
        // An empty icon path leaves the item with text only.
        if (!icon.isEmpty()) action->setIcon(QIcon(icon));
    }
    return menu;
}

// A null action yields 0, which is the separator value, so 0 never names a real command.
int ActionCommand(const QAction* action) { return action ? action->data().toInt() : 0; }

}  // namespace velmora::ui
