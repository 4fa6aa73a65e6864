// SPDX-License-Identifier: Apache-2.0
// The port list on Windows: the serial port interfaces the device manager knows
// (GUID_DEVINTERFACE_COMPORT), and the ports in HARDWARE\DEVICEMAP\SERIALCOMM, which also
// holds ports of drivers that register no interface. Each COM name once, by number; the
// device manager's friendly name and maker describe it.
#include "support/ComPortNumber.h"

#include "support/WideText.h"

#include <map>
#include <windows.h>
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>

namespace vyrn::support {

namespace {

// {86E0D1E0-8089-11D0-9CE4-08003E301F73}
const GUID kComPortInterface = {0x86e0d1e0, 0x8089, 0x11d0, {0x9c, 0xe4, 0x08, 0x00, 0x3e, 0x30, 0x1f, 0x73}};

// Both sources add their ports through here, and the number is the key that merges them: "com5"
// and "\\.\COM5" both end up as one "COM5". emplace keeps an entry that is already there, and a
// name that yields 0 adds nothing.
void addPort(std::map<int, std::string>& ports, const std::wstring& name)
{
    const std::string narrow = narrowToUtf8(name);
    if (const int number = portNumberFromName(narrow); number > 0)
        ports.emplace(number, "COM" + std::to_string(number));
}

std::string deviceText(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property)
{
    wchar_t text[512] = {};
    DWORD type = 0;
    // The size is in bytes and one wchar_t short of the buffer, so the zeroed last element ends
    // the text even when the stored string has no terminator.
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, reinterpret_cast<BYTE*>(text),
                                           sizeof text - sizeof text[0], nullptr)
        || type != REG_SZ)
        return {};
    return narrowToUtf8(text);
}

void fromDeviceInterfaces(std::map<int, std::string>& ports, std::map<std::string, std::string>& described)
{
    const HDEVINFO set = SetupDiGetClassDevsW(&kComPortInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE)
        return;
    SP_DEVINFO_DATA device{};
    // SetupAPI checks cbSize to know the structure's layout, so it must be set before the first
    // enumeration call.
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        const HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        // This call reports failure as INVALID_HANDLE_VALUE, not as null; such a device is skipped
        // and the rest are still listed.
        if (key == INVALID_HANDLE_VALUE)
            continue;
        wchar_t name[256] = {};
        // RegQueryValueExW overwrites this with the size it found, so it is set afresh for each
        // device.
        DWORD size = sizeof name - sizeof name[0];
        DWORD type = 0;
        if (RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size) == ERROR_SUCCESS
            && type == REG_SZ) {
            addPort(ports, name);
            const std::string port = narrowToUtf8(name);
            if (const int number = portNumberFromName(port); number > 0) {
                // The description is stored under the rebuilt "COM" name rather than the
                // registry's spelling, so the names comPortNames returns find it in describedPort.
                const std::string text = portDescription(port, deviceText(set, device, SPDRP_FRIENDLYNAME),
                                                         deviceText(set, device, SPDRP_MFG));
                if (!text.empty())
                    described.emplace("COM" + std::to_string(number), text);
            }
        }
        RegCloseKey(key);
    }
    SetupDiDestroyDeviceInfoList(set);
}

void fromSerialCommMap(std::map<int, std::string>& ports)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    for (DWORD i = 0;; ++i) {
        wchar_t valueName[512];
        // This length counts characters while `size` below counts bytes. RegEnumValueW overwrites
        // both, so they are reset on each round; otherwise a short value would leave too little
        // room for the next.
        DWORD nameLength = sizeof valueName / sizeof valueName[0];
        wchar_t data[256] = {};
        DWORD size = sizeof data - sizeof data[0];
        DWORD type = 0;
        const LONG rc = RegEnumValueW(key, i, valueName, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc == ERROR_SUCCESS && type == REG_SZ)
            addPort(ports, data);
    }
    RegCloseKey(key);
}

} // namespace

std::vector<std::string> comPortNames()
{
    // The integer key gives the order of the result: COM3 comes before COM10, which sorting the
    // names as text would reverse.
    std::map<int, std::string> ports;
    std::map<std::string, std::string> described;
    fromDeviceInterfaces(ports, described);
    fromSerialCommMap(ports);
    // Handed over on every call, even when empty, so a port that has gone does not keep its old
    // description.
    noteDescribedPorts(std::move(described));
    std::vector<std::string> names;
    for (const auto& [number, name] : ports)
        names.push_back(name);
    return names;
}

} // namespace vyrn::support
