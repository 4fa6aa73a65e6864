// The module's side of the protocol: command mode, value ranges, status codes and the
// values it holds. Pure: a request in, the answer out.
#pragma once

#include "device/FrameCodec.h"

#include <array>
#include <cstdint>
#include <optional>

struct ModuleValues
{
    std::uint32_t maxRangeIndex = 0;
    std::uint32_t inactiveFrames = 0;
    std::array<std::uint32_t, 16> gateThreshold{};  // threshold of each gate, unpacked
};

// The values a module holds when it powers up: those of the default configuration.
ModuleValues PowerUpValues();

struct AcceptedWrite
{
    std::uint16_t id = 0;
    std::uint32_t value = 0;
};

class ModuleModel
{
public:
    // `refuseWrite`: the n-th SET_PARAM (from 1) is answered "value out of range"; 0 none.
    explicit ModuleModel(int refuseWrite = 0) : m_refuseWrite(refuseWrite) {}

    // The answer to one frame from the host; nothing for frames the module ignores.
    // `accepted` receives the write when a SET_PARAM was taken.
    std::optional<vyrn::protocol::Frame> answer(const vyrn::protocol::Frame& request,
                                                std::optional<AcceptedWrite>* accepted);

    const ModuleValues& values() const { return m_values; }
    bool inConfigMode() const { return m_inConfig; }

private:
    std::uint16_t setParam(const std::vector<std::uint8_t>& payload, std::optional<AcceptedWrite>* accepted);
    std::uint16_t getParam(const std::vector<std::uint8_t>& payload, std::uint32_t* value) const;

    ModuleValues m_values = PowerUpValues();
    bool m_inConfig = false;
    int m_setParamCount = 0;
    int m_refuseWrite = 0;
};
