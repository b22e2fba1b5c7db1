// SPDX-License-Identifier: MIT
#include "Signals.h"

#include <atomic>
#include <csignal>

namespace kadrune::cli {

namespace {

std::atomic<int> g_caught{0};

void OnSignal(int signal)
{
    int none = 0;
    g_caught.compare_exchange_strong(none, signal);
}

} // namespace

void CatchStopSignals()
{
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a call blocked when the signal comes returns EINTR, so
    // nothing waits on after Ctrl+C.
    sa.sa_flags = 0;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaction(signal, &sa, nullptr);
    // A file over the size limit fails alone (EFBIG); the batch goes on.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

int CaughtSignal()
{
    return g_caught.load();
}

int ExitStatusFor(int signal)
{
    return 128 + signal;
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGPIPE:
        return "SIGPIPE";
    default:
        return "a signal";
    }
}

Result AsInterrupted(Result r)
{
    const int signal = CaughtSignal();
    if (signal == 0 || r.status != Status::Cancelled)
        return r;
    return Result::Fail(Status::Interrupted, std::string("interrupted by ") + SignalName(signal) +
                                                 "; the temporary file was removed and the "
                                                 "original left as it was");
}

} // namespace kadrune::cli
