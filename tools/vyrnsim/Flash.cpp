// SPDX-License-Identifier: Apache-2.0
#include "tools/vyrnsim/Flash.h"

#include "device/Protocol.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyrn::sim {

using device::protocol::getU32;
using device::protocol::putU32;

namespace {

// Keeps a simulated flash as two arrays, one state byte per unit and the bytes of the units laid
// end to end, and mirrors both into a file once attach has opened one. Erase and program go
// through begin, which counts the operation, marks the units unreadable and may cut the power;
// they then change the bytes, store them and clear the mark. After a cut, begin refuses further
// operations. Reads come from memory alone, so attach has to load an existing file before the
// contents are used.
constexpr char kFileMagic[8] = {'V', 'Y', 'R', 'N', 'F', 'L', 'S', 'H'};
constexpr std::size_t kFileHead = 20; // magic, capacity, sector size, page size
constexpr std::uint8_t kErased = 0xFF;

// Loops because pwrite may write less than asked: each pass moves the pointer, the size and the
// offset on by what was written. A result of 0 counts as failure, since retrying it could loop
// forever.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size, off_t at)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        at += n;
    }
    return true;
}

} // namespace

Flash::Flash(FlashGeometry geometry)
    : m_geometry(geometry)
{
    // Two boot records, then three runs of sectorsPerSlot units: the markers and the sectors of
    // both slots. With the default geometry that is 2 + 64 * 3 = 194 units and 1024 + 64 + 128 *
    // 4096 = 525376 bytes of data.
    const std::size_t units = 2 + static_cast<std::size_t>(geometry.sectorsPerSlot()) * 3;
    m_state.assign(units, 0);
    m_data.assign(unitOffset(units - 1) + unitSize(units - 1), kErased);
}

Flash::~Flash()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::size_t Flash::unitSize(std::size_t unit) const
{
    if (unit < 2)
        return kRecordSize;
    if (unit < 2 + m_geometry.sectorsPerSlot())
        return 1;
    return m_geometry.sectorSize;
}

// Must agree with unitSize: each offset is the sum of the sizes before it. With the default
// geometry unit 66, the first sector of slot 0, starts at 1024 + 64 = 1088.
std::size_t Flash::unitOffset(std::size_t unit) const
{
    const std::size_t markers = m_geometry.sectorsPerSlot();
    if (unit < 2)
        return unit * kRecordSize;
    if (unit < 2 + markers)
        return 2 * kRecordSize + (unit - 2);
    return 2 * kRecordSize + markers + (unit - 2 - markers) * m_geometry.sectorSize;
}

