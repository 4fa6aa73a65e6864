// SPDX-License-Identifier: Apache-2.0
#include "bridge/BrokerAddress.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vyrn::bridge {

namespace {

// Splits a broker URL into host, port and TLS flag, from left to right: the scheme, one trailing
// slash, then the host and an optional port. The scheme sets the default port, which a given port
// replaces only after its range check. Refusals go through one lambda that writes the reason and
// returns no address, so a caller never gets a half-filled one.
bool hostCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

} // namespace

std::optional<BrokerAddress> parseBrokerUrl(const std::string& url, std::string* error)
{
    // Writes through error unchecked, so the caller must pass a valid pointer; a successful parse
    // leaves it untouched.
    const auto refuse = [&](const std::string& why) -> std::optional<BrokerAddress> {
        *error = "not a broker URL: " + url + " (" + why + ")";
        return std::nullopt;
    };
    BrokerAddress address;
    std::string rest;
    if (url.rfind("mqtt://", 0) == 0) {
        rest = url.substr(7);
    } else if (url.rfind("mqtts://", 0) == 0) {
        rest = url.substr(8);
        address.tls = true;
        address.port = kMqttsPort;
    } else {
        return refuse("it starts with mqtt:// or mqtts://");
    }
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    std::string portText;
    bool portGiven = false;
    if (!rest.empty() && rest.front() == '[') { // an IPv6 address
        const std::size_t close = rest.find(']');
        if (close == std::string::npos)
            return refuse("an IPv6 address ends in ]");
        address.host = rest.substr(1, close - 1);
        const std::string after = rest.substr(close + 1);
        if (!after.empty() && after.front() != ':')
            return refuse("only :PORT may follow the address");
        portGiven = !after.empty();
        portText = portGiven ? after.substr(1) : "";
        if (address.host.empty() || !std::all_of(address.host.begin(), address.host.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
            }))
            return refuse("not an IPv6 address");
    } else {
        // The first colon ends the host, so an IPv6 address without brackets, such as fe80::1,
        // gives host fe80 and port text :1, which is refused below.
        const std::size_t colon = rest.find(':');
        address.host = rest.substr(0, colon);
        portGiven = colon != std::string::npos;
        if (portGiven)
            portText = rest.substr(colon + 1);
        if (address.host.empty())
            return refuse("no host");
        if (!std::all_of(address.host.begin(), address.host.end(), hostCharacter))
            return refuse("a host name has letters, digits, dots and dashes only");
    }
    if (portGiven) {
        int port = 0;
        const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // from_chars reads 1883 out of 1883x and reports success; the end check is what refuses
        // it.
        if (portText.empty() || ec != std::errc() || end != portText.data() + portText.size() || port < 1
            || port > 65535)
            return refuse("the port is a number from 1 to 65535");
        address.port = port;
    }
    return address;
}

} // namespace vyrn::bridge
