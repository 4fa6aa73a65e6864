// SPDX-License-Identifier: Apache-2.0
#include "operations/PlantDatabase.h"

#include <cctype>

namespace vyrn::ops {

// Reads a database address from its URL form and writes it back without the password.
// parseDatabaseUrl cuts the text at the first '@' and the first '/', then takes the port and the
// brackets off the host. Each failed check leaves through refuse, which fills error and returns
// nothing, so error must point to a string.
std::string DatabaseAddress::text() const
{
    return "postgresql://" + user + "@" + host + (port.empty() ? "" : ":" + port) + "/" + database;
}

std::optional<DatabaseAddress> parseDatabaseUrl(const std::string& url, std::string* error)
{
    // A password typed into the address is not repeated in the message.
    std::string shown = url;
    if (const std::size_t at = shown.find('@'), colon = shown.find(':', shown.find("//") + 1);
        at != std::string::npos && colon < at)
        shown.replace(colon + 1, at - colon - 1, "...");
    const auto refuse = [&](const std::string& why) {
        *error = "not a database address (postgresql://USER@HOST[:PORT]/DB): " + shown + ": " + why;
        return std::nullopt;
    };
    std::string rest;
    for (const char* scheme : {"postgresql://", "postgres://"})
        if (url.rfind(scheme, 0) == 0)
            rest = url.substr(std::char_traits<char>::length(scheme));
    if (rest.empty())
        return refuse("it does not start with postgresql://");
    const std::size_t at = rest.find('@');
    const std::size_t slash = rest.find('/');
    // An '@' after the first slash belongs to the path and does not end a user name.
    if (at == std::string::npos || (slash != std::string::npos && slash < at))
        return refuse("no USER@ before the host");
    if (slash == std::string::npos)
        return refuse("no /DB after the host");
    DatabaseAddress address;
    address.user = rest.substr(0, at);
    std::string host = rest.substr(at + 1, slash - at - 1);
    address.database = rest.substr(slash + 1);
    if (address.user.find(':') != std::string::npos)
        return refuse("a password does not go in the address: give it in PGPASSFILE or --password-file");
    if (address.user.empty())
        return refuse("the user is empty");
    // An IPv6 host stands in brackets: its colons are not the port's.
    const std::size_t bracket = host.rfind(']');
    // In [::1]:5432 the last colon comes after the bracket and starts a port; in [::1] it comes
    // before it, so there is none.
    if (const std::size_t colon = host.rfind(':');
        colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        address.port = host.substr(colon + 1);
        host.resize(colon);
        // Length and digits are tested before std::stoi, which would throw on an empty or too
        // large number. 99999 gets through to the range test and fails there.
        if (address.port.empty() || address.port.size() > 5
            || address.port.find_first_not_of("0123456789") != std::string::npos || std::stoi(address.port) < 1
            || std::stoi(address.port) > 65535)
            return refuse("the port is not a number from 1 to 65535");
    }
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty())
        return refuse("the host is empty");
    address.host = host;
    if (address.database.empty())
        return refuse("the database name is empty");
    // Nothing is percent-decoded and no parameters are read, so their marks are refused instead of
    // becoming part of a name. A '/' can only turn up in the database name, as in DB/more, since
    // the cut was at the first one.
    for (const std::string* part : {&address.user, &address.host, &address.database})
        for (const char c : *part)
            if (std::iscntrl(static_cast<unsigned char>(c)) || c == ' ' || c == '?' || c == '#' || c == '/'
                || c == '%')
                return refuse(std::string("the character '") + c + "' is not taken here");
    return address;
}

} // namespace vyrn::ops
