// SPDX-License-Identifier: MIT
// One QAction per row of the command table, for the list and the window
// around it: the window's menus, tool bar and keys use these actions, and
// the list's popup runs them.
#pragma once

#include <array>
#include <map>

#include <QObject>

#include "view/CommandTable.h"

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

namespace kadrune {

class CCommandActions : public QObject {
    Q_OBJECT

public:
    CCommandActions(CKadruneView& view, CClipCommands& clips, QObject* parent = nullptr);

    // The window that handles its own commands; null for none.
    void SetWindow(IWindowCommands* window) { m_targets.window = window; }

    // The action of a command id; null for an unknown id.
    QAction* Action(int id) const;
    // Brings every action's enabling up to date with its rule.
    void Refresh();

    // The menus in their order, each with its rows; returns them by Menu.
    std::map<Menu, QMenu*> AddMenus(QMenuBar& bar) const;
    void AddToolBar(QToolBar& bar) const;
    // Keys work wherever the focus is inside the widget's window.
    void AddKeys(QWidget& window) const;
    // The popup's entries; each carries its command id as data.
    void AddPopupEntries(QMenu& menu) const;
    // Runs the action an entry of the popup stands for, as the menu would.
    void RunPopupEntry(const QAction* entry) const;

private:
    void Run(const CommandRow& row, bool checked);

    CommandTargets m_targets;
    std::map<int, QAction*> m_actions;
};

} // namespace kadrune
