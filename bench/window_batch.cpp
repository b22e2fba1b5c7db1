// SPDX-License-Identifier: MIT
// The window's Save of many files, as a user runs it: the clip list with the
// program's own progress window, every file added, each set to level 500
// (what `kadrune-cli save --level 500` does), all rows selected, Save. Prints
// the seconds the Save took on stdout; bench/window_batch.sh compares them
// with the CLI's on the same files. Offscreen unless QT_QPA_PLATFORM says
// otherwise.
//
// usage: window_batch FILE...
#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QItemSelectionModel>
#include <QStringList>

#include "dialogs/UserPrompts.h"
#include "view/ClipCommands.h"
#include "view/ClipListModel.h"
#include "view/KadruneView.h"

namespace {

// The real windows, but a failure is printed instead of waiting in a box.
class BenchPrompts : public kadrune::CQtPrompts {
public:
    using CQtPrompts::CQtPrompts;
    void ShowMessage(const QString& text) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        ++failures;
    }
    int failures = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_batch FILE...\n");
        return 2;
    }
    kadrune::CKadruneView view;
    BenchPrompts prompts(&view);
    view.SetPrompts(&prompts);
    view.resize(1000, 700);
    view.show();
    QApplication::processEvents();

    QStringList files;
    for (int i = 1; i < argc; ++i)
        files << QString::fromLocal8Bit(argv[i]);
    view.Commands().AddWaves(files);
    kadrune::CClipListModel& model = view.Model();
    if (model.Count() != files.size() || prompts.failures) {
        std::fprintf(stderr, "only %d of %lld files listed\n", model.Count(), qlonglong(files.size()));
        return 1;
    }
    for (int r = 0; r < model.Count(); ++r)
        model.ClipOfRow(r)->SetLevel(500);
    view.selectAll();
    QApplication::processEvents(); // the list as the user sees it before pressing Save

    const auto t0 = std::chrono::steady_clock::now();
    view.Commands().OnFileSave();
    QApplication::processEvents(); // the emptied list paints
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    if (model.Count() != 0 || prompts.failures) {
        std::fprintf(stderr, "%d rows not saved\n", model.Count());
        return 1;
    }
    std::printf("%.3f\n", seconds);
    return 0;
}
