// SPDX-License-Identifier: MIT
#include "Console.h"

#if defined(_WIN32)
#include "Win32Text.h"
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <atomic>

namespace kadrune::os {

#if defined(_WIN32)

namespace {

std::atomic<void (*)(int)> g_onStop{nullptr};
std::atomic<void (*)(int)> g_onInt{nullptr};

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    if (interrupt) {
        if (auto onInt = g_onInt.load()) {
            onInt(kSigInt);
            return TRUE;
        }
    }
    auto onStop = g_onStop.load();
    if (!onStop)
        return FALSE;
    onStop(interrupt ? kSigInt : kSigHup);
    // Returning ends the process at once after these events: the main
    // thread undoes the job and exits meanwhile.
    if (!interrupt)
        Sleep(INFINITE);
    return TRUE;
}

void Install()
{
    static std::atomic<bool> installed{false};
    if (!installed.exchange(true))
        SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

} // namespace

void CatchStopRequests(void (*onStop)(int))
{
    g_onStop = onStop;
    Install();
}

void CatchInterrupt(void (*onInt)(int))
{
    g_onInt = onInt;
    Install();
}

void RestoreInterrupt()
{
    g_onInt = nullptr;
}

bool IsTerminal(std::FILE* out)
{
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
    DWORD mode = 0;
    return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

void WaitAtFifo(const std::string&) {}

int TerminalColumns(std::FILE* out)
{
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (h == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(h, &info))
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

void PrepareConsole()
{
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

std::vector<std::string> Arguments(int argc, char** argv)
{
    int n = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    std::vector<std::string> args;
    if (!wide) {
        for (int i = 0; i < argc; ++i)
            args.emplace_back(argv[i]);
        return args;
    }
    for (int i = 0; i < n; ++i)
        args.push_back(Utf8(wide[i]));
    LocalFree(wide);
    return args;
}

#else

namespace {

struct sigaction g_prevInt {};

} // namespace

void CatchStopRequests(void (*onStop)(int))
{
    struct sigaction sa {};
    sa.sa_handler = onStop;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a call blocked when the signal comes returns EINTR, so
    // nothing waits on after Ctrl+C.
    sa.sa_flags = 0;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaction(signal, &sa, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

void CatchInterrupt(void (*onInt)(int))
{
    struct sigaction sa {};
    sa.sa_handler = onInt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &g_prevInt);
}

void RestoreInterrupt()
{
    sigaction(SIGINT, &g_prevInt, nullptr);
}

bool IsTerminal(std::FILE* out)
{
    return isatty(fileno(out));
}

void WaitAtFifo(const std::string& fifo)
{
    int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0)
        close(fd);
    fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char c;
        while (read(fd, &c, 1) > 0) {
        }
        close(fd);
    }
}

int TerminalColumns(std::FILE* out)
{
    struct winsize ws;
    if (ioctl(fileno(out), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        return ws.ws_col;
    return 0;
}

void PrepareConsole() {}

std::vector<std::string> Arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

#endif

} // namespace kadrune::os
