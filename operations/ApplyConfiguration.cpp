// SPDX-License-Identifier: Apache-2.0
#include "operations/ApplyConfiguration.h"

#include "config/AppConfigRecord.h"
#include "files/AppConfigFile.h"

using vyrn::device::protocol::PARAM_GATE_THRESHOLD;
using vyrn::device::protocol::PARAM_INACTIVE_FRAME_NUM;
using vyrn::device::protocol::PARAM_MAX_RANGE_IDX;
using vyrn::device::protocol::kGateCount;

namespace vyrn::ops {

using config::ComputeDeviceSettings;
using config::DeviceSettings;
using config::PackGateThreshold;
using config::RadarConfig;
using config::SaveAppConfig;
using files::AppConfigDocument;

using namespace device::protocol;

std::vector<ParameterWrite> PlanParameterWrites(const DeviceSettings& settings)
{
    std::vector<ParameterWrite> plan;
    if (settings.MAX_RANGE_IDX >= 0)
        plan.push_back({PARAM_MAX_RANGE_IDX, static_cast<std::uint32_t>(settings.MAX_RANGE_IDX)});
    if (settings.INACTIVE_FRAME_NUM >= 0)
        plan.push_back({PARAM_INACTIVE_FRAME_NUM, static_cast<std::uint32_t>(settings.INACTIVE_FRAME_NUM)});
    for (int gate = 0; gate < kGateCount; ++gate)
        plan.push_back({PARAM_GATE_THRESHOLD, PackGateThreshold(gate, settings.threshold[gate])});
    return plan;
}

ApplyResult ApplyConfiguration(const RadarConfig& config, AppConfigDocument& storeIn, RadarDeviceHandle handle,
                               const ApplyObserver& observer)
{
    const bool saved = SaveAppConfig(storeIn, config);
    ApplyResult result = WriteModuleValues(ComputeDeviceSettings(config), handle, observer);
    result.configSaved = saved;
    return result;
}

ApplyResult WriteModuleValues(const DeviceSettings& settings, RadarDeviceHandle handle,
                              const ApplyObserver& observer)
{
    ApplyResult result;
    if (!Kelto_Interface_RadarDevice_IsConnected(handle)) {
        result.outcome = ApplyOutcome::NotConnected;
        result.error = Kelto_Interface_RadarDevice_GetLastError(handle);
        return result;
    }
    // Its result is not examined: a module that missed it refuses the first write.
    Kelto_Interface_RadarDevice_StartCmdMode(handle, kCommandModeAttempts, kCommandModeTimeoutMs);
    result.outcome = ApplyOutcome::Succeeded;
    for (const ParameterWrite& write : PlanParameterWrites(settings)) {
        const bool accepted = Kelto_Interface_RadarDevice_Protocol_SetParameter(
                                  handle, kWriteOneKind, kWriteOneCount, &write.id, &write.value,
                                  kWriteTimeoutMs)
                              != 0;
        if (observer)
            observer(write, accepted);
        if (!accepted) {
            result.outcome = ApplyOutcome::Failed;
            result.refused = write;
            result.error = Kelto_Interface_RadarDevice_GetLastError(handle);
            break;
        }
        result.written.push_back(write);
    }
    // Part of the apply: a module left in command mode neither detects nor reports, and one
    // that went away before leaving it may not hold the values. A write's failure, when
    // there was one, stays the cause.
    if (!Kelto_Interface_RadarDevice_StopCmdMode(handle) && result.outcome == ApplyOutcome::Succeeded) {
        result.outcome = ApplyOutcome::Failed;
        result.error = Kelto_Interface_RadarDevice_GetLastError(handle);
    }
    return result;
}

} // namespace vyrn::ops
