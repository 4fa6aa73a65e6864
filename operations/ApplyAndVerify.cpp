// SPDX-License-Identifier: Apache-2.0
#include "operations/ApplyAndVerify.h"

#include "config/AppConfigRecord.h"
#include "files/AppConfigFile.h"

namespace vyrn::ops {

using config::ComputeDeviceSettings;
using config::DeviceSettings;
using config::RadarConfig;
using config::SaveAppConfig;
using files::AppConfigDocument;

namespace {

// The state speaks of the module's values, not of how the run ended. A Failed write leaves the
// first switch and is sorted by its failure; with None it counts as Applied, and outcomeOf still
// gives it a stop.
ApplyState stateAfter(const WriteResult& w)
{
    switch (w.outcome) {
    case WriteOutcome::NotConnected: return ApplyState::NotConnected;
    case WriteOutcome::Succeeded: return ApplyState::Applied;
    case WriteOutcome::Failed: break;
    }
    switch (w.failure) {
    case WriteFailure::Partial: return ApplyState::Partial;
    case WriteFailure::NothingChanged: return ApplyState::NothingChanged;
    case WriteFailure::OldOrNew: return ApplyState::OldOrNew;
    case WriteFailure::Unknown: return ApplyState::Unknown;
    case WriteFailure::None: break;
    }
    return ApplyState::Applied;
}

// Takes w by value so that its lists can be moved out. The state is worked out before the moves,
// and later tests read o.unknown because w.unknown has been given away by then.
ApplyOutcome outcomeOf(WriteResult w, std::optional<VerifyResult> verify)
{
    ApplyOutcome o;
    o.state = stateAfter(w);
    o.written = std::move(w.written);
    o.refused = w.refused;
    o.unknown = std::move(w.unknown);
    o.error = w.error;
    o.configModeLeft = w.configModeLeft;
    o.staged = w.staged;
    o.verify = std::move(verify);
    // A read-back that did not match is looked at before the write's own failure, so its stop and
    // its error win even when w also says Failed.
    if (o.verify && o.verify->outcome != VerifyOutcome::Matched) {
        o.stop = o.verify->outcome == VerifyOutcome::Differs ? ApplyStop::ReadBackDiffers : ApplyStop::ReadBackFailed;
        o.error = o.verify->error;
    } else if (w.outcome == WriteOutcome::Failed) {
        // A refused or unanswered value outranks trouble on leaving: with refused set and
        // leavingFailed true the stop is WriteFailed. StagingFailed is what remains when neither
        // holds.
        o.stop = o.refused || !o.unknown.empty() ? ApplyStop::WriteFailed
                 : w.leavingFailed               ? ApplyStop::LeavingFailed
                                                 : ApplyStop::StagingFailed;
    } else if (o.verify) {
        // Reached only with a match and no failed write. Values that matched while staged, but
        // whose write then failed, keep the state from stateAfter.
        o.state = ApplyState::Verified;
    }
    return o;
}

// What the module's answers said of it that its announced version did not.
std::optional<VersionContradiction> contradictionOn(RadarDeviceHandle handle)
{
    const std::uint16_t refused = Kelto_Interface_RadarDevice_RefusedBatchCommand(handle);
    if (refused == 0)
        return std::nullopt;
    // Only a module that announced batches is asked for them; the line may be gone by now.
    RadarModuleIdentity identity{device::protocol::kFirstBatchVersion, 0, std::nullopt};
    // The result is ignored: if the call leaves identity unwritten, the version set above is the
    // one reported.
    Kelto_Interface_RadarDevice_GetIdentity(handle, &identity);
    return VersionContradiction{identity.protocolVersion, refused};
}

// The stop is the caller's for this apply only: the handle may serve other calls after it.
class StopForApply
{
public:
    StopForApply(RadarDeviceHandle handle, const std::atomic<bool>* stop) : m_handle(handle)
    {
        Kelto_Interface_RadarDevice_SetStop(m_handle, stop);
    }
    // Clears the stop rather than putting back an earlier one. Copying is deleted because a copy's
    // destructor would clear it while the apply still runs.
    ~StopForApply() { Kelto_Interface_RadarDevice_SetStop(m_handle, nullptr); }
    StopForApply(const StopForApply&) = delete;
    StopForApply& operator=(const StopForApply&) = delete;

private:
    RadarDeviceHandle m_handle;
};

ApplyOutcome applyAndVerifyOnModule(const DeviceSettings& settings, RadarDeviceHandle handle, ApplyChecks checks,
                                    const ApplyObserver& applyObserver, const VerifyObserver& verifyObserver)
{
    std::optional<VerifyResult> verify;
    if (Kelto_Interface_RadarDevice_Commits(handle)) {
        const WriteResult written = writeModuleValues(settings, handle, applyObserver);
        if (checks.verify && written.outcome == WriteOutcome::Succeeded) {
            // The module's own check counts as the match, so no value is read back here.
            if (written.checkedByModule) {
                verify = VerifyResult{VerifyOutcome::Matched, std::nullopt, 0, {}, VerifyMethod::ModuleCrc};
            } else {
                verify = verifyWrites(handle, written.written, verifyObserver);
            }
        }
        return outcomeOf(written, std::move(verify));
    }
    if (checks.verify && Kelto_Interface_RadarDevice_UsesBatches(handle)) {
        // Read while the values are still staged: a value that differs is then never taken.
        const WriteResult written = writeModuleValues(settings, handle, applyObserver, [&] {
            // Compares with the planned writes, as the write's result does not exist yet. Setting
            // verify also records that this callback ran, which the test after the write relies
            // on.
            verify = verifyWritesInConfigMode(handle, planParameterWrites(settings), verifyObserver);
            // False for a failed read as well as for a difference, so neither lets the staged
            // values through.
            return verify->outcome == VerifyOutcome::Matched;
        });
        // A module that turned out not to know batches took each write at once, with nothing
        // staged to check: it is read back afterwards, as the older ones are.
        if (!verify && written.outcome == WriteOutcome::Succeeded)
            verify = verifyWrites(handle, written.written, verifyObserver);
        return outcomeOf(written, std::move(verify));
    }
    // Also the way for a batch module when no verification is asked for.
    const WriteResult written = writeModuleValues(settings, handle, applyObserver);
    if (checks.verify && written.outcome == WriteOutcome::Succeeded)
        verify = verifyWrites(handle, written.written, verifyObserver);
    return outcomeOf(written, std::move(verify));
}

} // namespace

ApplyOutcome applyAndVerify(const DeviceSettings& settings, RadarDeviceHandle handle, ApplyChecks checks,
                            const ApplyObserver& applyObserver, const VerifyObserver& verifyObserver)
{
    // Lives until the return, so the stop is still set while contradictionOn asks the module.
    const StopForApply stop(handle, checks.stop);
    ApplyOutcome outcome = applyAndVerifyOnModule(settings, handle, checks, applyObserver, verifyObserver);
    outcome.contradiction = contradictionOn(handle);
    return outcome;
}

ApplyOutcome applyAndVerify(const RadarConfig& config, AppConfigDocument& storeIn, RadarDeviceHandle handle,
                            ApplyChecks checks, const ApplyObserver& applyObserver, const VerifyObserver& verifyObserver)
{
    // A failed save does not hold back the apply: configSaved can be false beside a Verified
    // state.
    const bool saved = SaveAppConfig(storeIn, config);
    ApplyOutcome outcome = applyAndVerify(ComputeDeviceSettings(config), handle, checks, applyObserver, verifyObserver);
    outcome.configSaved = saved;
    return outcome;
}

} // namespace vyrn::ops
