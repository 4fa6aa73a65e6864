#include "tools/vyrnsim/ModuleModel.h"

#include "config/RadarConfig.h"
#include "device/Protocol.h"
#include "device/Report.h"

#include <algorithm>

using namespace vyrn::protocol;

namespace {

constexpr std::uint32_t kMaxRangeIndexLimit = 31;
constexpr std::uint32_t kInactiveFramesLimit = 65535;

} // namespace

SimulatedValues PowerUpValues()
{
    SimulatedValues v;
    v.maxRangeIndex = 2;
    v.inactiveFrames = 17;
    for (int g = 0; g < kGateCount; ++g)
        v.gateThreshold[g] = static_cast<std::uint32_t>(kDefaultThresholdRow[g]);
    return v;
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
        if (value > kMaxRangeIndexLimit)
            return STATUS_OUT_OF_RANGE;
        m_values.maxRangeIndex = value;
        break;
    case PARAM_INACTIVE_FRAME_NUM:
        if (value > kInactiveFramesLimit)
            return STATUS_OUT_OF_RANGE;
        m_values.inactiveFrames = value;
        break;
    default: {
        const std::uint32_t gate = value & 0xFFFF;
        if (gate >= static_cast<std::uint32_t>(kGateCount))
            return STATUS_OUT_OF_RANGE;
        m_values.gateThreshold[gate] = value >> 16;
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
        *value = id == PARAM_MAX_RANGE_IDX ? m_values.maxRangeIndex : m_values.inactiveFrames;
        return STATUS_OK;
    case PARAM_GATE_THRESHOLD:
        if (index >= kGateCount)
            return STATUS_OUT_OF_RANGE;
        *value = (m_values.gateThreshold[index] << 16) | index;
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
    GateThresholds thresholds{};
    std::copy(m_values.gateThreshold.begin(), m_values.gateThreshold.end(), thresholds.begin());
    m_detection = Step(m_detection, energies, thresholds, static_cast<int>(m_values.maxRangeIndex),
                       m_values.inactiveFrames);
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
