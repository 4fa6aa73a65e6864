// SPDX-License-Identifier: Apache-2.0
// Kelto_DataProcess: the radar module on a serial port. Results are 32-bit integers,
// nonzero for success.
//
// Every request is idempotent, so one whose answer does not come within the call's timeout,
// or comes damaged (bad CRC), is sent again: at least three sends in all (the first and two
// retries), or `attempts` when a call is given more. A damaged answer is sent again at
// once; only silence waits out the timeout. So every call returns within its budget of
// sends x timeout: open, StartCmdMode and StopCmdMode 3 x 150 ms, a write 3 x 2000 ms, a
// read 3 x its timeout. Only the answer to the latest send is taken.
#pragma once

#include "device/DeviceError.h"
#include "device/Identity.h"
#include "device/Report.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

struct RadarDevice;
using RadarDeviceHandle = RadarDevice*;

RadarDeviceHandle Kelto_Interface_RadarDevice_Serial_Create();

// Opens the port 8N1 without flow control (parity 0, flowControl 0) at `speed` and asks
// the module to identify itself: up to max(`attempts`, 3) tries of `timeoutMs` each.
// Nonzero when the module answered. Port number n is the n-th serial port,
// /dev/ttyS(n - 1), the way COM ports are numbered; -1 means no port was selected.
std::int32_t Kelto_Interface_RadarDevice_Serial_OpenByPortNum(RadarDeviceHandle handle,
                                                              std::int32_t portNumber,
                                                              std::int32_t speed,
                                                              std::int32_t attempts,
                                                              std::int32_t parity,
                                                              std::int32_t flowControl,
                                                              std::int32_t timeoutMs);
// The same by name: "ttyUSB0" (in /dev) or a path such as "/dev/serial/by-id/...".
std::int32_t Kelto_Interface_RadarDevice_Serial_OpenByPortName(RadarDeviceHandle handle,
                                                               const char* portName,
                                                               std::int32_t speed,
                                                               std::int32_t attempts,
                                                               std::int32_t parity,
                                                               std::int32_t flowControl,
                                                               std::int32_t timeoutMs);

// Nonzero from a successful open until the close, or until the port reports an error.
std::int32_t Kelto_Interface_RadarDevice_IsConnected(RadarDeviceHandle handle);
std::int32_t Kelto_Interface_RadarDevice_Serial_Close(RadarDeviceHandle handle);

// Enters the module's configuration mode: up to max(`attempts`, 3) tries of `timeoutMs` each.
std::int32_t Kelto_Interface_RadarDevice_StartCmdMode(RadarDeviceHandle handle,
                                                      std::int32_t attempts,
                                                      std::int32_t timeoutMs);
// Writes one parameter; kind 7 with count 1 is the only request the module knows.
// Nonzero only when the module took the value within `timeoutMs`.
std::int32_t Kelto_Interface_RadarDevice_Protocol_SetParameter(RadarDeviceHandle handle,
                                                               std::int32_t kind,
                                                               std::int32_t count,
                                                               const std::uint16_t* parameterId,
                                                               const std::uint32_t* value,
                                                               std::int32_t timeoutMs);
// Reads one parameter back in the form SetParameter takes (index: the gate for id 4).
std::int32_t Kelto_Interface_RadarDevice_Protocol_GetParameter(RadarDeviceHandle handle,
                                                               std::uint16_t parameterId,
                                                               std::uint16_t index,
                                                               std::uint32_t* value,
                                                               std::int32_t timeoutMs);
