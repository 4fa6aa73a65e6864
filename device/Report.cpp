// SPDX-License-Identifier: Apache-2.0
#include "device/Report.h"

#include "device/Protocol.h"

namespace vyrn::device::protocol {

// Translates between frames and reports over one payload layout, presence then nearest gate then
// any 16-bit gate energies, so a layout change must touch both functions.
std::optional<RadarReport> decodeReport(const Frame& frame)
{
    if (!frame.fromModule())
        return std::nullopt;
    RadarReport report;
    if (frame.command == CMD_REPORT) {
        if (frame.payload.size() != kReportPayload)
            return std::nullopt;
    } else if (frame.command == CMD_ENGINEERING_REPORT) {
        if (frame.payload.size() != kEngineeringReportPayload)
            return std::nullopt;
        report.engineering = true;
        // Energies follow the two leading bytes, so gate 3 is read from offset 2 + 2 * 3 = 8.
        for (std::size_t g = 0; g < report.energy.size(); ++g)
            report.energy[g] = getU16(frame.payload.data() + 2 + 2 * g);
    } else {
        return std::nullopt;
    }
    report.presence = frame.payload[0];
    report.nearestGate = frame.payload[1];
    return report;
}

Frame encodeReport(const RadarReport& report)
{
    Frame frame{kModuleFlag, 0, report.engineering ? CMD_ENGINEERING_REPORT : CMD_REPORT, {}};
    frame.payload = {report.presence, report.nearestGate};
    // Appending in gate order matches the offsets decodeReport reads; without the engineering
    // flag, energies in the report are dropped.
    if (report.engineering)
        for (std::uint16_t e : report.energy)
            putU16(frame.payload, e);
    return frame;
}

} // namespace vyrn::device::protocol
