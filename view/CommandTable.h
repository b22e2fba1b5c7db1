// SPDX-License-Identifier: MIT
// Every command of the window, one row each: its texts, picture, keys,
// handler, enabling and places. The window's actions, menus, tool bar and
// the list's popup are all built from these rows (view/CommandActions).
#pragma once

#include <array>
#include <span>

#include <QKeyCombination>
#include <QString>

namespace kadrune {

class CClipCommands;
class CKadruneView;

// The commands that belong to the window around the list rather than to the
// list. A list shown without a window has none.
class IWindowCommands {
public:
    virtual void OnFileNew() = 0;
    virtual void OnAppExit() = 0;
    virtual void OnAppAbout() = 0;
    virtual void OnViewToolBar(bool shown) = 0;
    virtual void OnViewStatusBar(bool shown) = 0;
    virtual void OnWaveSmoothFades(bool on) = 0;

protected:
    ~IWindowCommands() = default;
};

// What a handler or an enabling rule acts on.
struct CommandTargets {
    CKadruneView& view;
    CClipCommands& clips;
    IWindowCommands* window; // null without a window
};

enum class Menu { None, File, Edit, Wave, View, Help };
inline constexpr Menu kMenus[] = {Menu::File, Menu::Edit, Menu::Wave, Menu::View, Menu::Help};

// Places (menu, tool bar, popup) are numbers: entries go in their order, a
// separator stands where the tens change, and 0 is "not there".
struct CommandRow {
    int id;
    // The menu item's text; the first key is shown after it. Null: the tool
    // tip names the command.
    const char* menuText = nullptr;
    const char* prompt = nullptr; // status bar, while the pointer is on it
    const char* tip = nullptr;    // tool tip
    const char* icon = nullptr;   // tool bar picture (res/icons), if any
    std::array<QKeyCombination, 2> keys{};
    // Null: nothing handles the command, and it stays disabled everywhere.
    void (*run)(const CommandTargets&, bool checked) = nullptr;
    // Null: enabled whenever it has a handler. Asked again before each run.
    bool (*enabled)(const CommandTargets&) = nullptr;
    bool checkable = false;
    Menu menu = Menu::None;
    int menuAt = 0;
    int barAt = 0;
    int popupAt = 0;
    const char* popupText = nullptr;
};

std::span<const CommandRow> CommandRows();
const CommandRow* FindCommand(int id);

// A text of the table (or a menu's title) as shown; the table's texts are
// the source texts of the "Command" translation context.
QString CommandText(const char* text);
const char* MenuTitle(Menu menu);
const char* PopupTitle();

// Whether a key slot of a row holds a key.
constexpr bool IsKey(QKeyCombination key)
{
    return key.toCombined() != QKeyCombination().toCombined();
}

} // namespace kadrune
