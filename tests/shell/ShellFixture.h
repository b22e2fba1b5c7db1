// The program's window around a list view whose message boxes are recorded,
// and WAV files to put in it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "support/WavBuilder.h"
#include "app/KadruneApp.h"
#include "app/MainFrm.h"
#include "view/KadruneView.h"

namespace kadrune::test {

class ShellView : public CKadruneView {
public:
    using CKadruneView::CKadruneView;

    std::vector<QString> messages;
    int openAsks = 0;
    int printAsks = 0;

protected:
    void ShowMessage(const QString& text) override { messages.push_back(text); }
    QStringList GetOpenFileNames() override
    {
        ++openAsks;
        return {};
    }
    bool ExecPrintDialog(QPrinter&) override
    {
        ++printAsks;
        return false;
    }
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

QString Q(const char* utf8);

} // namespace kadrune::test
