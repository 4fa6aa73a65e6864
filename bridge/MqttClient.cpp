// SPDX-License-Identifier: Apache-2.0
#include "bridge/MqttClient.h"

#include <mosquitto.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace vyrn::bridge {

namespace {

using namespace std::chrono_literals;

// Keeps one libmosquitto client connected from a thread of its own. start() configures the client
// and launches run(), which connects, pumps the network loop and waits between failed tries. The
// library's callbacks run inside that loop and pass events to the hooks. Callers and the thread
// share atomic flags and the count of unacknowledged messages; m_wake, with m_mutex, wakes whoever
// waits for them to change. stop() has to join the thread before the client is destroyed.
constexpr int kQuickTries = 8; // a quarter second each: a broker restarting is back within two seconds
constexpr auto kQuickDelay = 250ms;
constexpr auto kLongestDelay = 30s;
// Bounds how long one pass of the loop waits for traffic, so that run() gets back to its flags.
constexpr int kLoopWaitMs = 100;
constexpr int kQos = 1;

// CONNACK's codes for a login the broker will not take.
constexpr int kBadLogin = 4;
constexpr int kNotAuthorised = 5;

std::once_flag g_libraryReady;

// Cuts to tenths and does not round: 250 ms gives "0.2 s".
std::string seconds(std::chrono::milliseconds delay)
{
    return std::to_string(delay.count() / 1000) + "." + std::to_string(delay.count() % 1000 / 100) + " s";
}

} // namespace

// Attempts 0 to 7 wait 250 ms, 8 waits 500 ms, 9 a second, 10 two seconds; attempt 14 would reach
// 32 s and is cut to 30 s. The doubling stops at the limit, so a large attempt number cannot
// overflow the delay.
std::chrono::milliseconds reconnectDelay(int attempt)
{
    if (attempt < kQuickTries)
        return kQuickDelay;
    std::chrono::milliseconds delay = 500ms;
    for (int i = kQuickTries; i < attempt && delay < kLongestDelay; ++i)
        delay *= 2;
    return std::min<std::chrono::milliseconds>(delay, kLongestDelay);
}

std::string mqttErrorText(int rc)
{
    return mosquitto_strerror(rc);
}

MqttClient::MqttClient(MqttSettings settings, Hooks hooks) : m_settings(std::move(settings)), m_hooks(std::move(hooks))
{
}

MqttClient::~MqttClient()
{
    // The thread uses m_mosq, so it has to be joined before the client is destroyed. Zero grace:
    // nothing queued is waited for here.
    stop(0ms);
    if (m_mosq)
        mosquitto_destroy(m_mosq);
}

