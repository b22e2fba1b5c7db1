// SPDX-License-Identifier: MIT
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>
#include <QtGlobal>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "KadruneVersion.h"
#include "platform/Descriptors.h"
#include "app/KadruneApp.h"
#include "dialogs/WaitDlg.h"
#include "platform/BackendVersion.h"

namespace {

// Answered before Qt starts, so they work without a display.
bool AnswerInfoOption(int argc, char** argv, int& status)
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (!std::strcmp(argv[i], "--version") || !std::strcmp(argv[i], "-V")) {
            // The version built with only when it is not the one in use.
            std::printf("kadrune %s\nQt %s", KADRUNE_VERSION, qVersion());
            if (std::strcmp(qVersion(), QT_VERSION_STR) != 0)
                std::printf(" (built with %s)", QT_VERSION_STR);
            std::printf("\n%s\n", kadrune::AudioBackendVersion().c_str());
            status = 0;
            return true;
        }
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::printf("usage: kadrune [FILE|FOLDER...]\n"
                        "Opens the window, then lists the named WAV files and the WAV files\n"
                        "directly inside the named folders.\n"
                        "\n"
                        "  --lang ja|en   the language of the window (also KADRUNE_LANG;\n"
                        "                 otherwise View > Language, then the locale)\n"
                        "  -h, --help     show this help\n"
                        "  -V, --version  print the versions of Kadrune, Qt and SDL\n"
                        "\n"
                        "kadrune-cli does the same jobs from a shell; see kadrune-cli --help.\n");
            status = 0;
            return true;
        }
    }
    return false;
}

int g_sessionPipe[2] = {-1, -1};

void OnSessionEnd(int signal)
{
    const char c = char(signal);
    (void)!write(g_sessionPipe[1], &c, 1);
}

// SIGTERM and SIGHUP (a logout) end the session: a running job stops at its
// next block and removes its temporary file, then the program quits.
void QuitOnSessionEnd(kadrune::CKadruneApp* parent)
{
    if (pipe2(g_sessionPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_sessionPipe[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [parent] {
        char c;
        while (read(g_sessionPipe[0], &c, 1) > 0) {
        }
        if (kadrune::CWaitDlg::IsJobRunning()) {
            kadrune::CWaitDlg::StopJobs();
            kadrune::CWaitDlg::WhenJobsEnd([parent] { parent->EndSession(); });
        } else {
            parent->EndSession();
        }
    });
    struct sigaction sa {};
    sa.sa_handler = OnSessionEnd;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    int status = 0;
    if (AnswerInfoOption(argc, argv, status))
        return status;
    // A save of many rows holds groups of files open.
    kadrune::RaiseOpenFileLimit();
    kadrune::CKadruneApp app(argc, argv);
    QuitOnSessionEnd(&app);
    if (!app.InitInstance(app.arguments().mid(1)))
        return 1;
    const int result = app.exec();
    app.ExitInstance();
    return result;
}
