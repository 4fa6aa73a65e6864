// SPDX-License-Identifier: Apache-2.0
#include "operations/ReadBack.h"

using vyrn::device::protocol::PARAM_GATE_THRESHOLD;
using vyrn::device::protocol::PARAM_INACTIVE_FRAME_NUM;
using vyrn::device::protocol::PARAM_MAX_RANGE_IDX;
using vyrn::device::protocol::kGateCount;

namespace vyrn::ops {

using config::DeviceSettings;
using config::UnpackGateThreshold;

namespace {

using namespace device::protocol;

bool readParameter(RadarDeviceHandle h, std::uint16_t id, std::uint16_t index, std::uint32_t* value)
{
    return Kelto_Interface_RadarDevice_Protocol_GetParameter(h, id, index, value, kReadTimeoutMs) != 0;
}

} // namespace

ReadBackResult ReadModuleValues(RadarDeviceHandle handle)
{
    ReadBackResult result;
    if (!Kelto_Interface_RadarDevice_StartCmdMode(handle, kCommandModeAttempts, kCommandModeTimeoutMs)) {
        result.error = Kelto_Interface_RadarDevice_GetLastError(handle);
        return result;
    }
    DeviceSettings& v = result.values;
    std::uint32_t value = 0;
    bool ok = readParameter(handle, PARAM_MAX_RANGE_IDX, 0, &value);
    v.MAX_RANGE_IDX = static_cast<std::int32_t>(value);
    ok = ok && readParameter(handle, PARAM_INACTIVE_FRAME_NUM, 0, &value);
    v.INACTIVE_FRAME_NUM = static_cast<std::int32_t>(value);
    for (int g = 0; ok && g < kGateCount; ++g) {
        ok = readParameter(handle, PARAM_GATE_THRESHOLD, static_cast<std::uint16_t>(g), &value);
        v.threshold[static_cast<std::size_t>(g)] = UnpackGateThreshold(value);
    }
    result.error = Kelto_Interface_RadarDevice_GetLastError(handle);
    // A module left in command mode does not detect: that is a failure too.
    if (!Kelto_Interface_RadarDevice_StopCmdMode(handle) && ok) {
        ok = false;
        result.error = Kelto_Interface_RadarDevice_GetLastError(handle);
    }
    result.ok = ok;
    return result;
}

VerifyResult VerifyWrites(RadarDeviceHandle handle, const std::vector<ParameterWrite>& writes,
                          const VerifyObserver& observer)
{
    VerifyResult result;
    if (!Kelto_Interface_RadarDevice_StartCmdMode(handle, kCommandModeAttempts, kCommandModeTimeoutMs)) {
        result.error = Kelto_Interface_RadarDevice_GetLastError(handle);
        return result;
    }
    result.outcome = VerifyOutcome::Matched;
    for (const ParameterWrite& w : writes) {
        const std::uint16_t index = w.id == PARAM_GATE_THRESHOLD ? static_cast<std::uint16_t>(w.value & 0xFFFF) : 0;
        std::uint32_t back = 0;
        if (!readParameter(handle, w.id, index, &back)) {
            result = {VerifyOutcome::Failed, w, 0, Kelto_Interface_RadarDevice_GetLastError(handle)};
            break;
        }
        if (back != w.value) {
            result = {VerifyOutcome::Differs, w, back, {}};
            break;
        }
        if (observer)
            observer(w);
    }
    // A module left in command mode does not detect, whatever it read back.
    if (!Kelto_Interface_RadarDevice_StopCmdMode(handle) && result.outcome == VerifyOutcome::Matched)
        result = {VerifyOutcome::Failed, std::nullopt, 0, Kelto_Interface_RadarDevice_GetLastError(handle)};
    return result;
}

} // namespace vyrn::ops
