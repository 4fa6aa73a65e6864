// SPDX-License-Identifier: Apache-2.0
#include "tools/vyrnsim/ModuleModel.h"

#include "config/RadarConfig.h"
#include "device/Batch.h"
#include "device/Identity.h"
#include "device/Protocol.h"
#include "device/Report.h"

#include <algorithm>
#include <utility>

namespace vyrn::sim {

using config::DeviceSettings;
using config::GateEnergies;
using config::ModuleParameter;
using config::parameterById;
using config::stepDetection;
using config::valueFromWire;
using config::wireIndex;

using namespace device::protocol;

// Answers the host's request frames as a radar module would and advances the module's detection
// frame by frame. answer dispatches on the command; parameter commands work in configuration mode
// alone and pass through shared checks. On a staging module ENTER_CONFIG copies m_values to
// m_staged, writes and reads then use that copy, and EXIT_CONFIG or a matching COMMIT_CONFIG makes
// it the configuration, while ABORT_CONFIG drops it. Older modules write m_values directly.
// Detection runs on m_values, so staged writes have no effect on it until they are taken.
DeviceSettings powerUpValues()
{
    return config::defaultDeviceSettings();
}

// The row of a parameter this module's version knows: the line speed came with version 4.
const ModuleParameter* ModuleModel::known(std::uint16_t id) const
{
    // Reads and writes both look parameters up through here, so an older module answers "unknown
    // parameter" to either.
    if (id == PARAM_LINE_SPEED && m_identity.protocolVersion < kFirstCommitVersion)
        return nullptr;
    return parameterById(id);
}

// Whether the module takes `value` for `id`, by the limits of its row; counts the write for
// the refuse-write fault.
std::uint16_t ModuleModel::checkWrite(std::uint16_t id, std::uint32_t value)
{
    // Counted before any check, so refused writes count too, and so does each batch entry checked.
    // With refuseWrite 3, a first batch of four valid entries is refused at index 2. The count is
    // at least 1 when compared, so 0 refuses nothing.
    ++m_setParamCount;
    const ModuleParameter* p = known(id);
    if (!p)
        return STATUS_UNKNOWN_PARAMETER;
    if (m_setParamCount == m_faults.refuseWrite)
        return STATUS_OUT_OF_RANGE;
    // The wire word carries the index as well as the value. The index is tested first, so the
    // limits are asked only about an index the row has.
    if (wireIndex(*p, value) >= p->indexCount || !config::takesValue(*p, valueFromWire(*p, value)))
        return STATUS_OUT_OF_RANGE;
    return STATUS_OK;
}

// The caller must have had STATUS_OK from checkWrite for the same id and value: the row is
// dereferenced without a test.
void ModuleModel::take(DeviceSettings& values, std::uint16_t id, std::uint32_t value)
{
    const ModuleParameter& p = *parameterById(id);
    values.setValue(p, wireIndex(p, value), valueFromWire(p, value));
}

std::uint16_t ModuleModel::setParam(const std::vector<std::uint8_t>& payload,
                                    std::vector<AcceptedWrite>* accepted)
{
    if (!m_inConfig)
        return STATUS_NOT_IN_CONFIG;
    // Has to precede the reads below, which take two bytes of id and four of value straight from
    // the payload.
    if (payload.size() != kSetParamRequest)
        return STATUS_BAD_LENGTH;
    const std::uint16_t id = getU16(payload.data());
    const std::uint32_t value = getU32(payload.data() + 2);
    if (const std::uint16_t status = checkWrite(id, value); status != STATUS_OK)
        return status;
    take(written(), id, value);
    accepted->push_back({id, value});
    return STATUS_OK;
}

// Checked whole before anything is taken: one refused entry and the batch takes nothing.
std::vector<std::uint8_t> ModuleModel::setParams(const std::vector<std::uint8_t>& payload,
                                                 std::vector<AcceptedWrite>* accepted)
{
    if (!m_inConfig)
        return encodeSetParamsAnswer({STATUS_NOT_IN_CONFIG, kNoEntry});
    const auto entries = decodeSetParamsRequest(payload);
    if (!entries)
        return encodeSetParamsAnswer({STATUS_BAD_LENGTH, kNoEntry});
    // The answer names the first refused entry by its index from 0; later entries are neither
    // checked nor counted.
    for (std::size_t i = 0; i < entries->size(); ++i)
        if (const std::uint16_t status = checkWrite((*entries)[i].id, (*entries)[i].value); status != STATUS_OK)
            return encodeSetParamsAnswer({status, static_cast<std::uint8_t>(i)});
    // Taken in request order, so when two entries set the same parameter and index the later one
    // stays.
    for (const BatchEntry& e : *entries) {
        take(written(), e.id, e.value);
        accepted->push_back({e.id, e.value});
    }
    return encodeSetParamsAnswer({STATUS_OK, kNoEntry});
}

std::uint16_t ModuleModel::readValue(std::uint16_t id, std::uint16_t index, std::uint32_t* value) const
{
    // With a staged copy the host reads back its own writes before they take effect.
    const DeviceSettings& values = m_staged ? *m_staged : m_values;
    const ModuleParameter* p = known(id);
    if (!p)
        return STATUS_UNKNOWN_PARAMETER;
    if (index >= p->indexCount)
        return STATUS_OUT_OF_RANGE;
    // Held values always have a wire form: only what the limits let in is taken.
    *value = config::wireValue(*p, index, values.value(*p, index)).value_or(0);
    // Only the answer is altered: a held threshold of 40 reads as 41, and 41 as 40. The index is
    // promoted to int for the comparison, so -1 matches no gate.
    if (id == PARAM_GATE_THRESHOLD && index == m_faults.misreadGate)
        *value ^= 1u << 16; // the threshold's lowest bit, as a stuck memory cell would
    return STATUS_OK;
}

// The value is written only with STATUS_OK; on a refusal it keeps what the caller put there.
std::uint16_t ModuleModel::getParam(const std::vector<std::uint8_t>& payload, std::uint32_t* value) const
{
    if (!m_inConfig)
        return STATUS_NOT_IN_CONFIG;
    if (payload.size() != kGetParamRequest)
        return STATUS_BAD_LENGTH;
    return readValue(getU16(payload.data()), getU16(payload.data() + 2), value);
}

// Every entry or none.
std::vector<std::uint8_t> ModuleModel::getParams(const std::vector<std::uint8_t>& payload) const
{
    if (!m_inConfig)
        return encodeGetParamsAnswer({STATUS_NOT_IN_CONFIG, {}});
    const auto entries = decodeGetParamsRequest(payload);
    if (!entries)
        return encodeGetParamsAnswer({STATUS_BAD_LENGTH, {}});
    GetParamsAnswer answer;
    // In a read request the entry's value field carries the index. The first refusal drops the
    // values gathered so far and answers with the status alone.
    for (const BatchEntry& e : *entries) {
        std::uint32_t value = 0;
        if (const std::uint16_t status = readValue(e.id, static_cast<std::uint16_t>(e.value), &value); status != STATUS_OK)
            return encodeGetParamsAnswer({status, {}});
        answer.values.push_back(value);
    }
    return encodeGetParamsAnswer(answer);
}

// Takes the staged copy only when it is the configuration the host expects; either way
// configuration mode ends. A request of the wrong length changes nothing.
std::uint16_t ModuleModel::commitConfig(const std::vector<std::uint8_t>& payload)
{
    if (m_identity.protocolVersion < kFirstCommitVersion)
        return STATUS_UNKNOWN_COMMAND;
    // Past this check m_staged holds a value, because on a staging module it is set and cleared
    // together with m_inConfig. The copy below relies on that.
    if (!m_inConfig)
        return STATUS_NOT_IN_CONFIG;
    if (payload.size() != kCommitConfigRequest)
        return STATUS_BAD_LENGTH;
    // Computed over the values as the module reads them: a misread cell shows here too.
    DeviceSettings read = *m_staged;
    // The bounds keep the fault from indexing outside the thresholds. Flipping the lowest bit
    // matches what readValue answers for that gate.
    if (m_faults.misreadGate >= 0 && m_faults.misreadGate < kGateCount)
        read.threshold[static_cast<std::size_t>(m_faults.misreadGate)] ^= 1;
    // The altered copy serves the checksum alone; what is taken is the staged copy itself. It must
    // be taken before the reset below.
    const bool expected = config::configurationCrc(read) == getU32(payload.data());
    if (expected)
        m_values = *m_staged;
    m_staged.reset();
    m_inConfig = false;
    return expected ? STATUS_OK : STATUS_CONFIG_DIFFERS;
}

bool ModuleModel::takeRestart()
{
    // Reads and clears in one step, so one RESTART is reported once.
    return std::exchange(m_restartAsked, false);
}

std::optional<Frame> ModuleModel::answer(const Frame& request, std::optional<AcceptedWrite>* accepted)
{
    std::vector<AcceptedWrite> writes;
    auto response = answer(request, &writes);
    accepted->reset();
    // Of a batch with several writes only the last would be reported here.
    if (!writes.empty())
        *accepted = writes.back();
    return response;
}

std::optional<Frame> ModuleModel::answer(const Frame& request, std::vector<AcceptedWrite>* accepted)
{
    accepted->clear();
    if (request.fromModule())
        return std::nullopt;
    // The sequence and command are echoed so that the host can match the answer to its request.
    Frame response{kModuleFlag, request.sequence, request.command, {}};
    auto& out = response.payload;
    const bool batches = this->batches();
    switch (request.command) {
    case CMD_IDENTIFY: {
        const bool ok = request.payload.empty();
        out = encodeIdentifyAnswer(m_identity, ok ? STATUS_OK : STATUS_BAD_LENGTH);
        break;
    }
    // Needs no configuration mode. The length is checked before the first byte is read, and the
    // new mode shows in the next report.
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
    case CMD_ABORT_CONFIG:
        // ABORT_CONFIG means something only where writes are staged; past this check it shares the
        // path of ENTER and EXIT.
        if (!staging()) {
            putU16(out, STATUS_UNKNOWN_COMMAND);
            break;
        }
        [[fallthrough]];
    case CMD_ENTER_CONFIG:
    case CMD_EXIT_CONFIG:
        // Returns before anything changes, so the staged copy and configuration mode both remain.
        // ABORT_CONFIG is not affected by this fault and still leads out.
        if (request.command == CMD_EXIT_CONFIG && m_faults.ignoreExit)
            return std::nullopt;
        if (!request.payload.empty()) {
            putU16(out, STATUS_BAD_LENGTH);
            break;
        }
        // Out of configuration mode (powered off and on since ENTER_CONFIG) a staging module
        // has nothing staged to take: an OK would say it took it.
        if (request.command == CMD_EXIT_CONFIG && staging() && !m_inConfig) {
            putU16(out, STATUS_NOT_IN_CONFIG);
            break;
        }
        // Each ENTER_CONFIG stages a fresh copy: what a host that went away left staged is
        // never taken by the next host's EXIT_CONFIG. Sent again after a lost answer, it
        // comes before any write, and a second EXIT or ABORT finds nothing to do.
        if (request.command == CMD_ENTER_CONFIG && staging())
            m_staged = m_values;
        // Older modules have no staged copy, as their writes already went into m_values. The copy
        // is taken before the next step discards it.
        if (request.command == CMD_EXIT_CONFIG && m_staged)
            m_values = *m_staged;
        if (request.command != CMD_ENTER_CONFIG)
            m_staged.reset();
        m_inConfig = request.command == CMD_ENTER_CONFIG;
        putU16(out, STATUS_OK);
        break;
    case CMD_COMMIT_CONFIG:
        // Outside configuration mode the fault does not apply, and COMMIT_CONFIG gets its ordinary
        // refusal.
        if (m_faults.ignoreExit && m_inConfig)
            return std::nullopt;
        putU16(out, commitConfig(request.payload));
        break;
    case CMD_RESTART:
        if (m_identity.protocolVersion < kFirstCommitVersion)
            putU16(out, STATUS_UNKNOWN_COMMAND);
        else if (!request.payload.empty())
            putU16(out, STATUS_BAD_LENGTH);
        else {
            // The restart is only noted here, so the answer can still go out before the owner acts
            // on takeRestart.
            putU16(out, STATUS_OK);
            m_restartAsked = true;
        }
        break;
    case CMD_SET_PARAM:
        putU16(out, setParam(request.payload, accepted));
        break;
    case CMD_GET_PARAM: {
        // The value follows the status even on a refusal, as 0, so the answer has the same length
        // either way.
        std::uint32_t value = 0;
        putU16(out, getParam(request.payload, &value));
        putU32(out, value);
        break;
    }
    case CMD_SET_PARAMS:
        // Without batches the answer is a bare status, the same as for a command the module does
        // not know.
        if (batches)
            out = setParams(request.payload, accepted);
        else
            putU16(out, STATUS_UNKNOWN_COMMAND);
        break;
    case CMD_GET_PARAMS:
        if (batches && !m_faults.noBatchReads)
            out = getParams(request.payload);
        else
            putU16(out, STATUS_UNKNOWN_COMMAND);
        break;
    default:
        putU16(out, STATUS_UNKNOWN_COMMAND);
    }
    return response;
}

void ModuleModel::powerCycle()
{
    // The mode and the staged copy go together, which commitConfig relies on. The frame and write
    // counts are kept, so the scene goes on where it was and the refuse-write fault does not start
    // over.
    m_inConfig = false;
    m_staged.reset();
    m_reportMode = REPORT_MODE_BASIC;
    m_detection = {};
}

std::optional<Frame> ModuleModel::advanceFrame()
{
    // The first frame is number 0. Measuring and detection also go on in configuration mode; only
    // the report is withheld, so the first one after it reflects all frames in between.
    const GateEnergies energies = sceneEnergies(m_scene, m_frame++);
    m_detection = stepDetection(m_detection, energies, m_values);
    if (m_inConfig)
        return std::nullopt;
    RadarReport report;
    report.engineering = m_reportMode == REPORT_MODE_ENGINEERING;
    report.presence = m_detection.presence ? 1 : 0;
    report.nearestGate = m_detection.nearestGate;
    // The gate energies are filled in for engineering reports only.
    if (report.engineering)
        report.energy = energies;
    return encodeReport(report);
}

std::vector<Frame> ModuleModel::advanceFrames(int count)
{
    // May hold fewer reports than count: ten frames in configuration mode give none, though
    // framesMeasured still grows by ten.
    std::vector<Frame> frames;
    for (int i = 0; i < count; ++i)
        if (auto frame = advanceFrame())
            frames.push_back(std::move(*frame));
    return frames;
}

} // namespace vyrn::sim
