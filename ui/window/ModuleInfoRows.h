// SPDX-License-Identifier: Apache-2.0
// The rows of what a module says of itself, from whichever fields its identity type has:
// the version-4 ones (hardware id, slots) show as soon as the identity carries them.
#pragma once

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace vyrn::ui {

// One line of what the module says: its label and the value as shown.
struct ModuleInfoRow
{
    QString label;
    QString value;
};

namespace moduleinfo {

inline QString text(const char* source) { return QCoreApplication::translate("ModuleInformation", source); }

inline QString hex(std::uint64_t value, int digits)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// A field the identity may carry plainly or as an optional: its value when present.
template <typename Field>
std::optional<std::uint64_t> present(const Field& field)
{
    if constexpr (requires { field.has_value(); }) {
        if (!field.has_value())
            return std::nullopt;
        return static_cast<std::uint64_t>(*field);
    } else {
        return static_cast<std::uint64_t>(field);
    }
}

} // namespace moduleinfo

// The rows the identity has, in order; a field the module did not send has no row.
template <typename Identity>
std::vector<ModuleInfoRow> moduleInfoRowsOf(const Identity& identity)
{
    using moduleinfo::hex;
    using moduleinfo::present;
    using moduleinfo::text;
    std::vector<ModuleInfoRow> rows{{text("Firmware version"), hex(identity.firmwareVersion, 8)}};
    if (const auto serial = present(identity.serialNumber))
        rows.push_back({text("Serial number"), QString::number(*serial)});
    rows.push_back({text("Protocol version"), QString::number(identity.protocolVersion)});
    if (identity.protocolVersion < 4)
        return rows;
    rows.push_back({text("Hardware id"), hex(identity.hardwareId, 4)});
    rows.push_back({text("Running slot"), QString::number(identity.runningSlot)});
    rows.push_back({text("Slot state"), identity.slotState == 0 ? text("confirmed") : text("trial (not confirmed yet)")});
    rows.push_back({text("Slot capacity"), text("%1 bytes").arg(identity.slotCapacity)});
    return rows;
}

} // namespace vyrn::ui
