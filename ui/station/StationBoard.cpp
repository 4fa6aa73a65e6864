// SPDX-License-Identifier: Apache-2.0
#include "ui/station/StationBoard.h"

#include "operations/ModuleStatus.h"

#include <algorithm>

namespace vyrn::ui {

using ops::ModuleOutcome;
using ops::ModuleResult;
using ops::PortCheck;
using ops::StationEntry;
using ops::resultCause;

// Keeps what the station window shows and turns the station's events into it. Each event finds or
// makes its port's tile, rewrites it and, when it is a result, moves a counter and puts a row at
// the front of the last records. A tile is reset when its module goes, while its row stays.
// Nothing here locks, so the calls must come from one thread, in the order in which the events
// happened.
FailCause failCauseOf(const ModuleResult& r)
{
    switch (r.outcome) {
    case ModuleOutcome::Succeeded: return FailCause::None;
    case ModuleOutcome::NotOpened: return FailCause::NotOpened;
    case ModuleOutcome::WriteFailed:
        if (r.error.code == RadarDeviceErrorCode::ConfigModeNotLeft)
            return FailCause::StillInConfig;
        // A failed write that is neither a refusal nor a module stuck in configuration mode counts
        // as a module that went away.
        return r.error.code == RadarDeviceErrorCode::Refused ? FailCause::Refused : FailCause::WentAway;
    case ModuleOutcome::VerifyDiffers: return FailCause::ReadsBackWrong;
    case ModuleOutcome::VerifyFailed:
        return r.error.code == RadarDeviceErrorCode::ConfigModeNotLeft ? FailCause::StillInConfig
                                                                       : FailCause::VerifyIncomplete;
    case ModuleOutcome::FirmwareFailed: return FailCause::FirmwareNotUpdated;
    }
    return FailCause::NotOpened;
}

namespace {

StationTile freshTile(const std::string& port, TileState state = TileState::Waiting, int done = 0, int total = 0)
{
    StationTile tile;
    tile.port = port;
    tile.state = state;
    tile.done = done;
    tile.total = total;
    return tile;
}

} // namespace

// Finds the port's tile or appends a waiting one. The reference holds until the next new port, as
// push_back may move the tiles.
StationTile& StationBoard::tile(const std::string& port)
{
    const auto it = std::find_if(m_tiles.begin(), m_tiles.end(), [&](const StationTile& t) { return t.port == port; });
    if (it != m_tiles.end())
        return *it;
    m_tiles.push_back(freshTile(port));
    return m_tiles.back();
}

void StationBoard::listed(const std::vector<std::string>& ports)
{
    // A set, since each tile's port is looked up in it. A tile at work is left alone even when its
    // port is not listed: its result is still to come.
    const std::set<std::string> names(ports.begin(), ports.end());
    for (StationTile& t : m_tiles)
        if (!names.count(t.port) && t.state != TileState::Working)
            moduleGone(t);
    for (const std::string& port : ports)
        tile(port);
}

void StationBoard::progress(const std::string& port, int done, int total)
{
    StationTile& t = tile(port);
    // The whole tile is replaced, so the serial number, cause and unplugged mark of the previous
    // module go with the first step of the next.
    t = freshTile(port, TileState::Working, done, total);
}

void StationBoard::addRow(StationRow row)
{
    // Newest in front; the 51st row pushes the oldest out.
    m_rows.push_front(std::move(row));
    if (m_rows.size() > kLastRows)
        m_rows.pop_back();
}

void StationBoard::configured(const ModuleResult& r, const StationEntry& entry, const std::string& time)
{
    StationTile& t = tile(r.port);
    // Whether the record was written is asked first: a pass that could not be logged shows as
    // NotLogged.
    t.state = !entry.logged ? TileState::NotLogged : entry.pass ? TileState::Pass
                                                                : TileState::Fail;
    t.serial = entry.serial;
    t.repeated = entry.repeated;
    t.error = r.error;
    t.failure = r.apply.state;
    t.cause = failCauseOf(r);
    t.detail = entry.logged ? resultCause(r) : entry.cause;
    t.silentPort = false;
    t.passedBefore = false;
    // The bar ends full, whether the module passed or not.
    t.done = t.total;
    // A record not written is neither a pass nor a failure, as vyrnctl counts it: the station stops.
    if (!entry.logged)
        ++m_notLogged;
    else if (!entry.pass)
        ++m_failed;
    else if (!entry.serial || m_passedSerials.insert(*entry.serial).second)
        ++m_passed; // without a serial number a pass cannot be matched to an earlier one
    addRow(StationRow{time, r.port, t.state, t.serial, t.detail, t.cause, t.error, t.failure});
}

void StationBoard::silent(const std::string& port, const StationEntry& entry, const std::string& time)
{
    // The tile is started afresh, so nothing of an earlier module stays on a port that does not
    // answer.
    StationTile& t = tile(port);
    t = freshTile(port, entry.logged ? TileState::NoAnswer : TileState::NotLogged);
    t.detail = entry.logged ? std::string("no answer: the port is there but no module answers on it") : entry.cause;
    t.silentPort = true;
    (entry.logged ? m_noAnswer : m_notLogged)++;
    addRow(StationRow{time, port, t.state, std::nullopt, t.detail, FailCause::None, {}, ops::ApplyState::NotConnected, true});
}

void StationBoard::portProblem(const std::string& port, const RadarDeviceError& error)
{
    StationTile& t = tile(port);
    // A result or a module at work is not overwritten by trouble with the port.
    if (t.state != TileState::Waiting)
        return;
    t.error = error;
    t.detail = error.message;
}

void StationBoard::stillPassed(const ModuleResult& r, const std::string& time)
{
    StationTile& t = tile(r.port);
    t = freshTile(r.port, TileState::Pass);
    t.serial = ops::serialNumberOf(r);
    t.passedBefore = true;
    t.detail = "passed before with these settings and reads them back; not configured again";
    ++m_passedBefore;
    addRow(StationRow{time, r.port, TileState::Pass, t.serial, t.detail, FailCause::None, {}, ops::ApplyState::NotConnected, false, true});
}

void StationBoard::checked(const std::string& port, PortCheck check)
{
    if (check != PortCheck::Gone)
        return;
    // A silent port keeps its tile here, as no module was seen on it that could go; listed()
    // clears it once the port is no longer listed.
    StationTile& t = tile(port);
    if (t.state == TileState::Pass || t.state == TileState::Fail || t.state == TileState::NotLogged)
        moduleGone(t);
}

// An operator who pulled a module in the middle of its write must still see that it failed.
void StationBoard::moduleGone(StationTile& t)
{
    // The tile stays red for the operator; progress() clears it when the next module is written.
    if (t.state == TileState::Fail && t.cause == FailCause::WentAway)
        t.unplugged = true;
    else
        t = freshTile(t.port);
}

int StationBoard::inProgress() const
{
    return static_cast<int>(
        std::count_if(m_tiles.begin(), m_tiles.end(), [](const StationTile& t) { return t.state == TileState::Working; }));
}

} // namespace vyrn::ui
