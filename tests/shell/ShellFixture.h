// SPDX-License-Identifier: MIT
// The program's window around a list view whose message boxes are recorded,
// and WAV files to put in it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTimer>

#include "support/WavBuilder.h"
#include "app/KadruneApp.h"
#include "app/MainFrm.h"
#include "dialogs/WaitDlg.h"
#include "support/ScriptedPrompts.h"
#include "view/ClipCommands.h"
#include "view/KadruneView.h"

namespace kadrune::test {

// Message boxes are recorded, Open and Print cancelled; the progress window
// and the dialogs are the real ones.
class ShellView : public CKadruneView {
public:
    explicit ShellView(QWidget* parent) : CKadruneView(parent), prompts(this)
    {
        prompts.realProgress = true;
        prompts.onPopup = [this](QMenu& menu, const QPoint& at) {
            return prompts.Real().ExecPopupMenu(menu, at);
        };
        SetPrompts(&prompts);
    }

    CScriptedPrompts prompts;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program's window with this command line (program name left out).
    void Start(const QStringList& args = {});
    // A PCM file of `bytes` data bytes in the temporary folder.
    QString Wav(const std::string& name, size_t bytes = 8000);
    QString Text(const std::string& name, const std::string& content);

    CKadruneApp* App() const;
    CMainFrame* Frame() const { return App()->MainFrame(); }
    ShellView* View() const { return static_cast<ShellView*>(Frame()->GetActiveView()); }
    std::vector<QString> FileNames() const;

    TempDir dir;
};

// Presses the progress window's Cancel with the mouse, as a user would, once
// `when` holds for it (by default: its bar has passed an eighth). It looks at
// every step, as the window drains the loop after each block while it lives.
class CancelPress {
public:
    explicit CancelPress(std::function<bool(CWaitDlg&)> when = {});
    ~CancelPress();

    bool pressed = false;
    // What the window showed when Cancel was pressed.
    QString message;
    QString percent;
    bool cancelShown = false;

private:
    QTimer m_poll;
    int m_interval;
};

QString Q(const char* utf8);

} // namespace kadrune::test
