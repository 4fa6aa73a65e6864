// SPDX-License-Identifier: Apache-2.0
// `vyrnctl ports` through the common library's port list (the Qt build only).
#include "tools/vyrnctl/Commands.h"

#include "support/SerialPortNames.h"

#include <cstdio>
#include <cwchar>
#include <string>

// Copies serial port names from a pointer list into narrow strings, which runPorts prints one per
// line. The returned optional always holds a vector, so runPorts dereferences it without a test.
std::optional<std::vector<std::string>> systemPorts()
{
    std::vector<std::string> names;
    CPtrListCtrl list;
    EnumSerialPortNameW(list);
    for (int i = 0; i < list.GetCount(); ++i) {
        const auto* name = static_cast<const wchar_t*>(list.GetAt(i));
        if (!name)
            continue;
        std::string narrow;
        // Units from 0x80 up become '?', so COM3 stays COM3.
        for (const wchar_t* c = name; *c; ++c)
            narrow += *c < 0x80 ? static_cast<char>(*c) : '?';
        names.push_back(narrow);
    }
    FreeSerialPortNameA(list);
    return names;
}

int runPorts()
{
    const auto names = systemPorts();
    for (const std::string& name : *names)
        std::printf("%s\n", name.c_str());
    return 0;
}
