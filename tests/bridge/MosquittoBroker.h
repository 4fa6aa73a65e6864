// SPDX-License-Identifier: Apache-2.0
// A real mosquitto broker on a free loopback port, its configuration in a folder of its
// own, and a client that records what the broker sends it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

struct mosquitto;

class MosquittoBroker
{
public:
    struct Login
    {
        std::string user;
        std::string password;
    };

    // `folder` holds its configuration and log; with a login, anonymous clients are refused.
    // With `tls` it also listens for TLS, on a certificate of its own (tlsPort(), caFile()).
    explicit MosquittoBroker(std::filesystem::path folder, std::optional<Login> login = std::nullopt, bool tls = false);
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    // Starts it (on the port it had, once it has one) and waits until it listens; false
    // with `error` set when it did not come up.
    bool start(std::string* error);
    // Ends it; what it held (retained messages included) is gone.
    void stop();
    int port() const { return m_port; }
    int tlsPort() const { return m_tlsPort; }
    // The certificate the TLS listener shows, which is its own authority too.
    std::filesystem::path caFile() const { return m_folder / "broker.crt"; }
    std::string url() const { return "mqtt://127.0.0.1:" + std::to_string(m_port); }

    // A port nobody listens on now.
    static int freePort();

private:
    std::filesystem::path m_folder;
    std::optional<Login> m_login;
    int m_port = 0;
    bool m_tls = false;
    int m_tlsPort = 0;
    pid_t m_pid = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_logged;
    std::string m_log;
    bool m_ended = false;
};

struct ReceivedMessage
{
    std::string topic;
    std::string payload;
    bool retained = false;
    std::chrono::steady_clock::time_point at; // when it came
};

// Subscribes to everything and keeps what comes, for tests to wait on.
class RecordingClient
{
public:
    RecordingClient();
    ~RecordingClient();
    RecordingClient(const RecordingClient&) = delete;
    RecordingClient& operator=(const RecordingClient&) = delete;

    // Connects to 127.0.0.1:`port`, subscribes to `filter` and waits for the broker's
    // acknowledgement; false when that does not happen.
    bool connect(int port, const std::string& filter = "#");
    bool publish(const std::string& topic, const std::string& payload, bool retain = false);

    // Waits until `done` holds for what came so far (checked at each message), or the
    // time is up; whether it held.
    bool waitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // The same on the last payload of each topic (a bench's many messages stay quick).
    bool waitForLatest(const std::function<bool(const std::map<std::string, std::string>&)>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // The last payload on `topic`; none when nothing came there.
    std::optional<std::string> latest(const std::string& topic) const;
    std::vector<ReceivedMessage> messages() const;
    void clear();

private:
    mosquitto* m_mosq = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<ReceivedMessage> m_messages;
    std::map<std::string, std::string> m_latest;
    bool m_subscribed = false;
};
