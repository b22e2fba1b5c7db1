// SPDX-License-Identifier: MIT
#include "view/CommandActions.h"

#include <algorithm>
#include <vector>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>

#include "res/Resources.h"

namespace kadrune {

namespace {

// The rows placed somewhere, in their order there.
template <typename Place>
std::vector<const CommandRow*> Placed(Place at)
{
    // A position of 0 means the row is absent from that place. The pointers stay good because the
    // table is a static array.
    std::vector<const CommandRow*> rows;
    for (const CommandRow& row : CommandRows())
        if (at(row) > 0)
            rows.push_back(&row);
    // Rows that share a position keep their table order.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const CommandRow* a, const CommandRow* b) { return at(*a) < at(*b); });
    return rows;
}

// Adds the rows in order to a menu or a tool bar, a separator where the tens change.
template <typename Bar, typename Place, typename Add>
void Fill(Bar& bar, const std::vector<const CommandRow*>& rows, Place at, Add add)
{
    // Positions 10, 11 and 20 give groups 1, 1 and 2, so one separator lands before the third; the
    // -1 keeps one from appearing ahead of the first.
    int group = -1;
    for (const CommandRow* row : rows) {
        if (group >= 0 && at(*row) / 10 != group)
            bar.addSeparator();
        group = at(*row) / 10;
        add(*row);
    }
}

} // namespace

// The window target starts as null, so window commands do nothing until SetWindow supplies one.
// Every row gets an action here, even one without a place in a menu, and Refresh depends on that
// because it looks each id up with at().
CCommandActions::CCommandActions(CKadruneView& view, CClipCommands& clips, QObject* parent)
    : QObject(parent), m_targets{view, clips, nullptr}
{
    res::InitResources();
    for (const CommandRow& row : CommandRows()) {
        auto* action = new QAction(this);
        action->setData(row.id);
        QString text = row.menuText ? CommandText(row.menuText) : CommandText(row.tip);
        // Qt menus show what follows a tab as the shortcut. Only the first key is shown, though
        // all of them work: Undo shows Ctrl+Z and also answers to Alt+Backspace.
        if (row.menuText && IsKey(row.keys[0]))
            text += QLatin1Char('\t') + QKeySequence(row.keys[0]).toString(QKeySequence::PortableText);
        action->setText(text);
        action->setStatusTip(CommandText(row.prompt));
        action->setToolTip(CommandText(row.tip));
        if (row.icon)
            action->setIcon(res::ToolBarIcon(row.icon));
        QList<QKeySequence> keys;
        for (QKeyCombination key : row.keys)
            if (IsKey(key))
                keys.append(QKeySequence(key));
        action->setShortcuts(keys);
        action->setCheckable(row.checkable);
        // The lambda keeps a reference to the row, which is valid because the table outlives every
        // action.
        connect(action, &QAction::triggered, this, [this, &row](bool checked) { Run(row, checked); });
        m_actions[row.id] = action;
    }
    Refresh();
}

QAction* CCommandActions::Action(int id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CCommandActions::Refresh()
{
    // A row without a run function stays disabled, as Undo does; one with a run function but no
    // rule is always enabled.
    for (const CommandRow& row : CommandRows())
        m_actions.at(row.id)->setEnabled(row.run && (!row.enabled || row.enabled(m_targets)));
}

void CCommandActions::Run(const CommandRow& row, bool checked)
{
    // The enabling can be a moment old; ask again before carrying out.
    QPointer<CCommandActions> alive(this);
    if (row.run && (!row.enabled || row.enabled(m_targets)))
        row.run(m_targets, checked);
    // A command may have closed the window.
    if (alive)
        Refresh();
}

std::map<Menu, QMenu*> CCommandActions::AddMenus(QMenuBar& bar) const
{
    std::map<Menu, QMenu*> menus;
    for (Menu which : kMenus) {
        QMenu* menu = bar.addMenu(CommandText(MenuTitle(which)));
        // Rows of other menus report 0, which makes Placed leave them out.
        const auto at = [which](const CommandRow& row) { return row.menu == which ? row.menuAt : 0; };
        Fill(*menu, Placed(at), at, [&](const CommandRow& row) { menu->addAction(Action(row.id)); });
        menus[which] = menu;
    }
    return menus;
}

void CCommandActions::AddToolBar(QToolBar& bar) const
{
    const auto at = [](const CommandRow& row) { return row.barAt; };
    Fill(bar, Placed(at), at, [&](const CommandRow& row) { bar.addAction(Action(row.id)); });
}

void CCommandActions::AddKeys(QWidget& window) const
{
    // Adding the actions to the widget is what brings to life the shortcuts of commands that are
    // in no menu, such as New and Print.
    for (const CommandRow& row : CommandRows())
        window.addAction(Action(row.id));
}

void CCommandActions::AddPopupEntries(QMenu& menu) const
{
    const auto at = [](const CommandRow& row) { return row.popupAt; };
    Fill(menu, Placed(at), at, [&](const CommandRow& row) {
        // The popup has its own wording, so its entries are separate actions linked to the real
        // ones only by id.
        menu.addAction(CommandText(row.popupText))->setData(row.id);
    });
}

void CCommandActions::RunPopupEntry(const QAction* entry) const
{
    // A popup closed without a choice yields null.
    if (!entry)
        return;
    // Triggering the real action goes through Run, with its fresh check of the rule.
    if (QAction* action = Action(entry->data().toInt()))
        action->trigger();
}

} // namespace kadrune
