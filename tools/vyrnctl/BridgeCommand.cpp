// SPDX-License-Identifier: Apache-2.0
// vyrnctl bridge: every module on the given ports as a device of a home-automation
// controller, over MQTT, until SIGINT or SIGTERM.
#include "tools/vyrnctl/Commands.h"

#include "bridge/Bridge.h"
#include "bridge/BrokerAddress.h"
#include "device/Protocol.h"
#include "support/SafeFile.h"
#include "support/System.h"
#include "tools/vyrnctl/Console.h"
#include "tools/vyrnctl/ExitCodes.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace vyrn::ctl {

using ops::EXIT_FAILURE_OTHER;
using ops::EXIT_OK;
using ops::EXIT_USAGE;

namespace {

constexpr int kExitLoginRefused = 3;
constexpr std::size_t kMaxPasswordBytes = 4096;

std::atomic<bool> g_stop{false};

extern "C" void requestBridgeStop(int)
{
    g_stop = true;
}

// The file's first line, without its line end.
bool readPassword(const std::string& path, std::string* password, std::string* error)
{
    std::string bytes;
    const support::FileStatus status = support::readRegularFile(support::pathFromUtf8(path), bytes, kMaxPasswordBytes);
    if (!status.ok()) {
        *error = "cannot read the password file " + path + ": " + status.cause();
        return false;
    }
    *password = bytes.substr(0, bytes.find_first_of("\r\n"));
    return true;
}

} // namespace

int runBridge(const Options& o)
{
    std::string error;
    const std::optional<bridge::BrokerAddress> broker = bridge::parseBrokerUrl(o.mqttUrl, &error);
    if (!broker)
        return fail(EXIT_USAGE, error);
    if (!o.tlsCa.empty() && !broker->tls)
        return fail(EXIT_USAGE, "--tls-ca goes with an mqtts:// broker");
    bridge::MqttSettings mqtt;
    mqtt.broker = *broker;
    mqtt.username = o.username;
    mqtt.caFile = o.tlsCa;
    if (!o.passwordFile.empty() && !readPassword(o.passwordFile, &mqtt.password, &error))
        return fail(EXIT_FAILURE_OTHER, error);
    // One name per bridge host: a second bridge with the same id would push this one off.
    mqtt.clientId = "vyrnctl-bridge-" + support::hostName() + "-" + o.topicPrefix;

    bridge::BridgeOptions options;
    options.naming = {o.discoveryPrefix, o.topicPrefix};
    options.ports = o.ports;
    options.portsDir = o.portsDir;
    options.energySeconds = o.energySeconds;
    options.speed = o.baud.value_or(device::protocol::kDefaultSpeed);
    options.stop = &g_stop;
    options.say = [](const std::string& line) {
        std::fprintf(stderr, "vyrnctl bridge: %s\n", line.c_str());
        std::fflush(stderr);
    };
    catchStopSignals(requestBridgeStop);
    bridge::Bridge b(options, mqtt);
    switch (b.run()) {
    case bridge::BridgeEnd::Stopped: return EXIT_OK;
    case bridge::BridgeEnd::LoginRefused: return kExitLoginRefused;
    case bridge::BridgeEnd::CannotStart: return EXIT_FAILURE_OTHER;
    }
    return EXIT_FAILURE_OTHER;
}

} // namespace vyrn::ctl