bool MqttClient::start(std::string* error)
{
    // The library's setup is for the whole process, so it runs once however many clients start.
    std::call_once(g_libraryReady, [] { mosquitto_lib_init(); });
    // A null id makes the library choose one, which it accepts only with a clean session (true).
    // `this` comes back to the callbacks as `self`.
    m_mosq = mosquitto_new(m_settings.clientId.empty() ? nullptr : m_settings.clientId.c_str(), true, this);
    if (!m_mosq) {
        *error = "the MQTT library could not start";
        return false;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_threaded_set(m_mosq, true); // our own thread runs the loop
    if (!m_settings.username.empty())
        mosquitto_username_pw_set(m_mosq, m_settings.username.c_str(),
                                  m_settings.password.empty() ? nullptr : m_settings.password.c_str());
    // The will travels in the CONNECT packet, so it has to be set before the thread connects.
    if (!m_settings.willTopic.empty())
        mosquitto_will_set(m_mosq, m_settings.willTopic.c_str(), static_cast<int>(m_settings.willPayload.size()),
                           m_settings.willPayload.data(), kQos, true);
    if (m_settings.broker.tls) {
        // Without a CA file the system's certificate directory is used; the library needs one of
        // the two.
        const int rc = mosquitto_tls_set(m_mosq, m_settings.caFile.empty() ? nullptr : m_settings.caFile.c_str(),
                                         m_settings.caFile.empty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr,
                                         nullptr);
        if (rc == MOSQ_ERR_NOT_SUPPORTED) {
            *error = "this build has no TLS: mqtts:// cannot be used (use mqtt:// on a trusted network)";
            return false;
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = "cannot use the certificate authority " + m_settings.caFile + ": " + mqttErrorText(rc);
            return false;
        }
    }
    // The library takes plain C function pointers, so the lambdas capture nothing and find the
    // object through `self`.
    mosquitto_connect_callback_set(m_mosq, [](mosquitto*, void* self, int rc) { static_cast<MqttClient*>(self)->onConnect(rc); });
    mosquitto_disconnect_callback_set(m_mosq, [](mosquitto*, void* self, int rc) {
        static_cast<MqttClient*>(self)->onDisconnect(rc);
    });
    mosquitto_message_callback_set(m_mosq, [](mosquitto*, void* self, const mosquitto_message* m) {
        static_cast<MqttClient*>(self)->onMessage(m);
    });
    mosquitto_publish_callback_set(m_mosq, [](mosquitto*, void* self, int) {
        auto* client = static_cast<MqttClient*>(self);
        std::lock_guard lock(client->m_mutex); // stop() must not miss the last acknowledgement
        // onConnect sets the count back to zero; an acknowledgement that comes after that must not
        // take it below.
        if (client->m_inFlight > 0)
            --client->m_inFlight;
        client->m_wake.notify_all();
    });
    // Started last: the options and callbacks are all in place before the loop can use them.
    m_thread = std::thread([this] { run(); });
    return true;
}

void MqttClient::stop(std::chrono::milliseconds grace)
{
    // Nothing to do when start() never got as far as the thread, or when an earlier stop() has
    // joined it; the destructor relies on this.
    if (!m_thread.joinable())
        return;
    {
        std::unique_lock lock(m_mutex);
        // Lets the broker acknowledge what was published; a lost connection ends the wait early,
        // as no acknowledgement can come then.
        m_wake.wait_for(lock, grace, [this] { return !m_connected || m_inFlight == 0; });
    }
    // The loop goes on until the broker has the DISCONNECT, so that no last will is sent.
    m_leaving = true;
    if (m_connected) {
        mosquitto_disconnect(m_mosq);
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, grace, [this] { return !m_connected; });
    }
    {
        // Set under the mutex, so that run() cannot test m_stop, miss the notification and then
        // sleep its whole delay.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool MqttClient::publish(const std::string& topic, const std::string& payload, bool retain)
{
    if (!m_connected || m_leaving)
        return false;
    // Counted before the call, since the acknowledgement can arrive on the client's thread before
    // mosquitto_publish returns; taken back when the message was not accepted.
    ++m_inFlight;
    const int rc = mosquitto_publish(m_mosq, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(),
                                     kQos, retain);
    if (rc != MOSQ_ERR_SUCCESS)
        --m_inFlight;
    return rc == MOSQ_ERR_SUCCESS;
}

// True means the request was accepted for sending, not that the broker granted it. A clean session
// keeps no subscriptions, so subscribe again after each connect.
bool MqttClient::subscribe(const std::string& filter)
{
    return mosquitto_subscribe(m_mosq, nullptr, filter.c_str(), kQos) == MOSQ_ERR_SUCCESS;
}

void MqttClient::run()
{
    const std::string where = m_settings.broker.host + ":" + std::to_string(m_settings.broker.port);
    bool first = true;
    while (!m_stop) {
        // m_socketLive says a connection was begun; m_connected follows only when the broker
        // accepts the login.
        if (!m_socketLive) {
            // After a refused login or a disconnect of our own there is nothing left to try, so
            // the thread sleeps until stop() wants to join it.
            if (m_refused || m_leaving) {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop.load(); });
                break;
            }
            // Reconnecting reuses the host, port and keep-alive given to the first connect.
            const int rc = first ? mosquitto_connect_async(m_mosq, m_settings.broker.host.c_str(), m_settings.broker.port,
                                                           m_settings.keepAliveSeconds)
                                 : mosquitto_reconnect_async(m_mosq);
            first = false;
            if (rc == MOSQ_ERR_SUCCESS) {
                m_socketLive = true;
            } else {
                const auto delay = reconnectDelay(m_attempt++);
                // m_attempt is already raised here, so 1 means the first failure. That one is
                // reported, the 2nd to 9th (250 and 500 ms) stay quiet, and from the 10th, with
                // its 1 s delay, each is reported again.
                if (m_attempt == 1 || delay >= 1s)
                    m_hooks.say("cannot reach the broker at " + where + " ("
                                + (rc == MOSQ_ERR_ERRNO ? std::string(std::strerror(errno)) : mqttErrorText(rc))
                                + "); trying again in " + seconds(delay));
                std::unique_lock lock(m_mutex);
                m_wake.wait_for(lock, delay, [this] { return m_stop.load(); });
                continue;
            }
        }
        const int rc = mosquitto_loop(m_mosq, kLoopWaitMs, 1);
        // While leaving, an error is the expected end of the connection: no report and no delay,
        // only a wake-up for stop(). The next pass then waits for m_stop.
        if (rc != MOSQ_ERR_SUCCESS && m_leaving) {
            m_socketLive = false;
            m_connected = false;
            m_wake.notify_all();
        } else if (rc != MOSQ_ERR_SUCCESS && !m_stop) {
            m_socketLive = false;
            const bool was = m_connected.exchange(false);
            m_wake.notify_all();
            // The refused hook has given the reason already; the next pass goes to the wait for
            // stop().
            if (m_refused)
                continue;
            const auto delay = reconnectDelay(m_attempt++);
            if (was || m_attempt == 1 || delay >= 1s)
                m_hooks.say(std::string(was ? "lost the broker at " : "cannot reach the broker at ") + where + " ("
                            + (rc == MOSQ_ERR_ERRNO ? std::string(std::strerror(errno)) : mqttErrorText(rc))
                            + "); trying again in " + seconds(delay));
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, delay, [this] { return m_stop.load(); });
        }
    }
}

