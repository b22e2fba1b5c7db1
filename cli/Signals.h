// SPDX-License-Identifier: MIT
// Interrupts of the writing commands: SIGINT, SIGTERM, SIGHUP and SIGPIPE
// are caught, the running job stops at its next block and undoes its work,
// and the tool ends with the signal's status and one line. SIGXFSZ is
// ignored, so a write past the size limit fails that file with EFBIG.
#pragma once

#include <string>

#include "platform/Progress.h"
#include "platform/Result.h"

namespace kadrune::cli {

// Installs the handlers, without SA_RESTART.
void CatchStopSignals();
// The signal caught, 0 when none.
int CaughtSignal();
// 128 + the signal (141 for SIGPIPE).
int ExitStatusFor(int signal);
// "SIGINT", ...
const char* SignalName(int signal);

// A job stopped by a caught signal ended Interrupted, with the signal named.
Result AsInterrupted(Result r);

// Forwards to another progress; a step asks the job to stop once a signal
// was caught.
class CStopOnSignal : public IProgress {
public:
    explicit CStopOnSignal(IProgress& inner) : m_inner(inner) {}
    bool Begin(const std::string& text, uint64_t total) override { return m_inner.Begin(text, total); }
    bool Step(uint64_t pos) override { return CaughtSignal() == 0 && m_inner.Step(pos); }
    void End() override { m_inner.End(); }

private:
    IProgress& m_inner;
};

} // namespace kadrune::cli
