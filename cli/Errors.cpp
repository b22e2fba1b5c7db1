// SPDX-License-Identifier: MIT
#include "Errors.h"

#include "cli/QuoteName.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kadrune::cli {

namespace {
IStatusLine* g_status = nullptr;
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
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    if (g_status)
        g_status->Show();
}

std::string ErrnoText(int code)
{
    char buffer[256];
    // The GNU variant may return a static text instead of filling buffer.
    return strerror_r(code, buffer, sizeof buffer);
}

std::string ReasonForInput(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? "No such file" : ErrnoText(errno);
    if (S_ISDIR(st.st_mode))
        return "Is a directory";
    // A FIFO or a device is never opened: that could block or act.
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return ErrnoText(errno);
    unsigned char head[12] = {};
    ssize_t got = read(fd, head, sizeof head);
    int readErrno = errno;
    close(fd);
    if (got < 0)
        return ErrnoText(readErrno);
    const bool riff = got == 12 && (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RF64", 4) == 0);
    if (!riff || std::memcmp(head + 8, "WAVE", 4) != 0)
        return "not a RIFF WAVE file";
    return {};
}

} // namespace kadrune::cli
