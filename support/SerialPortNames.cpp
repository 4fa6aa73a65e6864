// SPDX-License-Identifier: Apache-2.0
#include "support/SerialPortNames.h"

#include <QString>
#include <cstring>

// Copies the system's port names into a pointer list, and turns such a list into UTF-8 strings.
// systemPortNames fills a list of its own, converts the entries and only then frees them.
int EnumSerialPortNameW(CPtrListCtrl& list)
{
    const std::vector<std::wstring> names = ListSystemPorts();
    for (const std::wstring& name : names) {
        // One element more for the terminating null, by which fromWCharArray finds the end:
        // ttyUSB0 takes 8.
        auto* copy = new wchar_t[name.size() + 1];
        std::wmemcpy(copy, name.c_str(), name.size() + 1);
        list.Add(copy, -1);
    }
    return static_cast<int>(names.size());
}

void FreeSerialPortNameA(CPtrListCtrl& list)
{
    for (int i = 0; i < list.GetCount(); ++i)
        delete[] static_cast<wchar_t*>(list.GetAt(i));
    list.RemoveAll();
}

namespace vyrn::support {

std::vector<std::string> systemPortNames()
{
    std::vector<std::string> names;
    CPtrListCtrl list;
    EnumSerialPortNameW(list);
    for (int i = 0; i < list.GetCount(); ++i) {
        if (const auto* name = static_cast<const wchar_t*>(list.GetAt(i)))
            names.push_back(QString::fromWCharArray(name).toStdString());
    }
    FreeSerialPortNameA(list);
    return names;
}

} // namespace vyrn::support
