// SPDX-License-Identifier: Apache-2.0
// The module's two firmware slots, its boot state and the firmware update's commands, over
// the modelled flash. A request in, the answer out; the flash counts what each costs, and a
// restart (after FW_ACTIVATE) is said, not waited for.
#pragma once

#include "device/FirmwareImage.h"
#include "device/FrameCodec.h"
#include "tools/vyrnsim/Flash.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vyrn::sim {

// A module whose answers to FW_DATA make no sense, for the host's bounds.
enum class DataFault {
    None,
    PastTheEnd, // names an offset beyond the body
    BackToZero  // takes nothing and asks for the body from its start, again and again
};

struct FirmwareOptions
{
    FlashGeometry geometry;
    FlashTiming timing;
    FlashCut cut;
    std::string flashPath;                                           // empty: the flash lives in memory
    std::vector<device::firmware::PublicKey> trusted;                // empty: the test key alone
    std::uint32_t factoryVersion = 0x00010000;                       // the firmware of a new flash,
    std::uint8_t factorySlot = 0;                                    // the slot it is in
    std::uint32_t factoryCounter = 0;                                // and the module's security counter
    std::uint16_t hardwareId = device::firmware::kDefaultHardwareId; // the module's identity's
    DataFault dataFault = DataFault::None;
    int trialMisreadGate = -1; // a new firmware on trial reads this gate's threshold back wrong
};

// What the boot record says of one slot.
struct SlotHeader
{
    bool valid = false; // holds a body that verified
    std::uint32_t version = 0;
    std::uint32_t counter = 0;
    std::uint32_t length = 0;
    device::firmware::Digest sha256{};
};

// The boot state, kept twice on the flash (the newer readable copy counts).
struct BootRecord
{
    std::uint32_t sequence = 0;
    std::uint8_t confirmedSlot = 0;
    std::uint8_t trial = 0; // 0 none, 1 to start once on trialSlot, 2 started on it
    std::uint8_t trialSlot = 0;
    std::uint32_t securityCounter = 0;
    std::array<SlotHeader, 2> images{};
    bool transfer = false; // a body is arriving in the inactive slot
    SlotHeader incoming;   // what it is (valid unused)
};

class FirmwareSlots
{
public:
    explicit FirmwareSlots(FirmwareOptions options);
    // Opens the flash (its file) and starts as after power-up; false with `error` when the
    // flash file cannot be used.
    bool start(std::string* error);

    // Power lost and back: the boot decides which slot runs (a trial not confirmed reverts).
    void powerUp();
    // The answer to one FW_ request; `inConfig`: the module is in configuration mode.
    device::protocol::Frame answer(const device::protocol::Frame& request, bool inConfig);
    // Set by FW_ACTIVATE's answer: the module restarts after sending it (see restartAfterAnswer).
    bool takeRestart();

    bool powerLost() const { return m_flash.powerLost(); }
    std::chrono::microseconds takeBusy() { return m_flash.takeBusy(m_options.timing); }
    const FirmwareOptions& options() const { return m_options; }
    std::uint64_t flashOperations() const { return m_flash.operations(); }

    std::uint8_t runningSlot() const { return m_running; }
    std::uint8_t slotState() const { return m_slotState; }
    std::uint32_t runningVersion() const { return m_record.images[m_running].version; }
    std::uint32_t securityCounter() const { return m_record.securityCounter; }
    // False when the boot found no slot whose body verified: a brick, which answers nothing.
    bool bootable() const { return m_bootable; }
    // The body the running slot holds, as the boot read it.
    const device::firmware::Digest& runningDigest() const { return m_record.images[m_running].sha256; }

private:
    bool loadRecord();
    bool writeRecord(BootRecord record);
    bool slotVerifies(int slot, const SlotHeader& header) const;
    std::optional<device::firmware::Digest> slotDigest(int slot, std::uint32_t length) const;
    std::uint32_t heldBytes(const SlotHeader& incoming) const;
    void makeFactoryFlash();
    std::vector<std::uint8_t> begin(const std::vector<std::uint8_t>& header);
    std::vector<std::uint8_t> data(const std::vector<std::uint8_t>& payload);
    std::vector<std::uint8_t> verify();
    std::uint16_t activate();
    std::uint16_t confirm();
    std::uint16_t abort();
    bool trusted(const std::vector<std::uint8_t>& header, const device::firmware::ImageHeader& h) const;
    int target() const { return 1 - m_running; }

    FirmwareOptions m_options;
    Flash m_flash;
    BootRecord m_record;
    int m_recordCopy = 0; // the copy m_record was read from
    std::uint8_t m_running = 0;
    std::uint8_t m_slotState = 0;
    bool m_bootable = true;
    bool m_restart = false;

    // Since power-up: the transfer FW_BEGIN accepted.
    bool m_session = false;
    bool m_verified = false;
    std::uint32_t m_next = 0;
    std::vector<std::uint8_t> m_sector; // the bytes of the sector being programmed, to read back against
};

// The project's test key: trusted by a simulator given no other. For tests only.
const device::firmware::PublicKey& testOnlyPublicKey();

} // namespace vyrn::sim
