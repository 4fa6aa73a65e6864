// SPDX-License-Identifier: Apache-2.0
// One connection to the broker on libmosquitto, kept up by a reconnect loop of its own:
// quick tries while a broker restarts, backing off to 30 s while it stays away.
#pragma once

#include "bridge/BrokerAddress.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct mosquitto;
struct mosquitto_message;

namespace vyrn::bridge {

struct MqttSettings
{
    BrokerAddress broker;
    std::string clientId;
    std::string username; // empty: none
    std::string password;
    std::string caFile; // mqtts: the authority the broker's certificate is checked against
    std::string willTopic;
    std::string willPayload;
    int keepAliveSeconds = 10;
};

// The wait before the n-th try in a row (from 0): a quarter second for the first
// two seconds, then doubling up to 30 s.
std::chrono::milliseconds reconnectDelay(int attempt);

class MqttClient
{
public:
    struct Hooks
    {
        // On the client's thread, once the broker took the connection (every time).
        std::function<void()> connected;
        // On the client's thread, for every message of a subscribed topic.
        std::function<void(const std::string& topic, const std::string& payload, bool retained)> message;
        // On the client's thread: what the user should know (a lost broker, a try that failed).
        std::function<void(const std::string& line)> say;
        // The broker refused the login: trying again cannot help.
        std::function<void(const std::string& reason)> refused;
    };

    MqttClient(MqttSettings settings, Hooks hooks);
    ~MqttClient();
    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;

    // Sets the library up and starts the loop; false with `error` set when it cannot (TLS
    // asked where this build has none, a certificate file that cannot be used).
    bool start(std::string* error);
    // Leaves the broker cleanly (the last will is not sent) after what is queued, within
    // `grace`, and ends the loop.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(2));

    // Queued retained at QoS 1; false while not connected (nothing is queued then: the
    // connected hook publishes everything again).
    bool publish(const std::string& topic, const std::string& payload, bool retain = true);
    bool subscribe(const std::string& filter);
    bool connected() const { return m_connected; }
    // Published messages the broker has not acknowledged yet.
    int unacknowledged() const { return m_inFlight; }

private:
    void run();
    void onConnect(int rc);
    void onDisconnect(int rc);
    void onMessage(const mosquitto_message* message);

    MqttSettings m_settings;
    Hooks m_hooks;
    mosquitto* m_mosq = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_leaving{false}; // stop() has begun: no more tries, no more publishing
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_refused{false};
    std::atomic<int> m_inFlight{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_socketLive = false; // the client's thread only
    int m_attempt = 0;
};

// libmosquitto's own words for a result code.
std::string mqttErrorText(int rc);

} // namespace vyrn::bridge
