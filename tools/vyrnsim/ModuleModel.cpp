// SPDX-License-Identifier: Apache-2.0
#include "tools/vyrnsim/ModuleModel.h"

#include "config/RadarConfig.h"
#include "device/Protocol.h"
#include "device/Report.h"

#include <algorithm>

using namespace vyrn::protocol;

namespace {


} // namespace

DeviceSettings PowerUpValues()
{
    return ComputeDeviceSettings(RadarConfig{});
}

std::uint16_t ModuleModel::setParam(const std::vector<std::uint8_t>& payload,
                                    std::optional<AcceptedWrite>* accepted)
{
    if (!m_inConfig)
        return STATUS_NOT_IN_CONFIG;
    if (payload.size() != kSetParamRequest)
        return STATUS_BAD_LENGTH;
    ++m_setParamCount;
    const std::uint16_t id = getU16(payload.data());
    const std::uint32_t value = getU32(payload.data() + 2);
    if (id != PARAM_MAX_RANGE_IDX && id != PARAM_INACTIVE_FRAME_NUM && id != PARAM_GATE_THRESHOLD)
        return STATUS_UNKNOWN_PARAMETER;
    if (m_setParamCount == m_faults.refuseWrite)
        return STATUS_OUT_OF_RANGE;
    switch (id) {
    case PARAM_MAX_RANGE_IDX:
        if (value > static_cast<std::uint32_t>(kMaxRangeIndexMax))
            return STATUS_OUT_OF_RANGE;
        m_values.MAX_RANGE_IDX = static_cast<std::int32_t>(value);
        break;
    case PARAM_INACTIVE_FRAME_NUM:
        if (value > static_cast<std::uint32_t>(kInactiveFrameNumMax))
            return STATUS_OUT_OF_RANGE;
        m_values.INACTIVE_FRAME_NUM = static_cast<std::int32_t>(value);
        break;
    default: {
        const std::uint32_t gate = value & 0xFFFF;
        if (gate >= static_cast<std::uint32_t>(kGateCount))
            return STATUS_OUT_OF_RANGE;
        m_values.threshold[gate] = UnpackGateThreshold(value);
    }
    }
    *accepted = AcceptedWrite{id, value};
    return STATUS_OK;
}

std::uint16_t ModuleModel::getParam(const std::vector<std::uint8_t>& payload, std::uint32_t* value) const
{
    if (!m_inConfig)
        return STATUS_NOT_IN_CONFIG;
    if (payload.size() != kGetParamRequest)
        return STATUS_BAD_LENGTH;
    const std::uint16_t id = getU16(payload.data());
    const std::uint16_t index = getU16(payload.data() + 2);
    switch (id) {
    case PARAM_MAX_RANGE_IDX:
    case PARAM_INACTIVE_FRAME_NUM:
        if (index != 0)
            return STATUS_OUT_OF_RANGE;
        *value = static_cast<std::uint32_t>(id == PARAM_MAX_RANGE_IDX ? m_values.MAX_RANGE_IDX : m_values.INACTIVE_FRAME_NUM);
        return STATUS_OK;
    case PARAM_GATE_THRESHOLD:
        if (index >= kGateCount)
            return STATUS_OUT_OF_RANGE;
        *value = PackGateThreshold(index, m_values.threshold[index]);
        if (index == m_faults.misreadGate)
            *value ^= 1u << 16;  // the threshold's lowest bit, as a stuck memory cell would
        return STATUS_OK;
    default:
        return STATUS_UNKNOWN_PARAMETER;
    }
}

std::optional<Frame> ModuleModel::answer(const Frame& request, std::optional<AcceptedWrite>* accepted)
{
    accepted->reset();
    if (request.fromModule())
        return std::nullopt;
    Frame response{kModuleFlag, request.sequence, request.command, {}};
    auto& out = response.payload;
    switch (request.command) {
    case CMD_IDENTIFY: {
        const bool ok = request.payload.empty();
        putU16(out, ok ? STATUS_OK : STATUS_BAD_LENGTH);
        putU16(out, m_identity.protocolVersion);
        putU32(out, m_identity.firmwareVersion);
        if (m_identity.protocolVersion >= 2)
            putU32(out, m_identity.serialNumber.value_or(0));
        break;
    }
    case CMD_SET_REPORT_MODE:
        if (m_identity.protocolVersion < 2)
            putU16(out, STATUS_UNKNOWN_COMMAND);
        else if (request.payload.size() != kSetReportModeRequest)
            putU16(out, STATUS_BAD_LENGTH);
        else if (request.payload[0] > REPORT_MODE_ENGINEERING)
            putU16(out, STATUS_OUT_OF_RANGE);
        else {
            m_reportMode = request.payload[0];
            putU16(out, STATUS_OK);
        }
        break;
    case CMD_ENTER_CONFIG:
    case CMD_EXIT_CONFIG:
        if (request.command == CMD_EXIT_CONFIG && m_faults.ignoreExit)
            return std::nullopt;
        if (!request.payload.empty()) {
            putU16(out, STATUS_BAD_LENGTH);
            break;
        }
        m_inConfig = request.command == CMD_ENTER_CONFIG;
        putU16(out, STATUS_OK);
        break;
    case CMD_SET_PARAM:
        putU16(out, setParam(request.payload, accepted));
        break;
    case CMD_GET_PARAM: {
        std::uint32_t value = 0;
        putU16(out, getParam(request.payload, &value));
        putU32(out, value);
        break;
    }
    default:
        putU16(out, STATUS_UNKNOWN_COMMAND);
    }
    return response;
}

std::optional<Frame> ModuleModel::advanceFrame()
{
    const GateEnergies energies = SceneEnergies(m_scene, m_frame++);
    m_detection = Step(m_detection, energies, m_values);
    if (m_inConfig)
        return std::nullopt;
    RadarReport report;
    report.engineering = m_reportMode == REPORT_MODE_ENGINEERING;
    report.presence = m_detection.presence ? 1 : 0;
    report.nearestGate = m_detection.nearestGate;
    if (report.engineering)
        report.energy = energies;
    return EncodeReport(report);
}

std::vector<Frame> ModuleModel::advanceFrames(int count)
{
    std::vector<Frame> frames;
    for (int i = 0; i < count; ++i)
        if (auto frame = advanceFrame())
            frames.push_back(std::move(*frame));
    return frames;
}
