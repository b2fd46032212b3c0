#pragma once
// The main window's menus: the four submenus the menu buttons open (File, Edit, Action,
// Help) and the track list's context menu. Every item carries its command number as the
// action's data; items show the command's icon where the skin has one.
#include <QMenu>
#include <array>
#include <cstdint>

namespace velmora::ui {

enum class MenuId { File = 0, Edit = 1, Action = 2, Help = 3 };

// One item of a menu; command 0 is a separator.
struct MenuItem {
    std::uint16_t command;
    const char* text;
};

// The items of submenu `menu`, in order.
const std::vector<MenuItem>& MenuItems(MenuId menu);
const std::vector<MenuItem>& ContextMenuItems();

// Builds a menu from `items`; each action's data is its command number.
QMenu* BuildMenu(const std::vector<MenuItem>& items, QWidget* parent);

// The command of an action built by BuildMenu (0 for none).
int ActionCommand(const QAction* action);

}  // namespace velmora::ui