// Writes `count` parameters (1 to 10), in order, nonzero only when every one was taken.
// On a module that takes batches (protocol version 3) it is one SET_PARAMS, checked whole by
// the module: a refused batch takes nothing (lastError Refused with the module's status;
// follow it with AbortCmdMode), and a batch takes effect only at StopCmdMode. On a module
// without batches (versions 1 and 2, or one that answers SET_PARAMS "unknown command", after
// which the connection stops asking) it is one SET_PARAM per value, as SetParameter sends,
// stopping at the first that fails; those before it were taken at once. `failedEntry`
// (may be null) receives -1 on success, else the entry the failure belongs to: the refused
// one, or, on the batch path, 0 when the module named none or did not answer.
// `timeoutMs` is each request's, sent up to 3 times.
std::int32_t Kelto_Interface_RadarDevice_Protocol_SetParameters(RadarDeviceHandle handle,
                                                                std::int32_t count,
                                                                const std::uint16_t* parameterIds,
                                                                const std::uint32_t* values,
                                                                std::int32_t* failedEntry,
                                                                std::int32_t timeoutMs);
// Reads `count` parameters (1 to 15) in the form SetParameter takes, `indexes[i]` as
// GetParameter's index: one GET_PARAMS on a module that takes batches, else one GET_PARAM
// each. `values` is written only when every value was read.
std::int32_t Kelto_Interface_RadarDevice_Protocol_GetParameters(RadarDeviceHandle handle,
                                                                std::int32_t count,
                                                                const std::uint16_t* parameterIds,
                                                                const std::uint16_t* indexes,
                                                                std::uint32_t* values,
                                                                std::int32_t timeoutMs);
// Nonzero while the connection sends batches: the module stages every write from
// StartCmdMode and takes them all together at StopCmdMode, or none at AbortCmdMode or at a
// loss of power. Zero on a module that takes each write at once.
std::int32_t Kelto_Interface_RadarDevice_UsesBatches(RadarDeviceHandle handle);
// The batch command that a module announcing protocol version 3 answered "unknown command"
// since the port was opened: SET_PARAMS once it refused that one (its writes are then taken
// one by one), else GET_PARAMS; 0 when it refused none.
std::uint16_t Kelto_Interface_RadarDevice_RefusedBatchCommand(RadarDeviceHandle handle);
// From when `*stop` turns true, requests fail as Interrupted without being sent, and one
// waiting for its answer stops waiting within 50 ms (requestSent tells whether it went out).
// StopCmdMode and AbortCmdMode are still sent, with their own budget: leaving configuration
// mode is what stopping needs. `stop` may be set from another thread; null: never stop. The
// pointer is kept until it is set again.
void Kelto_Interface_RadarDevice_SetStop(RadarDeviceHandle handle, const std::atomic<bool>* stop);
// Discards what the module staged since StartCmdMode and leaves configuration mode (ABORT_CONFIG):
// up to 3 tries of 150 ms; ConfigModeNotLeft when unconfirmed, as StopCmdMode. Only for a
// connection that UsesBatches; otherwise InvalidArgument and nothing is sent.
std::int32_t Kelto_Interface_RadarDevice_AbortCmdMode(RadarDeviceHandle handle);
// Leaves configuration mode: up to 3 tries of 150 ms. When the module does not confirm it (no
// answer, or a refusal) the cause is ConfigModeNotLeft: it may still be in configuration mode;
// but a module that answers the first send it is not in configuration mode (status 1) has
// left it already, without taking anything staged (Refused).
std::int32_t Kelto_Interface_RadarDevice_StopCmdMode(RadarDeviceHandle handle);
// Nonzero while the connection commits: a version-4 module that takes batches checks a staged
// configuration against the host's CRC-32 before it takes it (COMMIT_CONFIG).
std::int32_t Kelto_Interface_RadarDevice_Commits(RadarDeviceHandle handle);
// On a connection that Commits, one exchange: ENTER_CONFIG, SET_PARAMS with entries 1 to 10
// and with the rest (`count` 1 to 20), and COMMIT_CONFIG with `crc`, the CRC-32 of the
// configuration the module is to hold, in one write; then their answers. An answer lost or
// damaged sends the whole write again (3 sends in all, each waiting up to `timeoutMs`).
// Nonzero only when COMMIT_CONFIG answered OK: the module took the configuration of `crc`.
// Else lastError, and the module kept its configuration unless the answer never came:
// Refused with status 6 (its staged configuration differed), or with the status of the
// first refused batch (`failedEntry`, may be null: its entry; -1 when none); NoAnswer or
// Interrupted when the answers did not all come (the module may hold either configuration,
// and may still be in configuration mode: AbortCmdMode tells). A module that answers
// SET_PARAMS "unknown command" ends the connection's batches, as SetParameters does.
std::int32_t Kelto_Interface_RadarDevice_CommitParameters(RadarDeviceHandle handle, std::int32_t count,
                                                          const std::uint16_t* parameterIds,
                                                          const std::uint32_t* values, std::uint32_t crc,
                                                          std::int32_t* failedEntry, std::int32_t timeoutMs);
