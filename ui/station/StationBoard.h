// SPDX-License-Identifier: Apache-2.0
// What the station window shows, as plain values: a tile per port, the run's counters and
// the last records. Fed from the station's hooks on the window's thread.
#pragma once

#include "operations/Station.h"
#include "operations/StationRecords.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vyrn::ui {

// NotLogged: the record could not be written; whatever the module holds, it is no pass.
enum class TileState {
    Waiting,
    Working,
    Pass,
    Fail,
    NoAnswer,
    NotLogged
};

// Why a module failed, as the window words it; `detail` keeps the exact technical cause.
enum class FailCause {
    None,
    NotOpened,
    Refused,
    WentAway,
    StillInConfig,
    ReadsBackWrong,
    VerifyIncomplete,
    FirmwareNotUpdated
};

struct StationTile
{
    std::string port;
    TileState state = TileState::Waiting;
    int done = 0;
    int total = 0;
    std::optional<std::uint32_t> serial;
    FailCause cause = FailCause::None;
    RadarDeviceError error;                                  // for NotOpened
    ops::ApplyState failure = ops::ApplyState::NotConnected; // what a failed apply left on the module
    std::string detail;
    bool repeated = false;
    bool silentPort = false;   // NotLogged: the record was of a port on which nothing answered
    bool passedBefore = false; // Pass: it passed before a restart, and was not configured again
    bool unplugged = false;    // Fail: its port went during the write; kept until the next module there
};

struct StationRow
{
    std::string time; // local, hh:mm:ss
    std::string port;
    TileState result = TileState::Pass;
    std::optional<std::uint32_t> serial;
    std::string detail;
    FailCause cause = FailCause::None;
    RadarDeviceError error;
    ops::ApplyState failure = ops::ApplyState::NotConnected;
    bool silentPort = false;
    bool passedBefore = false;
};

class StationBoard
{
public:
    static constexpr std::size_t kLastRows = 50;

    // The ports of a round: a new one gets a waiting tile at the end; one no longer listed
    // keeps its place, waiting, so that no tile moves during a run.
    void listed(const std::vector<std::string>& ports);
    void progress(const std::string& port, int done, int total);
    void configured(const ops::ModuleResult& result, const ops::StationEntry& entry, const std::string& time);
    void silent(const std::string& port, const ops::StationEntry& entry, const std::string& time);
    // A port that cannot be used (another program or station holds it): said on its tile
    // while it waits.
    void portProblem(const std::string& port, const RadarDeviceError& error);
    // A module found at the start that passed before with these settings and still holds them.
    void stillPassed(const ops::ModuleResult& result, const std::string& time);
    // The module a tile shows has gone: the port waits for the next one, the result stays
    // in the last records. A module that went during its write keeps its FAIL, unplugged.
    void checked(const std::string& port, ops::PortCheck check);

    const std::vector<StationTile>& tiles() const { return m_tiles; }
    const std::deque<StationRow>& rows() const { return m_rows; } // newest first
    int passed() const { return m_passed; }                       // modules: a serial number that passes again counts once
    int failed() const { return m_failed; }
    int noAnswer() const { return m_noAnswer; }
    int notLogged() const { return m_notLogged; }       // counted apart from passed and failed
    int passedBefore() const { return m_passedBefore; } // counted apart: they have no record of this run
    int inProgress() const;

private:
    StationTile& tile(const std::string& port);
    void moduleGone(StationTile& t);
    void addRow(StationRow row);

    std::vector<StationTile> m_tiles;
    std::deque<StationRow> m_rows;
    int m_passed = 0;
    std::set<std::uint32_t> m_passedSerials;
    int m_failed = 0;
    int m_noAnswer = 0;
    int m_notLogged = 0;
    int m_passedBefore = 0;
};

FailCause failCauseOf(const ops::ModuleResult& result);

} // namespace vyrn::ui
