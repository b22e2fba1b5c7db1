// SPDX-License-Identifier: MIT
// Files named on the command line against Open of the same files, in one
// run: the program's window started with the files named (timed from the
// start until they are all listed and painted), and the window started empty
// with the same files added as Open adds the files chosen in its dialog
// (timed from the add until the list is painted), and the window started
// empty (its own cost). Rounds alternate; prints the medians,
// "listing_over_open R" (start-up less the empty window's, over Open; target
// <= 1.2) and "startup_over_open R" (the whole start-up over Open). Offscreen unless
// QT_QPA_PLATFORM says otherwise.
//
// usage: startup_list ROUNDS FILE...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include "app/KadruneApp.h"
#include "view/ClipCommands.h"
#include "view/KadruneView.h"

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_list ROUNDS FILE...\n");
        return 2;
    }
    QTemporaryDir settingsDir;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    const int rounds = std::max(1, std::atoi(argv[1]));
    QStringList files;
    for (int i = 2; i < argc; ++i)
        files << QString::fromLocal8Bit(argv[i]);
    int appArgc = 1;
    kadrune::CKadruneApp app(appArgc, argv);
    app.setQuitOnLastWindowClosed(false);

    std::vector<double> startup, open, empty;
    for (int round = 0; round < rounds; ++round) {
        {
            const auto t0 = std::chrono::steady_clock::now();
            app.InitInstance(files);
            if (!app.CommandLineListed()) {
                QEventLoop loop;
                QObject::connect(&app, &kadrune::CKadruneApp::commandLineListed, &loop, &QEventLoop::quit);
                loop.exec();
            }
            QCoreApplication::processEvents(); // the filled list paints
            startup.push_back(Since(t0));
            const int listed = app.MainFrame()->GetActiveView()->GetItemCount();
            app.ExitInstance();
            if (listed != files.size()) {
                std::fprintf(stderr, "start-up listed %d of %lld files\n", listed, qlonglong(files.size()));
                return 1;
            }
        }
        {
            // The window alone: what start-up costs before any file.
            const auto t0 = std::chrono::steady_clock::now();
            app.InitInstance({});
            QCoreApplication::processEvents();
            empty.push_back(Since(t0));
            app.ExitInstance();
        }
        {
            app.InitInstance({});
            QCoreApplication::processEvents();
            kadrune::CKadruneView* view = app.MainFrame()->GetActiveView();
            const auto t0 = std::chrono::steady_clock::now();
            view->Commands().AddWaves(files);
            QCoreApplication::processEvents();
            open.push_back(Since(t0));
            const int listed = view->GetItemCount();
            app.ExitInstance();
            if (listed != files.size()) {
                std::fprintf(stderr, "Open listed %d of %lld files\n", listed, qlonglong(files.size()));
                return 1;
            }
        }
    }
    const double s = Median(startup), o = Median(open), e = Median(empty);
    std::printf("files %lld rounds %d\nstartup_median_s %.3f\nempty_window_median_s %.3f\n"
                "open_median_s %.3f\nlisting_over_open %.2f\nstartup_over_open %.2f\n",
                qlonglong(files.size()), rounds, s, e, o, o > 0 ? (s - e) / o : 0.0,
                o > 0 ? s / o : 0.0);
    return 0;
}
