// SPDX-License-Identifier: Apache-2.0
// A serial port: exclusive, raw 8N1 without flow control, any speed, and waits bounded by
// monotonic deadlines. POSIX termios (SerialPortPosix.cpp) or a Win32 handle (SerialPortWindows.cpp).
#pragma once

#include "device/DeviceError.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vyrn::device::serial {

using Clock = std::chrono::steady_clock;

enum class IoStatus {
    Done,
    TimedOut,
    Gone,
    Failed
};

class SerialPort
{
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    RadarDeviceError open(const std::string& path, int bitsPerSecond);
    void close();
#ifdef _WIN32
    bool isOpen() const
    {
        return m_handle != nullptr;
    }
#else
    bool isOpen() const
    {
        return m_fd >= 0;
    }
#endif
    const std::string& path() const
    {
        return m_path;
    }

    // Writes every byte, or fails when the deadline passes first.
    IoStatus write(const std::uint8_t* data, std::size_t size, Clock::time_point deadline);
    // Reads what is there, waiting for bytes until the deadline; TimedOut once the
    // deadline has passed, even while bytes keep arriving (at least one byte when Done).
    IoStatus readSome(std::uint8_t* buffer, std::size_t capacity, std::size_t* got,
                      Clock::time_point deadline);
    // Reads what is there without waiting: Done with *got 0 when nothing has arrived.
    IoStatus readAvailable(std::uint8_t* buffer, std::size_t capacity, std::size_t* got);
    // Waits until bytes can be read, the port reports an error or the deadline passes.
    IoStatus waitReadable(Clock::time_point deadline);
    int fd() const { return m_fd; }
    // True when the port reports a hang-up or an error now; does not wait or read.
    bool reportsError() const;

private:
    IoStatus waitFor(short events, Clock::time_point deadline);

    int m_fd = -1;
    std::string m_path;
#ifdef _WIN32
    void* m_handle = nullptr; // HANDLE, synchronous
    int m_pending = -1;       // a byte a wait has read ahead, or -1
#endif
};

// The system call behind the driver's serial settings (TIOCGSERIAL and TIOCSSERIAL, as
// ioctl(2)); a test puts its own in place to play a driver. Returns the call it replaced.
using SerialSettingsCall = int (*)(int fd, unsigned long request, void* settings);
SerialSettingsCall replaceSerialSettingsCall(SerialSettingsCall call);
// The path that opens port number `n` (COMn, /dev/ttyS(n - 1)); empty below 1.
std::string portPathForNumber(int n);
// The path that opens a port given by name: a bare name is a system port (in /dev, or
// \\.\COMn); anything else is used as it is.
std::string portPathForName(const std::string& name);
// The name a user knows a port by, for messages: COM3 for \\.\COM3 on Windows; a path as
// it is elsewhere.
std::string shownPortName(const std::string& path);

// The user-facing cause of a failed open(2) of `path` with `err`; for a missing
// permission it names the group that owns the device when that group may use it.
RadarDeviceError openError(int err, const std::string& path);

} // namespace vyrn::device::serial