bool Flash::attach(const std::string& path, bool* created, std::string* error)
{
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0) {
        *error = "cannot open the flash file " + path + ": " + std::strerror(errno);
        return false;
    }
    // The file holds the header, one state byte per unit, then the data: by default 20 + 194 +
    // 525376 = 525590 bytes.
    m_dataAt = kFileHead + m_state.size();
    struct stat st
    {};
    fstat(m_fd, &st);
    const std::size_t expected = m_dataAt + m_data.size();
    *created = st.st_size == 0;
    if (*created) {
        std::vector<std::uint8_t> head(kFileMagic, kFileMagic + sizeof kFileMagic);
        putU32(head, m_geometry.slotCapacity);
        putU32(head, m_geometry.sectorSize);
        putU32(head, m_geometry.pageSize);
        head.insert(head.end(), m_state.begin(), m_state.end());
        head.insert(head.end(), m_data.begin(), m_data.end());
        if (!writeAll(m_fd, head.data(), head.size(), 0)) {
            *error = "cannot write the flash file " + path + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    std::vector<std::uint8_t> file(static_cast<std::size_t>(st.st_size));
    if (static_cast<std::size_t>(st.st_size) != expected
        || ::pread(m_fd, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size())
        || std::memcmp(file.data(), kFileMagic, sizeof kFileMagic) != 0) {
        *error = "the flash file " + path + " is not one of this geometry (slot capacity, sector and page size)";
        return false;
    }
    // The size check does not tell two page sizes apart, as the page size does not enter the
    // file's length, so the stored geometry is compared field by field.
    const FlashGeometry stored{getU32(file.data() + 8), getU32(file.data() + 12), getU32(file.data() + 16)};
    if (!(stored == m_geometry)) {
        *error = "the flash file " + path + " has another geometry (slot capacity, sector and page size)";
        return false;
    }
    std::copy_n(file.begin() + kFileHead, m_state.size(), m_state.begin());
    std::copy(file.begin() + static_cast<std::ptrdiff_t>(m_dataAt), file.end(), m_data.begin());
    return true;
}

void Flash::storeState(std::size_t unit)
{
    if (m_fd >= 0)
        writeAll(m_fd, &m_state[unit], 1, static_cast<off_t>(kFileHead + unit));
}

void Flash::store(std::size_t unit)
{
    if (m_fd >= 0)
        writeAll(m_fd, m_data.data() + unitOffset(unit), unitSize(unit),
                 static_cast<off_t>(m_dataAt + unitOffset(unit)));
}

// The units are marked unreadable before the operation and readable after it, so that a
// process killed in between leaves them as an interrupted operation leaves a flash.
bool Flash::begin(const std::vector<std::size_t>& units)
{
    if (m_powerLost)
        return false;
    ++m_operations;
    for (std::size_t u : units) {
        m_state[u] = 1;
        storeState(u);
    }
    // The cut comes after the marks are stored and before the caller touches the data, so the
    // units keep their old bytes but read as unreadable.
    if (m_cut.atOperation != 0 && m_operations == m_cut.atOperation) {
        m_powerLost = true;
        return false;
    }
    return true;
}

bool Flash::erase(const std::vector<std::size_t>& units)
{
    if (!begin(units))
        return false;
    // Several units erased together count as one erase, in the operation count as well as in the
    // time takeBusy reports.
    ++m_erases;
    for (std::size_t u : units) {
        std::fill_n(m_data.begin() + static_cast<std::ptrdiff_t>(unitOffset(u)), unitSize(u), kErased);
        store(u);
        m_state[u] = 0;
        storeState(u);
    }
    return true;
}

bool Flash::erase(std::size_t unit)
{
    return erase(std::vector<std::size_t>{unit});
}

bool Flash::program(std::size_t unit, std::size_t offset, const std::uint8_t* bytes, std::size_t size)
{
    // Taken before begin, which sets the mark itself. A unit left unreadable by a cut stays so
    // after programming; an erase or a preset makes it readable again.
    const bool wasReadable = m_state[unit] == 0;
    if (!begin({unit}))
        return false;
    ++m_programs;
    // Programming only clears bits of what the erase set.
    std::uint8_t* at = m_data.data() + unitOffset(unit) + offset;
    // Bytes past the end of the unit are dropped. Programming 0x3C over 0xF0 leaves 0x30; over an
    // erased 0xFF it leaves 0x3C.
    for (std::size_t i = 0; i < size && offset + i < unitSize(unit); ++i)
        at[i] &= bytes[i];
    store(unit);
    m_state[unit] = wasReadable ? 0 : 1;
    storeState(unit);
    return true;
}

std::optional<std::vector<std::uint8_t>> Flash::read(std::size_t unit) const
{
    if (m_state[unit] != 0)
        return std::nullopt;
    const auto at = m_data.begin() + static_cast<std::ptrdiff_t>(unitOffset(unit));
    return std::vector<std::uint8_t>(at, at + static_cast<std::ptrdiff_t>(unitSize(unit)));
}

void Flash::preset(std::size_t unit, const std::vector<std::uint8_t>& bytes)
{
    // Short contents are padded with erased bytes and long ones cut at the unit's size. Without
    // begin, nothing is counted and no cut can fall here.
    std::fill_n(m_data.begin() + static_cast<std::ptrdiff_t>(unitOffset(unit)), unitSize(unit), kErased);
    std::copy_n(bytes.begin(), std::min(bytes.size(), unitSize(unit)),
                m_data.begin() + static_cast<std::ptrdiff_t>(unitOffset(unit)));
    m_state[unit] = 0;
    store(unit);
    storeState(unit);
}

std::chrono::microseconds Flash::takeBusy(const FlashTiming& timing)
{
    // Two erases and 16 programs at the default timing cost 2 * 25000 + 16 * 500 = 58000
    // microseconds.
    const auto busy = std::chrono::microseconds(static_cast<std::int64_t>(m_erases) * timing.eraseUs
                                                + static_cast<std::int64_t>(m_programs) * timing.programUs);
    m_erases = m_programs = 0;
    return busy;
}

} // namespace vyrn::sim
