// SPDX-License-Identifier: Apache-2.0
// Where the bridge finds its broker: mqtt://HOST[:PORT] or mqtts://HOST[:PORT].
#pragma once

#include <optional>
#include <string>

namespace vyrn::bridge {

struct BrokerAddress
{
    std::string host;
    int port = 1883;
    bool tls = false;
    bool operator==(const BrokerAddress&) const = default;
};

inline constexpr int kMqttPort = 1883;
inline constexpr int kMqttsPort = 8883;

// The address `url` names; none with `error` set to why it is not one.
std::optional<BrokerAddress> parseBrokerUrl(const std::string& url, std::string* error);

} // namespace vyrn::bridge
