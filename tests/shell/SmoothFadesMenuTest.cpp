// SPDX-License-Identifier: MIT
// The Wave menu's Smooth fades item: off at first, checkable, set on every
// listed clip and every clip added later, and remembered for the next start.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

#include "ShellFixture.h"
#include "res/Resource.h"
#include "view/ClipListModel.h"

namespace kadrune::test {
namespace {

class SmoothFadesMenu : public ShellTest {
protected:
    QAction* Item() const { return Frame()->Action(ID_WAVE_SMOOTH_FADES); }
    // What every listed clip renders.
    std::vector<bool> ClipFlags() const
    {
        std::vector<bool> flags;
        for (int r = 0; r < View()->Model().Count(); ++r)
            flags.push_back(View()->Model().ClipOfRow(r)->SmoothFades());
        return flags;
    }
};

TEST_F(SmoothFadesMenu, TogglesEveryClipAndIsRememberedAcrossStarts)
{
    const QString a = Wav("a.wav"), b = Wav("b.wav"), c = Wav("c.wav");
    Start({a});
    ASSERT_NE(nullptr, Item());
    // In the Wave menu.
    QMenu* wave = nullptr;
    for (QAction* top : Frame()->menuBar()->actions())
        if (top->text() == Q("ｳｪｰﾌﾞ(&W)"))
            wave = top->menu();
    ASSERT_NE(nullptr, wave);
    EXPECT_TRUE(wave->actions().contains(Item()));
    EXPECT_TRUE(Item()->isCheckable());
    EXPECT_FALSE(Item()->isChecked());
    EXPECT_FALSE(View()->Commands().SmoothFades());
    EXPECT_EQ(ClipFlags(), std::vector<bool>{false});

    Item()->trigger();
    EXPECT_TRUE(Item()->isChecked());
    EXPECT_EQ(ClipFlags(), std::vector<bool>{true});
    View()->Commands().AddWave(b);
    EXPECT_EQ(ClipFlags(), (std::vector<bool>{true, true}));
    EXPECT_TRUE(QSettings().value(QStringLiteral("Settings/SmoothFades")).toBool());

    // The next start comes up with it checked, and its clips follow.
    App()->ExitInstance();
    Start({c});
    EXPECT_TRUE(Item()->isChecked());
    EXPECT_TRUE(View()->Commands().SmoothFades());
    EXPECT_EQ(ClipFlags(), std::vector<bool>{true});

    Item()->trigger();
    EXPECT_FALSE(Item()->isChecked());
    EXPECT_EQ(ClipFlags(), std::vector<bool>{false});
    App()->ExitInstance();
    Start();
    EXPECT_FALSE(Item()->isChecked());
    EXPECT_FALSE(View()->Commands().SmoothFades());
}

} // namespace
} // namespace kadrune::test
