// `vyrnctl ports` through the common library's port list (the Qt build only).
#include "tools/vyrnctl/Commands.h"

#include "support/SerialPortNames.h"

#include <cstdio>
#include <cwchar>
#include <string>

int runPorts()
{
    CPtrListCtrl list;
    EnumSerialPortNameW(list);
    for (int i = 0; i < list.GetCount(); ++i) {
        const auto* name = static_cast<const wchar_t*>(list.GetAt(i));
        if (!name)
            continue;
        std::string narrow;
        for (const wchar_t* c = name; *c; ++c)
            narrow += *c < 0x80 ? static_cast<char>(*c) : '?';
        std::printf("%s\n", narrow.c_str());
    }
    FreeSerialPortNameA(list);
    return 0;
}
