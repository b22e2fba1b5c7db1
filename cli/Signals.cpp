// SPDX-License-Identifier: MIT
#include "Signals.h"

#include <atomic>

#include "platform/Console.h"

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
    // A file over the size limit fails alone (EFBIG); the batch goes on.
    os::CatchStopRequests(&OnSignal);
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
    case os::kSigInt:
        return "SIGINT";
    case os::kSigTerm:
        return "SIGTERM";
    case os::kSigHup:
        return "SIGHUP";
    case os::kSigPipe:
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
