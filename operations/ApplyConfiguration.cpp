// SPDX-License-Identifier: Apache-2.0
#include "operations/ApplyConfiguration.h"

#include <algorithm>

namespace vyrn::ops {

using config::DeviceSettings;
using config::ModuleParameter;
using config::ParameterUse;

using namespace device::protocol;

std::vector<ParameterWrite> planParameterWrites(const DeviceSettings& settings)
{
    std::vector<ParameterWrite> plan;
    for (const ModuleParameter& p : config::kModuleParameters) {
        if (p.use != ParameterUse::Apply)
            continue;
        for (int i = 0; i < p.indexCount; ++i)
            if (const auto wire = config::wireValue(p, i, settings.value(p, i)))
                plan.push_back({p.id, *wire});
    }
    return plan;
}

namespace {

WriteResult failWith(WriteResult result, WriteFailure failure, RadarDeviceHandle handle)
{
    result.outcome = WriteOutcome::Failed;
    result.failure = failure;
    result.error = Kelto_Interface_RadarDevice_GetLastError(handle);
    return result;
}

// A single write that failed on a module that takes each write at once: one sent whose
// answer never came may have taken effect, and so may one refused only when sent again (a
// power cut between the sends); one refused at once, or never sent, did not.
WriteResult failedSingleWrite(WriteResult result, const ParameterWrite& write, RadarDeviceHandle handle)
{
    result = failWith(std::move(result), WriteFailure::Partial, handle);
    const bool refused = result.error.code == RadarDeviceErrorCode::Refused;
    if (result.error.requestSent && (!refused || result.error.answeredResend)) {
        result.unknown.push_back(write);
        result.failure = WriteFailure::Unknown;
    } else {
        result.refused = write;
        if (result.written.empty())
            result.failure = WriteFailure::NothingChanged;
    }
    return result;
}

// After single writes: part of the apply, as a module left in configuration mode neither detects
// nor reports, and one that went away before leaving it may not hold the values. A write's
// failure, when there was one, stays the cause.
WriteResult leaveAfterSingleWrites(WriteResult result, RadarDeviceHandle handle)
{
    if (Kelto_Interface_RadarDevice_StopCmdMode(handle))
        return result;
    result.configModeLeft = false;
    if (result.outcome == WriteOutcome::Succeeded) {
        result = failWith(std::move(result), WriteFailure::Partial, handle);
        result.leavingFailed = true;
    }
    return result;
}

// The writes one at a time, each taken at once: what a module before protocol 3 knows.
WriteResult writeOneByOne(WriteResult result, const std::vector<ParameterWrite>& plan, std::size_t from,
                          RadarDeviceHandle handle, const ApplyObserver& observer)
{
    for (std::size_t i = from; i < plan.size(); ++i) {
        const ParameterWrite& write = plan[i];
        const bool accepted = Kelto_Interface_RadarDevice_Protocol_SetParameter(
                                  handle, kWriteOneKind, kWriteOneCount, &write.id, &write.value,
                                  kWriteTimeoutMs)
                              != 0;
        if (observer)
            observer(write, accepted);
        if (!accepted) {
            result = failedSingleWrite(std::move(result), write, handle);
            break;
        }
        result.written.push_back(write);
    }
    return leaveAfterSingleWrites(std::move(result), handle);
}

// Drops what was staged. A module that is gone, or does not confirm, drops it when it is
// powered again; until then it may stay in configuration mode.
WriteResult discardStaged(WriteResult result, RadarDeviceHandle handle)
{
    result.outcome = WriteOutcome::Failed;
    result.failure = WriteFailure::NothingChanged;
    result.written.clear();
    result.configModeLeft = Kelto_Interface_RadarDevice_IsConnected(handle)
                            && Kelto_Interface_RadarDevice_AbortCmdMode(handle);
    return result;
}

// When the answers to the one exchange did not all come, ABORT_CONFIG tells what the module
// did: taken, it discards the staged copy (nothing changed); refused at once as out of
// configuration mode, the module had left it and holds one of the two configurations.
WriteResult settleUnansweredCommit(WriteResult result, const std::vector<ParameterWrite>& plan,
                                   RadarDeviceHandle handle)
{
    result.outcome = WriteOutcome::Failed;
    if (!result.error.requestSent) {
        result.failure = WriteFailure::NothingChanged;
        return result;
    }
    if (Kelto_Interface_RadarDevice_IsConnected(handle) && Kelto_Interface_RadarDevice_AbortCmdMode(handle)) {
        result.failure = WriteFailure::NothingChanged;
        return result;
    }
    const RadarDeviceError abort = Kelto_Interface_RadarDevice_GetLastError(handle);
    result.failure = WriteFailure::OldOrNew;
    result.written = plan;
    result.leavingFailed = true;
    result.configModeLeft = abort.code == RadarDeviceErrorCode::Refused && abort.moduleStatus == STATUS_NOT_IN_CONFIG;
    return result;
}

// A version-4 module: the whole apply in one write. Nothing when the module turned out not
// to know SET_PARAMS, after which the writes go the older way.
std::optional<WriteResult> commitInOneExchange(WriteResult result, const std::vector<ParameterWrite>& plan,
                                               std::uint32_t crc, RadarDeviceHandle handle,
                                               const ApplyObserver& observer)
{
    std::vector<std::uint16_t> ids;
    std::vector<std::uint32_t> values;
    for (const ParameterWrite& w : plan) {
        ids.push_back(w.id);
        values.push_back(w.value);
    }
    std::int32_t failedEntry = -1;
    result.staged = true;
    result.checkedByModule = true;
    const bool taken = Kelto_Interface_RadarDevice_CommitParameters(handle, static_cast<std::int32_t>(plan.size()),
                                                                    ids.data(), values.data(), crc, &failedEntry,
                                                                    kWriteTimeoutMs)
                       != 0;
    if (taken) {
        for (const ParameterWrite& w : plan) {
            if (observer)
                observer(w, true);
            result.written.push_back(w);
        }
        result.outcome = WriteOutcome::Succeeded;
        return result;
    }
    result.error = Kelto_Interface_RadarDevice_GetLastError(handle);
    if (Kelto_Interface_RadarDevice_RefusedBatchCommand(handle) == CMD_SET_PARAMS
        && result.error.code == RadarDeviceErrorCode::Refused)
        return std::nullopt;
    if (result.error.code != RadarDeviceErrorCode::Refused)
        return settleUnansweredCommit(std::move(result), plan, handle);
    // The module answered: it left configuration mode and kept what it had.
    result.outcome = WriteOutcome::Failed;
    result.failure = WriteFailure::NothingChanged;
    result.leavingFailed = failedEntry < 0; // the commit found the staged copy otherwise
    if (failedEntry >= 0) {
        result.refused = plan[static_cast<std::size_t>(failedEntry)];
        if (observer)
            observer(*result.refused, false);
    }
    return result;
}

} // namespace

WriteResult writeModuleValues(const DeviceSettings& settings, RadarDeviceHandle handle,
                              const ApplyObserver& observer)
{
    return writeModuleValues(settings, handle, observer, {});
}

WriteResult writeModuleValues(const DeviceSettings& settings, RadarDeviceHandle handle,
                              const ApplyObserver& observer, const StagedCheck& beforeTaking)
{
    WriteResult result;
    if (!Kelto_Interface_RadarDevice_IsConnected(handle)) {
        result.outcome = WriteOutcome::NotConnected;
        result.error = Kelto_Interface_RadarDevice_GetLastError(handle);
        return result;
    }
    const std::vector<ParameterWrite> plan = planParameterWrites(settings);
    // The module can check only a whole configuration: one with a value left out goes the
    // way of version 3.
    const auto crc = config::configurationCrc(settings);
    if (Kelto_Interface_RadarDevice_Commits(handle) && crc && plan.size() == config::kApplyWriteCount) {
        result.outcome = WriteOutcome::Succeeded;
        if (auto committed = commitInOneExchange(result, plan, *crc, handle, observer))
            return std::move(*committed);
        result = {};
    }
    // Asked before entering: a line lost on the way in must not make a staging module look
    // like one that takes each write at once.
    const bool batches = Kelto_Interface_RadarDevice_UsesBatches(handle) != 0;
    // Its result is not examined: a module that missed it refuses the first write.
    Kelto_Interface_RadarDevice_StartCmdMode(handle, kConfigModeAttempts, kConfigModeTimeoutMs);
    result.outcome = WriteOutcome::Succeeded;
    if (!batches)
        return writeOneByOne(std::move(result), plan, 0, handle, observer);

    result.staged = true;
    for (std::size_t from = 0; from < plan.size(); from += kMaxSetBatch) {
        const std::size_t count = std::min(kMaxSetBatch, plan.size() - from);
        std::vector<std::uint16_t> ids;
        std::vector<std::uint32_t> values;
        for (std::size_t i = from; i < from + count; ++i) {
            ids.push_back(plan[i].id);
            values.push_back(plan[i].value);
        }
        std::int32_t failedEntry = -1;
        const bool taken = Kelto_Interface_RadarDevice_Protocol_SetParameters(
                               handle, static_cast<std::int32_t>(count), ids.data(), values.data(),
                               &failedEntry, kWriteTimeoutMs)
                           != 0;
        // A module that called itself version 3 but does not know batches got this batch as
        // single writes, each taken at once, and gets the rest the same way. The handle
        // tells, even when the line went during those writes.
        if (Kelto_Interface_RadarDevice_RefusedBatchCommand(handle) == CMD_SET_PARAMS) {
            result.staged = false;
            const std::size_t went = taken ? count : static_cast<std::size_t>(failedEntry);
            for (std::size_t i = from; i < from + went; ++i) {
                if (observer)
                    observer(plan[i], true);
                result.written.push_back(plan[i]);
            }
            if (taken)
                return writeOneByOne(std::move(result), plan, from + count, handle, observer);
            if (observer)
                observer(plan[from + went], false);
            result = failedSingleWrite(std::move(result), plan[from + went], handle);
            return leaveAfterSingleWrites(std::move(result), handle);
        }
        if (!taken) {
            result.error = Kelto_Interface_RadarDevice_GetLastError(handle);
            // Only a refusal names its entry; after a line fault the library says entry 0.
            if (result.error.code == RadarDeviceErrorCode::Refused && failedEntry >= 0) {
                result.refused = plan[from + static_cast<std::size_t>(failedEntry)];
                if (observer)
                    observer(*result.refused, false);
            }
            return discardStaged(std::move(result), handle);
        }
        for (std::size_t i = from; i < from + count; ++i) {
            if (observer)
                observer(plan[i], true);
            result.written.push_back(plan[i]);
        }
    }
    if (beforeTaking && !beforeTaking())
        return discardStaged(std::move(result), handle);
    // Taking the staged copy is one step on the module: unconfirmed, it holds one of the two.
    if (!Kelto_Interface_RadarDevice_StopCmdMode(handle)) {
        result = failWith(std::move(result), WriteFailure::OldOrNew, handle);
        result.leavingFailed = true;
        // Out of configuration mode already (a power cut since entering it): the staged copy
        // is lost and nothing was taken.
        if (result.error.code == RadarDeviceErrorCode::Refused) {
            result.failure = WriteFailure::NothingChanged;
            result.written.clear();
        }
    }
    return result;
}

} // namespace vyrn::ops
