// SPDX-License-Identifier: Apache-2.0
#include "operations/ReadBack.h"

#include <algorithm>

namespace vyrn::ops {

using config::DeviceSettings;
using config::ModuleParameter;
using config::parameterById;
using config::ParameterUse;

namespace {

using namespace device::protocol;

// The index GET_PARAM asks for the value a write carries: its gate, for a packed threshold.
std::uint16_t indexOf(const ParameterWrite& w)
{
    const ModuleParameter* p = parameterById(w.id);
    return p ? static_cast<std::uint16_t>(config::wireIndex(*p, w.value)) : 0;
}

// Reads `ids`/`indexes` in order, in batches of at most 15 (one GET_PARAM each on a module
// without batches). The first value not read is returned in `failedAt`.
bool readValues(RadarDeviceHandle h, const std::vector<std::uint16_t>& ids, const std::vector<std::uint16_t>& indexes,
                std::vector<std::uint32_t>& values, std::size_t* failedAt = nullptr)
{
    // Sized up front, because each batch is read straight into its place in this vector.
    values.assign(ids.size(), 0);
    // With 18 values and batches of 15, the first pass asks for 15 and the second, from index 15,
    // for the last 3. An empty list asks nothing and succeeds.
    for (std::size_t from = 0; from < ids.size(); from += kMaxGetBatch) {
        const std::size_t count = std::min(kMaxGetBatch, ids.size() - from);
        if (!Kelto_Interface_RadarDevice_Protocol_GetParameters(h, static_cast<std::int32_t>(count), &ids[from],
                                                                &indexes[from], &values[from], kReadTimeoutMs)) {
            // This is the first value of the failed batch, so a failure in the second batch
            // reports 15 whichever of its values was the cause.
            if (failedAt)
                *failedAt = from;
            return false;
        }
    }
    return true;
}

// Compares what the module holds with `writes`, inside a configuration mode the caller holds.
VerifyResult compareWrites(RadarDeviceHandle handle, const std::vector<ParameterWrite>& writes,
                           const VerifyObserver& observer)
{
    VerifyResult result;
    // The struct starts as Failed, so success is set here; an empty list of writes therefore
    // matches.
    result.outcome = VerifyOutcome::Matched;
    if (!Kelto_Interface_RadarDevice_UsesBatches(handle)) {
        // One read per write, as every module before protocol 3 has always been asked.
        for (const ParameterWrite& w : writes) {
            std::uint32_t back = 0;
            if (!Kelto_Interface_RadarDevice_Protocol_GetParameter(handle, w.id, indexOf(w), &back, kReadTimeoutMs))
                return {VerifyOutcome::Failed, w, 0, Kelto_Interface_RadarDevice_GetLastError(handle)};
            // A difference is not a device error, so the error stays empty and the value found is
            // returned instead.
            if (back != w.value)
                return {VerifyOutcome::Differs, w, back, {}};
            if (observer)
                observer(w);
        }
        return result;
    }
    std::vector<std::uint16_t> ids;
    std::vector<std::uint16_t> indexes;
    for (const ParameterWrite& w : writes) {
        ids.push_back(w.id);
        // A threshold is asked for by its gate: a write of 0x03E80002 reads index 2. Other
        // parameters use index 0.
        indexes.push_back(indexOf(w));
    }
    std::vector<std::uint32_t> back;
    std::size_t failedAt = 0;
    // ids and indexes run parallel to writes, so the failed position names the write as well.
    if (!readValues(handle, ids, indexes, back, &failedAt))
        return {VerifyOutcome::Failed, writes[failedAt], 0, Kelto_Interface_RadarDevice_GetLastError(handle)};
    // Comparing starts only after everything is read. A failed second batch therefore gives Failed
    // even if a value in the first one differs, and the observer has then seen nothing.
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (back[i] != writes[i].value)
            return {VerifyOutcome::Differs, writes[i], back[i], {}};
        if (observer)
            observer(writes[i]);
    }
    return result;
}

} // namespace

ReadBackResult readModuleValues(RadarDeviceHandle handle)
{
    ReadBackResult result;
    if (!Kelto_Interface_RadarDevice_StartCmdMode(handle, kConfigModeAttempts, kConfigModeTimeoutMs)) {
        result.error = Kelto_Interface_RadarDevice_GetLastError(handle);
        return result;
    }
    // Every index of every apply row; each answer goes back to the row and index it was asked for.
    std::vector<const ModuleParameter*> rows;
    std::vector<std::uint16_t> ids;
    std::vector<std::uint16_t> indexes;
    for (const ModuleParameter& p : config::kModuleParameters) {
        if (p.use != ParameterUse::Apply)
            continue;
        for (int i = 0; i < p.indexCount; ++i) {
            rows.push_back(&p);
            ids.push_back(p.id);
            indexes.push_back(static_cast<std::uint16_t>(i));
        }
    }
    std::vector<std::uint32_t> read;
    bool ok = readValues(handle, ids, indexes, read);
    for (std::size_t k = 0; ok && k < read.size(); ++k)
        result.values.setValue(*rows[k], indexes[k], config::valueFromWire(*rows[k], read[k]));
    result.error = Kelto_Interface_RadarDevice_GetLastError(handle);
    // A module left in configuration mode does not detect: that is a failure too.
    if (!Kelto_Interface_RadarDevice_StopCmdMode(handle) && ok) {
        ok = false;
        result.error = Kelto_Interface_RadarDevice_GetLastError(handle);
    }
    result.ok = ok;
    return result;
}

VerifyResult verifyWrites(RadarDeviceHandle handle, const std::vector<ParameterWrite>& writes,
                          const VerifyObserver& observer)
{
    if (!Kelto_Interface_RadarDevice_StartCmdMode(handle, kConfigModeAttempts, kConfigModeTimeoutMs))
        return {VerifyOutcome::Failed, std::nullopt, 0, Kelto_Interface_RadarDevice_GetLastError(handle)};
    VerifyResult result = compareWrites(handle, writes, observer);
    // A module left in configuration mode does not detect, whatever it read back.
    if (!Kelto_Interface_RadarDevice_StopCmdMode(handle) && result.outcome == VerifyOutcome::Matched)
        result = {VerifyOutcome::Failed, std::nullopt, 0, Kelto_Interface_RadarDevice_GetLastError(handle)};
    return result;
}

VerifyResult verifyWritesInConfigMode(RadarDeviceHandle handle, const std::vector<ParameterWrite>& writes,
                                      const VerifyObserver& observer)
{
    return compareWrites(handle, writes, observer);
}

} // namespace vyrn::ops
