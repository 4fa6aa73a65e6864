// SPDX-License-Identifier: Apache-2.0
// The module's flash as the simulator models it: units (sectors, pages, the boot records)
// that are erased and programmed one operation at a time, each operation counted so that
// power can be lost inside any one of them. An interrupted operation leaves its unit
// unreadable. The contents live in memory, and in a file when one is given: a process killed
// at any moment leaves the file as a power cut leaves a flash.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vyrn::sim {

struct FlashGeometry
{
    std::uint32_t slotCapacity = 256 * 1024;
    std::uint32_t sectorSize = 4096;
    std::uint32_t pageSize = 256;
    std::uint32_t sectorsPerSlot() const { return (slotCapacity + sectorSize - 1) / sectorSize; }
    bool operator==(const FlashGeometry&) const = default;
};

// What each operation costs the module, in microseconds.
struct FlashTiming
{
    std::int64_t eraseUs = 25000; // one sector
    std::int64_t programUs = 500; // one page
};

// Where power is lost: inside the N-th flash operation (from 1); 0 never.
struct FlashCut
{
    std::uint64_t atOperation = 0;
};

class Flash
{
public:
    // The units: two boot records, one marker per slot sector, then each slot's sectors.
    static constexpr std::size_t kRecordSize = 512;

    explicit Flash(FlashGeometry geometry = {});
    // Opens or creates `path`; false with `error` when it cannot be used (another geometry).
    bool attach(const std::string& path, bool* created, std::string* error);
    ~Flash();
    Flash(const Flash&) = delete;
    Flash& operator=(const Flash&) = delete;

    const FlashGeometry& geometry() const { return m_geometry; }
    void setCut(FlashCut cut) { m_cut = cut; }
    // True once power was lost inside an operation: nothing more is done.
    bool powerLost() const { return m_powerLost; }
    std::uint64_t operations() const { return m_operations; }
    // The time the operations since the last call cost, and forget it.
    std::chrono::microseconds takeBusy(const FlashTiming& timing);

    std::size_t recordUnit(int copy) const { return static_cast<std::size_t>(copy); }
    std::size_t markerUnit(std::uint32_t sector) const { return 2 + sector; }
    std::size_t sectorUnit(int slot, std::uint32_t sector) const
    {
        return 2 + m_geometry.sectorsPerSlot() * (1 + static_cast<std::size_t>(slot)) + sector;
    }

    // Each is one operation; false when power was lost in it (or before).
    bool erase(std::size_t unit);
    bool erase(const std::vector<std::size_t>& units); // one operation over several units
    bool program(std::size_t unit, std::size_t offset, const std::uint8_t* bytes, std::size_t size);
    // Nothing when the unit is unreadable.
    std::optional<std::vector<std::uint8_t>> read(std::size_t unit) const;
    bool readable(std::size_t unit) const { return m_state[unit] == 0; }

    // Contents set without an operation: the factory's image of a new flash.
    void preset(std::size_t unit, const std::vector<std::uint8_t>& bytes);

private:
    std::size_t unitSize(std::size_t unit) const;
    std::size_t unitOffset(std::size_t unit) const;
    bool begin(const std::vector<std::size_t>& units); // counts; false when power is lost in it
    void store(std::size_t unit);
    void storeState(std::size_t unit);

    FlashGeometry m_geometry;
    std::vector<std::uint8_t> m_state; // per unit: 0 readable, 1 unreadable
    std::vector<std::uint8_t> m_data;
    int m_fd = -1;
    std::size_t m_dataAt = 0; // where the data starts in the file
    FlashCut m_cut;
    bool m_powerLost = false;
    std::uint64_t m_operations = 0;
    std::uint64_t m_erases = 0;
    std::uint64_t m_programs = 0;
};

} // namespace vyrn::sim
