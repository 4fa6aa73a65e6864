// SPDX-License-Identifier: Apache-2.0
// Whether the test runs under Wine, and the serial port the test script linked to a
// simulator (VYRN_TEST_COM_PORT, such as COM5).
#pragma once

#include <cstdlib>
#include <string>
#include <windows.h>

inline bool RunningUnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

inline std::string TestComPort()
{
    const char* port = std::getenv("VYRN_TEST_COM_PORT");
    return port ? port : "";
}
