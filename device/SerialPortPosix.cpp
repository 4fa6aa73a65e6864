// SPDX-License-Identifier: Apache-2.0
#include "device/SerialPort.h"

#include "device/SerialPortCommon.h"
#include "device/SerialSpeed.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>


namespace vyrn::device::serial {

namespace {

bool makeRaw(int fd)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With O_NONBLOCK, VMIN 1 makes an empty read EAGAIN, so a read of 0 means hung up;
    // the waits are poll()'s, against deadlines.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

int systemSerialSettings(int fd, unsigned long request, void* settings)
{
    return ::ioctl(fd, request, settings);
}

std::atomic<SerialSettingsCall> g_serialSettings{systemSerialSettings};

// A USB adapter holds received bytes until its latency timer runs out (16 ms on common
// chips) unless its driver is asked for low latency; each answer would wait that long.
// A driver without the setting (a pseudo-terminal, a plain UART) refuses; nothing is lost.
void askLowLatency(int fd)
{
    const SerialSettingsCall call = g_serialSettings.load();
    serial_struct settings{};
    if (call(fd, TIOCGSERIAL, &settings) != 0 || (settings.flags & ASYNC_LOW_LATENCY))
        return;
    settings.flags |= ASYNC_LOW_LATENCY;
    call(fd, TIOCSSERIAL, &settings);
}

bool isGoneErrno(int err)
{
    return err == EIO || err == ENXIO || err == ENODEV || err == EBADF;
}

} // namespace

SerialSettingsCall replaceSerialSettingsCall(SerialSettingsCall call)
{
    return g_serialSettings.exchange(call);
}

SerialPort::~SerialPort()
{
    close();
}

RadarDeviceError SerialPort::open(const std::string& path, int bitsPerSecond)
{
    close();
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return openError(errno, path);
    const auto fail = [fd](RadarDeviceError e) {
        ::close(fd);
        return e;
    };
    if (!isatty(fd))
        return fail(openError(ENOTTY, path));
    // TIOCEXCL keeps other users out; root ignores it, so the advisory lock that
    // serial programs share catches a second open of ours as well.
    ioctl(fd, TIOCEXCL);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(openError(errno == EWOULDBLOCK ? EBUSY : errno, path));
    if (!makeRaw(fd))
        return fail(makeError(RadarDeviceErrorCode::IoError, errno,
                              "cannot set up " + path + ": " + std::strerror(errno)));
    if (const int err = setLineSpeed(fd, bitsPerSecond); err != 0)
        return fail(makeError(RadarDeviceErrorCode::SpeedRejected, err,
                              path + " does not take the speed " + std::to_string(bitsPerSecond)
                                  + " bit/s"));
    askLowLatency(fd);
    tcflush(fd, TCIOFLUSH);
    m_fd = fd;
    m_path = path;
    return {};
}

void SerialPort::close()
{
    if (m_fd < 0)
        return;
    // close(2) waits for unsent output to drain; nothing unsent is wanted by then.
    tcflush(m_fd, TCIOFLUSH);
    // The exclusive flag outlives us on a terminal that someone else still holds open.
    ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
}

IoStatus SerialPort::waitFor(short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::max(deadline - Clock::now(), Clock::duration::zero());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        pollfd p{m_fd, events, 0};
        const int rc = ppoll(&p, 1, &timeout, nullptr);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0)
            return IoStatus::Failed;
        if (rc == 0)
            return IoStatus::TimedOut;
        if (p.revents & events)
            return IoStatus::Done;
        return IoStatus::Gone; // POLLHUP, POLLERR or POLLNVAL without the event
    }
}

IoStatus SerialPort::write(const std::uint8_t* data, std::size_t size, Clock::time_point deadline)
{
    if (m_fd < 0)
        return IoStatus::Gone;
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return isGoneErrno(errno) ? IoStatus::Gone : IoStatus::Failed;
        if (const IoStatus s = waitFor(POLLOUT, deadline); s != IoStatus::Done)
            return s;
    }
    return IoStatus::Done;
}

IoStatus SerialPort::readSome(std::uint8_t* buffer, std::size_t capacity, std::size_t* got,
                              Clock::time_point deadline)
{
    *got = 0;
    if (m_fd < 0)
        return IoStatus::Gone;
    for (;;) {
        // A line that never stops sending would otherwise keep the caller reading for ever.
        if (Clock::now() >= deadline)
            return IoStatus::TimedOut;
        // Waiting first: the caller has just sent a request, so a read would mostly find nothing.
        if (const IoStatus s = waitFor(POLLIN, deadline); s != IoStatus::Done)
            return s;
        const ssize_t n = ::read(m_fd, buffer, capacity);
        if (n > 0) {
            *got = static_cast<std::size_t>(n);
            return IoStatus::Done;
        }
        if (n == 0)
            return IoStatus::Gone; // end of file on a terminal: hung up
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return isGoneErrno(errno) ? IoStatus::Gone : IoStatus::Failed;
    }
}

IoStatus SerialPort::readAvailable(std::uint8_t* buffer, std::size_t capacity, std::size_t* got)
{
    *got = 0;
    if (m_fd < 0)
        return IoStatus::Gone;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, capacity);
        if (n > 0) {
            *got = static_cast<std::size_t>(n);
            return IoStatus::Done;
        }
        if (n == 0)
            return IoStatus::Gone;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN)
            return IoStatus::Done;
        return isGoneErrno(errno) ? IoStatus::Gone : IoStatus::Failed;
    }
}

IoStatus SerialPort::waitReadable(Clock::time_point deadline)
{
    return m_fd < 0 ? IoStatus::Gone : waitFor(POLLIN, deadline);
}

bool SerialPort::reportsError() const
{
    if (m_fd < 0)
        return false;
    pollfd p{m_fd, 0, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

} // namespace vyrn::device::serial
