// SPDX-License-Identifier: Apache-2.0
// The serial port on Windows: one synchronous handle opened without sharing (exclusive),
// 8N1 without flow control, and every wait a ReadFile or WriteFile bounded by
// COMMTIMEOUTS worked out from the caller's deadline. Overlapped reads and WaitCommEvent
// are not used: drivers (and Wine) differ most there. A read returns once bytes stop
// coming for kByteGapMs, or at its share of the deadline; an unplugged adapter shows as
// ClearCommError failing.
#include "device/SerialPort.h"

#include "device/SerialPortCommon.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <windows.h>


namespace vyrn::device::serial {

namespace {

// Bytes of one frame arrive back to back; a pause this long ends the read.
constexpr DWORD kByteGapMs = 5;
// A wait is cut in slices, so an unplug is seen while waiting.
constexpr long long kSliceMs = 200;

HANDLE handleOf(void* handle)
{
    return static_cast<HANDLE>(handle);
}

std::wstring widen(const std::string& text)
{
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

RadarDeviceError win32OpenError(DWORD error, const std::string& path)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DEV_NOT_EXIST:
        return makeError(RadarDeviceErrorCode::NoSuchDevice, ENOENT, "no such serial port: " + path);
    // A serial port that another program holds refuses with "access denied".
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return makeError(RadarDeviceErrorCode::InUse, EBUSY, path + " is in use by another program");
    default:
        return makeError(RadarDeviceErrorCode::IoError, EIO,
                         "cannot open " + path + ": Windows error " + std::to_string(error));
    }
}

bool isGone(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_BAD_COMMAND || error == ERROR_DEVICE_REMOVED
           || error == ERROR_INVALID_HANDLE || error == ERROR_GEN_FAILURE || error == ERROR_OPERATION_ABORTED
           || error == ERROR_DEVICE_NOT_CONNECTED;
}

DWORD sliceOf(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<DWORD>(std::clamp<long long>(left, 1, kSliceMs));
}

bool setReadTimeouts(HANDLE port, DWORD interval, DWORD total)
{
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = interval;
    t.ReadTotalTimeoutMultiplier = 0;
    t.ReadTotalTimeoutConstant = total;
    t.WriteTotalTimeoutMultiplier = 0;
    t.WriteTotalTimeoutConstant = kSliceMs;
    return SetCommTimeouts(port, &t) != 0;
}

} // namespace

SerialPort::~SerialPort()
{
    close();
}

