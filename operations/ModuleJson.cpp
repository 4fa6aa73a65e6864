// SPDX-License-Identifier: Apache-2.0
#include "operations/ModuleJson.h"

#include "operations/ModuleStatus.h"

namespace vyrn::ops {

namespace {

// Without a default case, a compiler that checks switches can point out a new ModuleOutcome not
// named here; the return at the end serves only values outside the enum.
const char* outcomeName(ModuleOutcome outcome)
{
    switch (outcome) {
    case ModuleOutcome::Succeeded: return "succeeded";
    case ModuleOutcome::NotOpened: return "not_opened";
    case ModuleOutcome::WriteFailed: return "write_failed";
    case ModuleOutcome::VerifyDiffers: return "verify_differs";
    case ModuleOutcome::VerifyFailed: return "verify_failed";
    }
    return "unknown";
}

template <typename T>
nlohmann::ordered_json orNull(const std::optional<T>& value)
{
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// Null as a whole when no verify took place. Otherwise all five keys are present, and those that
// do not apply hold null, so a script can look them up without testing for them first.
nlohmann::ordered_json verifyJson(const std::optional<VerifyResult>& verify)
{
    if (!verify)
        return nullptr;
    nlohmann::ordered_json v;
    v["result"] = verify->outcome == VerifyOutcome::Matched   ? "matched"
                  : verify->outcome == VerifyOutcome::Differs ? "differs"
                                                              : "failed";
    v["id"] = verify->stoppedAt ? nlohmann::ordered_json(verify->stoppedAt->id) : nlohmann::ordered_json(nullptr);
    v["value"] = verify->stoppedAt ? nlohmann::ordered_json(verify->stoppedAt->value) : nlohmann::ordered_json(nullptr);
    // Given only for a difference, where it stands against "value": 10 written and 12 found gives
    // "value":10,"read_back":12. With any other outcome there is no differing value to show.
    v["read_back"] = verify->outcome == VerifyOutcome::Differs ? nlohmann::ordered_json(verify->readBack)
                                                               : nlohmann::ordered_json(nullptr);
    v["method"] = verify->method == VerifyMethod::ModuleCrc ? "module_crc" : "read_back";
    return v;
}

nlohmann::ordered_json writeJson(const ParameterWrite& w)
{
    // nlohmann turns a braced list into an object when each element is a pair that starts with a
    // string, so this gives {"id":5,"value":1} and not nested arrays.
    return {{"id", w.id}, {"value", w.value}};
}

nlohmann::ordered_json writesJson(const std::vector<ParameterWrite>& writes)
{
    // Made an array explicitly: a default-constructed value is null, and an empty list would then
    // print as null instead of [].
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ParameterWrite& w : writes)
        list.push_back(writeJson(w));
    return list;
}

} // namespace

nlohmann::ordered_json moduleJson(const ModuleResult& r)
{
    nlohmann::ordered_json writes = nlohmann::ordered_json::array();
    for (const WriteAttempt& w : r.writes)
        writes.push_back({{"id", w.write.id}, {"value", w.write.value}, {"accepted", w.accepted}});
    const int status = moduleStatus(r);
    // Keys in the order written here, so a person reading the log finds the port first.
    nlohmann::ordered_json ordered;
    ordered["port"] = r.port;
    const nlohmann::ordered_json none(nullptr);
    ordered["protocol_version"] = r.identity ? nlohmann::ordered_json(r.identity->protocolVersion) : none;
    ordered["firmware_version"] = r.identity ? nlohmann::ordered_json(r.identity->firmwareVersion) : none;
    // Null in two cases: the port gave no identity, or the module identified itself without a
    // serial number.
    ordered["serial_number"] = r.identity ? orNull(r.identity->serialNumber) : none;
    ordered["outcome"] = outcomeName(r.outcome);
    ordered["writes"] = writes;
    ordered["verify"] = verifyJson(r.apply.verify);
    // What a failed apply left on the module: a script tells a discarded apply from a partial one.
    const char* failure = status == 0 ? nullptr : failureName(r.apply.state);
    // The name is tested before it is wrapped, since a null char pointer cannot become a JSON
    // string.
    ordered["failure"] = failure ? nlohmann::ordered_json(failure) : none;
    // The writes by what became of them: in effect (staged, for old_or_new), not taken (refused
    // or never sent), sent without an answer.
    ordered["written"] = writesJson(r.apply.written);
    ordered["refused"] = r.apply.refused ? writeJson(*r.apply.refused) : none;
    ordered["unknown"] = writesJson(r.apply.unknown);
    ordered["contradiction"] =
        r.apply.contradiction ? nlohmann::ordered_json(contradictionText(*r.apply.contradiction)) : none;
    ordered["exit_status"] = status;
    ordered["error"] = status == 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(resultCause(r));
    ordered["duration_ms"] = r.durationMs;
    ordered["retries"] = r.retries;
    return ordered;
}

std::string jsonLine(const nlohmann::ordered_json& value, JsonSpacing spacing)
{
    const auto dump = [](const nlohmann::ordered_json& v) {
        // An indent of -1 keeps the text on one line, and line feeds inside strings come out
        // escaped. The library's default handler would throw on invalid UTF-8, so replace is asked
        // for.
        return v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    };
    // Also where the recursion ends: numbers, strings, booleans and null have no spacing to add.
    if (spacing == JsonSpacing::Compact || !value.is_structured())
        return dump(value);
    std::string line(1, value.is_object() ? '{' : '[');
    const char* separator = "";
    for (auto item = value.begin(); item != value.end(); ++item) {
        line += separator;
        separator = ", ";
        // key() may be called only on an object's iterator; on an array's it throws. Dumping the
        // key adds its quotes and escapes, so {"a":[1,2]} becomes {"a": [1, 2]}.
        if (value.is_object())
            line += dump(item.key()) + ": ";
        line += jsonLine(item.value(), spacing);
    }
    return line + (value.is_object() ? '}' : ']');
}

} // namespace vyrn::ops
