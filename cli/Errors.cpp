// SPDX-License-Identifier: MIT
#include "Errors.h"

#include "cli/QuoteName.h"
#include "platform/Console.h"
#include "platform/Os.h"
#include "platform/Result.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kadrune::cli {

namespace {
IStatusLine* g_status = nullptr;
// The first failed write's errno on stdout; 0 while none failed.
int g_stdoutErrno = 0;

// Runs a stdio call that says whether it worked: its errno when it did not,
// EIO when it failed without one (a stream already in error); else 0.
template <class Call>
int StdioError(Call call)
{
    errno = 0;
    return call() ? 0 : errno ? errno : EIO;
}

void NoteStdout(int err)
{
    if (!err && std::ferror(stdout))
        err = EIO;
    if (err && !g_stdoutErrno)
        g_stdoutErrno = err;
}
} // namespace

std::mutex& OutputMutex()
{
    static std::mutex m;
    return m;
}

void SetStatusLine(IStatusLine* line)
{
    std::lock_guard<std::mutex> lock(OutputMutex());
    g_status = line;
}

void ReportError(const std::string& subject, const char* message, const std::string& reason)
{
    // Names with control characters never reach the terminal raw.
    std::string line = QuoteName(subject) + ": " + message;
    if (!reason.empty())
        line += ": " + EscapeControls(reason);
    line += '\n';
    std::lock_guard<std::mutex> lock(OutputMutex());
    if (g_status)
        g_status->Hide();
    // A failed write here is seen by FinishOutput through ferror.
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    if (g_status)
        g_status->Show();
}

void WriteResultLocked(const std::string& text)
{
    if (text.empty())
        return;
    if (g_status)
        g_status->Hide();
    NoteStdout(StdioError([&] {
        return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    }));
    if (g_status)
        g_status->Show();
}

void WriteResult(const std::string& text)
{
    std::lock_guard<std::mutex> lock(OutputMutex());
    WriteResultLocked(text);
}

int FinishOutput(int status)
{
    std::lock_guard<std::mutex> lock(OutputMutex());
    NoteStdout(StdioError([] { return std::fflush(stdout) == 0; }));
    // A close reports what a flush could not (a file system that fails late).
    if (const int err = StdioError([] { return std::fclose(stdout) == 0; }); err && !g_stdoutErrno)
        g_stdoutErrno = err;
    // A reader that went away (EPIPE) ends the run as SIGPIPE does; a status
    // a signal already set is kept.
    if (g_stdoutErrno == EPIPE) {
        status = 128 + os::kSigPipe;
    } else if (g_stdoutErrno) {
        std::fprintf(stderr, "kadrune-cli: write error: %s\n", ErrnoText(g_stdoutErrno).c_str());
        if (status < 128)
            status = 2;
    }
    if ((std::fflush(stderr) != 0 || std::ferror(stderr)) && status < 128)
        status = errno == EPIPE ? 128 + os::kSigPipe : 2;
    return status;
}

std::string ErrnoText(int code)
{
    return kadrune::ErrnoText(code);
}

std::string ReasonForInput(const std::string& path)
{
    os::FileStat st;
    if (os::Stat(path, st) != 0)
        return ErrnoText(errno);
    if (os::IsFolder(st))
        return ErrnoText(EISDIR);
    // A FIFO or a device is never opened: that could block or act.
    if (!os::IsRegular(st))
        return "not a regular file";
    int fd = os::Open(path, os::kRead);
    if (fd < 0)
        return ErrnoText(errno);
    unsigned char head[12] = {};
    os::ssize_t got = os::ReadFullAt(fd, head, sizeof head, 0);
    int readErrno = errno;
    os::Close(fd);
    if (got < 0)
        return ErrnoText(readErrno);
    const bool riff = got == 12 && (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RF64", 4) == 0);
    if (!riff || std::memcmp(head + 8, "WAVE", 4) != 0)
        return "not a RIFF WAVE file";
    return {};
}

} // namespace kadrune::cli
