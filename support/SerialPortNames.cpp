#include "support/SerialPortNames.h"

#include <QSerialPortInfo>
#include <cstring>

int EnumSerialPortNameW(CPtrListCtrl& list)
{
    int added = 0;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        const std::wstring name = port.portName().toStdWString();
        auto* copy = new wchar_t[name.size() + 1];
        std::wmemcpy(copy, name.c_str(), name.size() + 1);
        list.Add(copy, -1);
        ++added;
    }
    return added;
}

void FreeSerialPortNameA(CPtrListCtrl& list)
{
    for (int i = 0; i < list.GetCount(); ++i)
        delete[] static_cast<wchar_t*>(list.GetAt(i));
    list.RemoveAll();
}
