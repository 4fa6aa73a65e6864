// SPDX-License-Identifier: Apache-2.0
#include "tools/vyrnctl/Console.h"

#include "support/RunningMark.h"
#include "support/WideText.h"

#include <csignal>
#include <cstdlib>
#include <mutex>
#include <vector>
#include <windows.h>
#include <shellapi.h>

namespace vyrn::ctl {

using support::narrowToUtf8;
using support::widenUtf8;

namespace {

void (*g_stopHandler)(int) = nullptr;

bool stopOnInterrupt()
{
    if (g_stopHandler)
        g_stopHandler(SIGINT);
    return g_stopHandler != nullptr;
}

std::mutex g_handlersMutex;
std::vector<bool (*)()> g_handlers;

bool interrupt()
{
    std::vector<bool (*)()> handlers;
    {
        const std::lock_guard<std::mutex> lock(g_handlersMutex);
        handlers = g_handlers;
    }
    for (auto handler = handlers.rbegin(); handler != handlers.rend(); ++handler) {
        if ((*handler)())
            return true;
    }
    return false;
}

BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE; // closing the console or logging off: the system decides
    return interrupt() ? TRUE : FALSE;
}

// The console is the user's, shared with the shell that started us: what we change in it
// is put back when we end, or the shell's own output stays in our code page.
UINT g_outputCodePage = 0;
DWORD g_outputMode = 0, g_errorMode = 0;
bool g_outputModeSaved = false, g_errorModeSaved = false;

void enableVirtualTerminal(DWORD stream, DWORD* saved, bool* wasSaved)
{
    const HANDLE console = GetStdHandle(stream);
    DWORD mode = 0;
    if (console && console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode)) {
        *saved = mode;
        *wasSaved = true;
        SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

void restoreConsole()
{
    if (g_outputCodePage != 0)
        SetConsoleOutputCP(g_outputCodePage);
    if (g_outputModeSaved)
        SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), g_outputMode);
    if (g_errorModeSaved)
        SetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), g_errorMode);
}

} // namespace

void prepareProcess()
{
    // A closed pipe is an error on the write (EPIPE), no signal, on Windows already.
    g_outputCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    enableVirtualTerminal(STD_OUTPUT_HANDLE, &g_outputMode, &g_outputModeSaved);
    enableVirtualTerminal(STD_ERROR_HANDLE, &g_errorMode, &g_errorModeSaved);
    std::atexit(restoreConsole);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    // An installer's request to close is one Ctrl-C. Never destroyed: it may end the program.
    new support::CloseRequestWatch([] {
        if (!interrupt()) {
            restoreConsole();
            ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
        }
    });
}

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(narrowToUtf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

void catchStopSignals(void (*handler)(int))
{
    if (!g_stopHandler)
        addInterruptHandler(stopOnInterrupt);
    g_stopHandler = handler;
}

void addInterruptHandler(bool (*handler)())
{
    const std::lock_guard<std::mutex> lock(g_handlersMutex);
    g_handlers.push_back(handler);
}

void catchStationSignals(void (*)(int))
{
}

bool isTerminalFile(const std::string& path)
{
    const HANDLE file = CreateFileW(widenUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false; // the recorder's own open says why
    const bool terminal = GetFileType(file) == FILE_TYPE_CHAR;
    CloseHandle(file);
    return terminal;
}

} // namespace vyrn::ctl
