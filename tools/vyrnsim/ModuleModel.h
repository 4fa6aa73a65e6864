// SPDX-License-Identifier: Apache-2.0
// The module's side of the protocol: configuration mode, value ranges, status codes, the values
// it holds, and its frames: what it senses in the scene and the report it sends. Pure: a
// request in, the answer out; a frame advanced, its report out. No clock of its own.
#pragma once

#include "config/Detection.h"
#include "config/RadarConfig.h"
#include "device/FrameCodec.h"
#include "device/Protocol.h"
#include "device/RadarDevice.h"
#include "tools/vyrnsim/Scene.h"

#include <array>
#include <cstdint>
#include <optional>

namespace vyrn::sim {

// The values a module holds when it powers up: those of the default configuration.
config::DeviceSettings powerUpValues();

struct AcceptedWrite
{
    std::uint16_t id = 0;
    std::uint32_t value = 0;
};

inline constexpr std::uint32_t kSimulatedSerialNumber = 0x56310001;
inline constexpr std::uint32_t kSimulatedFirmwareVersion = 0x00010000;

inline constexpr std::uint16_t kSimulatedHardwareId = 0x4D31;
inline constexpr std::uint16_t kSimulatedMaxRequestPayload = 1024;
inline constexpr std::uint8_t kSimulatedWindow = 8;
inline constexpr std::uint32_t kSimulatedSlotCapacity = 256 * 1024;
inline constexpr std::uint16_t kSimulatedSectorSize = 4096;

// What a simulated module says of itself unless told otherwise. Protocol version 1 sends no
// serial number, whatever it holds, and knows no SET_REPORT_MODE; version 2 takes each write
// at once and knows no batches; version 3 stages the writes until EXIT_CONFIG; version 4
// says what board it is, how long a request it takes and what its flash holds.
inline RadarModuleIdentity simulatedIdentity(std::uint16_t protocolVersion = device::protocol::kProtocolVersion)
{
    RadarModuleIdentity identity;
    identity.protocolVersion = protocolVersion;
    identity.firmwareVersion = kSimulatedFirmwareVersion;
    identity.serialNumber = kSimulatedSerialNumber;
    identity.hardwareId = kSimulatedHardwareId;
    identity.maxRequestPayload = kSimulatedMaxRequestPayload;
    identity.window = kSimulatedWindow;
    identity.slotCapacity = kSimulatedSlotCapacity;
    identity.sectorSize = kSimulatedSectorSize;
    return identity;
}

// A module's own faults, beyond those of the line.
struct ModuleFaults
{
    int refuseWrite = 0;       // the n-th SET_PARAM (from 1) is answered "value out of range"; 0 none
    bool ignoreExit = false;   // EXIT_CONFIG and COMMIT_CONFIG get no answer; the module stays in configuration mode
    int misreadGate = -1;      // GET_PARAM of this gate's threshold answers another value; -1 none
    bool noBatches = false;    // a staging module that answers the batch commands "unknown command"
    bool noBatchReads = false; // the same for GET_PARAMS alone
};

class ModuleModel
{
public:
    // `refuseWrite`: the n-th SET_PARAM (from 1) is answered "value out of range"; 0 none.
    explicit ModuleModel(int refuseWrite = 0, RadarModuleIdentity identity = simulatedIdentity(),
                         Scene scene = defaultScene())
        : ModuleModel(ModuleFaults{refuseWrite}, identity, std::move(scene))
    {
    }
    ModuleModel(ModuleFaults faults, RadarModuleIdentity identity, Scene scene)
        : m_faults(faults), m_identity(identity), m_scene(std::move(scene))
    {
    }

    // The answer to one frame from the host; nothing for frames the module ignores.
    // `accepted` receives the writes a SET_PARAM or SET_PARAMS had taken (into the staged
    // copy on a version-3 module), in order.
    std::optional<device::protocol::Frame> answer(const device::protocol::Frame& request,
                                                  std::vector<AcceptedWrite>* accepted);
    // The same for a caller that sends single writes only.
    std::optional<device::protocol::Frame> answer(const device::protocol::Frame& request,
                                                  std::optional<AcceptedWrite>* accepted);

    // Whether the last answer was RESTART's: the module then restarts as after power-up
    // (its owner keeps it silent for the restart time). Asking clears it.
    bool takeRestart();

    // Power lost and back: out of configuration mode, a staged copy discarded, report mode 0,
    // no presence; the configuration stays the last one complete (version 3) or as far as
    // the writes went (versions 1 and 2).
    void powerCycle();

    // Measures one more frame of the scene and applies the detection rule to it; the report
    // the module sends for it, none in configuration mode.
    std::optional<device::protocol::Frame> advanceFrame();
    // `count` frames at once, as virtual time: the reports they send, in order.
    std::vector<device::protocol::Frame> advanceFrames(int count);

    const RadarModuleIdentity& identity() const { return m_identity; }
    // The line speed it powers up with (parameter 5), as if set before.
    void holdLineSpeed(std::int32_t bitsPerSecond) { m_values.LINE_SPEED = bitsPerSecond; }
    // The module's configuration: what it detects with and keeps through a power cycle.
    const config::DeviceSettings& values() const { return m_values; }
    // The copy a version-3 module's writes go to until EXIT_CONFIG; none outside
    // configuration mode and on older modules.
    const std::optional<config::DeviceSettings>& stagedValues() const { return m_staged; }
    bool inConfigMode() const { return m_inConfig; }
    std::uint8_t reportMode() const { return m_reportMode; }
    std::uint64_t framesMeasured() const { return m_frame; }
    const config::DetectionState& detection() const { return m_detection; }
    void setScene(Scene scene) { m_scene = std::move(scene); }

private:
    bool staging() const { return m_identity.protocolVersion >= device::protocol::kFirstBatchVersion; }
    bool batches() const { return staging() && !m_faults.noBatches; }
    config::DeviceSettings& written() { return m_staged ? *m_staged : m_values; }
    const config::ModuleParameter* known(std::uint16_t id) const;
    std::uint16_t checkWrite(std::uint16_t id, std::uint32_t value);
    static void take(config::DeviceSettings& values, std::uint16_t id, std::uint32_t value);
    std::uint16_t setParam(const std::vector<std::uint8_t>& payload, std::vector<AcceptedWrite>* accepted);
    std::vector<std::uint8_t> setParams(const std::vector<std::uint8_t>& payload,
                                        std::vector<AcceptedWrite>* accepted);
    std::uint16_t readValue(std::uint16_t id, std::uint16_t index, std::uint32_t* value) const;
    std::uint16_t getParam(const std::vector<std::uint8_t>& payload, std::uint32_t* value) const;
    std::vector<std::uint8_t> getParams(const std::vector<std::uint8_t>& payload) const;
    std::uint16_t commitConfig(const std::vector<std::uint8_t>& payload);

    config::DeviceSettings m_values = powerUpValues();
    std::optional<config::DeviceSettings> m_staged;
    bool m_inConfig = false;
    int m_setParamCount = 0;
    ModuleFaults m_faults;
    RadarModuleIdentity m_identity;
    Scene m_scene;
    std::uint8_t m_reportMode = 0;
    bool m_restartAsked = false;
    std::uint64_t m_frame = 0;
    config::DetectionState m_detection;
};

} // namespace vyrn::sim