// RESTART, sent once (150 ms for its answer): a module of version 4 answers, falls silent for
// its restart time (up to 2 s) and then serves as after power-up. Poll with Identify.
std::int32_t Kelto_Interface_RadarDevice_Restart(RadarDeviceHandle handle);
// One IDENTIFY on the open connection, sent once with `timeoutMs` for its answer; on an
// answer, what GetIdentity gives is what the module says now.
std::int32_t Kelto_Interface_RadarDevice_Identify(RadarDeviceHandle handle, std::int32_t timeoutMs);
// Closes the port when open and releases the handle; null is accepted.
std::int32_t Kelto_Interface_RadarDevice_Serial_Destroy(RadarDeviceHandle handle);

// Requests sent again (answer lost or damaged) since the port was last opened.
std::int32_t Kelto_Interface_RadarDevice_GetRetryCount(RadarDeviceHandle handle);

// Why the last failing call failed; code None after a call that succeeded.
RadarDeviceError Kelto_Interface_RadarDevice_GetLastError(RadarDeviceHandle handle);

// What the module said of itself when it was opened.
// False (lastError NotConnected) unless a successful open came before.
bool Kelto_Interface_RadarDevice_GetIdentity(RadarDeviceHandle handle, RadarModuleIdentity* identity);

// Switches what the module reports each frame: 0 presence only, 1 with gate energies.
// Nonzero when the module took it; a version-1 module refuses it (Refused, status 2).
std::int32_t Kelto_Interface_RadarDevice_SetReportMode(RadarDeviceHandle handle, std::uint8_t mode,
                                                       std::int32_t timeoutMs);

using RadarReportCallback = std::function<void(const RadarReport& report)>;
// Reads what has arrived without waiting and hands each whole report to `callback`, in
// order; a frame cut short waits in the handle for the next call. The number of reports,
// 0 when none (or not connected; a port that reports an error is marked gone).
// The callback may close the handle; the drain then ends after it.
std::int32_t Kelto_Interface_RadarDevice_DrainReports(RadarDeviceHandle handle,
                                                      const RadarReportCallback& callback);
// The open port's descriptor, to wait for bytes on (readable: call DrainReports); -1 when
// closed. Only for waiting: reading it directly would lose bytes to the handle's buffer.
int Kelto_Interface_RadarDevice_PollFd(RadarDeviceHandle handle);
// Waits up to `timeoutMs` for bytes (then call DrainReports), on every platform. Nonzero
// when bytes arrived; 0 when the time passed or the port reports an error (IsConnected tells).
std::int32_t Kelto_Interface_RadarDevice_WaitReadable(RadarDeviceHandle handle, std::int32_t timeoutMs);

// Resent: a request sent again because the answer to its previous send was lost or damaged.
enum class RadarTraceDirection {
    Sent,
    Received,
    Resent
};
// Sees every frame written and every whole frame read, as its bytes on the wire.
using RadarTraceCallback =
    std::function<void(RadarTraceDirection direction, const std::uint8_t* bytes, std::size_t size)>;
void Kelto_Interface_RadarDevice_SetTraceCallback(RadarDeviceHandle handle, RadarTraceCallback callback);