void MqttClient::onConnect(int rc)
{
    if (rc == 0) {
        // Reset only once the broker accepts, so a broker that takes the socket but not the login
        // still meets growing delays.
        m_attempt = 0;
        m_inFlight = 0;
        // Set before the hook runs, since publish() turns messages away while this is false.
        m_connected = true;
        m_hooks.say("connected to the broker at " + m_settings.broker.host + ":" + std::to_string(m_settings.broker.port));
        if (m_hooks.connected)
            m_hooks.connected();
        return;
    }
    // Only these two codes end the tries. Other refusals, such as 3 (server unavailable), can
    // pass, so run() keeps trying.
    if (rc == kBadLogin || rc == kNotAuthorised) {
        m_refused = true;
        if (m_hooks.refused)
            m_hooks.refused(mosquitto_connack_string(rc));
    }
}

void MqttClient::onDisconnect(int)
{
    // Changed under the mutex so that a stop() about to wait on m_connected does not miss it.
    std::lock_guard lock(m_mutex);
    m_connected = false;
    m_wake.notify_all();
}

void MqttClient::onMessage(const mosquitto_message* message)
{
    if (!m_hooks.message || !message->topic)
        return;
    // Copied by length, as a payload need not end in a zero byte; an empty message can have a null
    // payload and becomes an empty string.
    const std::string payload(static_cast<const char*>(message->payload),
                              message->payload ? static_cast<std::size_t>(message->payloadlen) : 0);
    m_hooks.message(message->topic, payload, message->retain);
}

} // namespace vyrn::bridge