RadarDeviceError SerialPort::open(const std::string& device, int bitsPerSecond)
{
    close();
    const std::string path = shownPortName(device);
    // COM10 and above open only under the device namespace; COM1 to COM9 either way.
    const std::string opened = device.find_first_of("\\/") == std::string::npos ? "\\\\.\\" + device : device;
    const HANDLE port = CreateFileW(widen(opened).c_str(), GENERIC_READ | GENERIC_WRITE, 0 /* exclusive */,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (port == INVALID_HANDLE_VALUE)
        return win32OpenError(GetLastError(), path);
    const auto fail = [port](RadarDeviceError e) {
        CloseHandle(port);
        return e;
    };
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (GetFileType(port) != FILE_TYPE_CHAR || !GetCommState(port, &dcb))
        return fail(openError(ENOTTY, path));
    if (bitsPerSecond <= 0)
        return fail(makeError(RadarDeviceErrorCode::SpeedRejected, EINVAL,
                              path + " does not take the speed " + std::to_string(bitsPerSecond) + " bit/s"));
    dcb.BaudRate = static_cast<DWORD>(bitsPerSecond);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = FALSE;
    // The driver refuses a speed it cannot make. Its read-back is not checked: some
    // (and Wine) report another value for a speed they do run at.
    if (!SetCommState(port, &dcb))
        return fail(makeError(RadarDeviceErrorCode::SpeedRejected, EINVAL,
                              path + " does not take the speed " + std::to_string(bitsPerSecond) + " bit/s"));
    SetupComm(port, 4096, 4096);
    if (!setReadTimeouts(port, kByteGapMs, 1))
        return fail(makeError(RadarDeviceErrorCode::IoError, EIO,
                              "cannot set up " + path + ": Windows error " + std::to_string(GetLastError())));
    PurgeComm(port, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
    m_handle = port;
    m_pending = -1;
    m_path = path;
    return {};
}

void SerialPort::close()
{
    if (!m_handle)
        return;
    PurgeComm(handleOf(m_handle), PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
    CloseHandle(handleOf(m_handle));
    m_handle = nullptr;
    m_pending = -1;
}

IoStatus SerialPort::waitFor(short, Clock::time_point deadline)
{
    return waitReadable(deadline);
}

IoStatus SerialPort::write(const std::uint8_t* data, std::size_t size, Clock::time_point deadline)
{
    if (!m_handle)
        return IoStatus::Gone;
    const HANDLE port = handleOf(m_handle);
    while (size > 0) {
        if (Clock::now() >= deadline)
            return IoStatus::TimedOut;
        COMMTIMEOUTS t{};
        GetCommTimeouts(port, &t);
        t.WriteTotalTimeoutMultiplier = 0;
        t.WriteTotalTimeoutConstant = sliceOf(deadline);
        SetCommTimeouts(port, &t);
        DWORD n = 0;
        if (!WriteFile(port, data, static_cast<DWORD>(std::min<std::size_t>(size, 65536)), &n, nullptr)) {
            const DWORD error = GetLastError();
            return isGone(error) ? IoStatus::Gone : IoStatus::Failed;
        }
        data += n;
        size -= n;
        if (n == 0 && reportsError())
            return IoStatus::Gone;
    }
    return IoStatus::Done;
}

IoStatus SerialPort::readSome(std::uint8_t* buffer, std::size_t capacity, std::size_t* got,
                              Clock::time_point deadline)
{
    *got = 0;
    if (!m_handle)
        return IoStatus::Gone;
    if (capacity == 0)
        return IoStatus::Done;
    // The byte a wait took is delivered with what else is there, even if the line then fails.
    if (m_pending >= 0)
        return readAvailable(buffer, capacity, got);
    const HANDLE port = handleOf(m_handle);
    for (;;) {
        // A line that never stops sending would otherwise keep the caller reading for ever.
        if (Clock::now() >= deadline)
            return IoStatus::TimedOut;
        if (!setReadTimeouts(port, kByteGapMs, sliceOf(deadline)))
            return reportsError() ? IoStatus::Gone : IoStatus::Failed;
        DWORD n = 0;
        if (!ReadFile(port, buffer, static_cast<DWORD>(std::min<std::size_t>(capacity, 65536)), &n, nullptr)) {
            const DWORD error = GetLastError();
            return isGone(error) ? IoStatus::Gone : IoStatus::Failed;
        }
        if (n > 0) {
            *got = n;
            return IoStatus::Done;
        }
        if (reportsError())
            return IoStatus::Gone;
    }
}

IoStatus SerialPort::readAvailable(std::uint8_t* buffer, std::size_t capacity, std::size_t* got)
{
    *got = 0;
    if (!m_handle)
        return IoStatus::Gone;
    if (capacity == 0)
        return IoStatus::Done;
    if (m_pending >= 0) {
        buffer[0] = static_cast<std::uint8_t>(m_pending);
        m_pending = -1;
        *got = 1;
        ++buffer;
        --capacity;
        if (capacity == 0)
            return IoStatus::Done;
    }
    const HANDLE port = handleOf(m_handle);
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(port, &errors, &status))
        return *got > 0 ? IoStatus::Done : IoStatus::Gone;
    if (status.cbInQue == 0)
        return IoStatus::Done;
    // MAXDWORD, 0, 0: take what the driver holds and return at once.
    if (!setReadTimeouts(port, MAXDWORD, 0))
        return *got > 0 ? IoStatus::Done : IoStatus::Failed;
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(capacity, status.cbInQue));
    if (!ReadFile(port, buffer, want, &n, nullptr)) {
        if (*got > 0)
            return IoStatus::Done;
        return isGone(GetLastError()) ? IoStatus::Gone : IoStatus::Failed;
    }
    *got += n;
    return IoStatus::Done;
}

IoStatus SerialPort::waitReadable(Clock::time_point deadline)
{
    if (!m_handle)
        return IoStatus::Gone;
    if (m_pending >= 0)
        return IoStatus::Done;
    const HANDLE port = handleOf(m_handle);
    for (;;) {
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(port, &errors, &status))
            return IoStatus::Gone;
        if (status.cbInQue > 0)
            return IoStatus::Done;
        if (Clock::now() >= deadline)
            return IoStatus::TimedOut;
        // One byte read ahead is the wait: the read returns as soon as it arrives.
        if (!setReadTimeouts(port, 0, sliceOf(deadline)))
            return IoStatus::Failed;
        std::uint8_t byte = 0;
        DWORD n = 0;
        if (!ReadFile(port, &byte, 1, &n, nullptr))
            return isGone(GetLastError()) ? IoStatus::Gone : IoStatus::Failed;
        if (n == 1) {
            m_pending = byte;
            return IoStatus::Done;
        }
    }
}

bool SerialPort::reportsError() const
{
    if (!m_handle)
        return false;
    DWORD errors = 0;
    COMSTAT status{};
    return ClearCommError(handleOf(m_handle), &errors, &status) == 0;
}

} // namespace vyrn::device::serial
