// SPDX-License-Identifier: Apache-2.0
// The bridge: every module on its ports as a device of a home-automation controller, over
// MQTT. It keeps the current value of every topic it owns and publishes a value only when
// it changes; a controller's birth or a broker that comes back gets all of them again, and
// a module that goes away takes its states with it, so no old value is replayed as current.
#pragma once

#include "bridge/Discovery.h"
#include "bridge/MqttClient.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vyrn::bridge {

struct BridgeOptions
{
    Naming naming;
    std::vector<std::string> ports;   // given by name
    std::string portsDir;             // every entry is a port
    std::optional<int> energySeconds; // publish the gate energies this often; none: never
    std::int32_t speed = 256000;
    const std::atomic<bool>* stop = nullptr;          // ends run() when it turns true (a signal)
    std::function<void(const std::string& line)> say; // what the user should know, one line each
};

inline constexpr auto kDistanceInterval = std::chrono::seconds(1);      // the distance at most this often
inline constexpr auto kModuleSilence = std::chrono::milliseconds(1500); // five frames without a report
inline constexpr auto kBirthSpread = std::chrono::milliseconds(1000);   // answers to a birth, spread over this

// run()'s end: what vyrnctl's exit status says.
enum class BridgeEnd {
    Stopped,      // asked to stop
    LoginRefused, // the broker will not take the user or password
    CannotStart,  // the MQTT client could not be set up (TLS without support, a CA file)
};

class Bridge
{
public:
    Bridge(BridgeOptions options, MqttSettings mqtt);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Serves until stop() or the stop flag; every entity is left unavailable.
    BridgeEnd run();
    // From any thread.
    void stop();

private:
    struct Held;
    struct Incoming
    {
        std::string topic;
        std::string payload;
    };

    void put(const std::string& topic, const std::string& payload);
    void put(const Message& message) { put(message.topic, message.payload); }
    void forgetStates(const std::string& module);
    void republishAll();
    void lookForModules(std::chrono::steady_clock::time_point now);
    void openPort(const std::string& port, std::chrono::steady_clock::time_point now);
    void serveModule(Held& held, std::chrono::steady_clock::time_point now);
    void onReport(Held& held, const RadarReport& report, std::chrono::steady_clock::time_point now);
    void loseModule(std::size_t index, const std::string& why);
    void handleCommand(const Incoming& incoming);
    void onMessage(const std::string& topic, const std::string& payload, bool retained);
    void say(const std::string& line) const;
    void tellServiceManager(std::chrono::steady_clock::time_point now);
    int nextWaitMs(std::chrono::steady_clock::time_point now) const;

    struct Shared;
    BridgeOptions m_options;
    MqttSettings m_mqttSettings;
    std::unique_ptr<Shared> m_shared;
    std::vector<std::unique_ptr<Held>> m_held;
    std::map<std::string, std::string> m_current; // every topic owned, and its current payload
};

} // namespace vyrn::bridge
