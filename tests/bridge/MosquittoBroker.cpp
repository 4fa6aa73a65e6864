// SPDX-License-Identifier: Apache-2.0
#include "tests/bridge/MosquittoBroker.h"

#include <mosquitto.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a real mosquitto process on the loopback address and records what it delivers to a client.
// Starting the broker writes its files into the given folder, spawns it with its log on a pipe and
// waits until a reader thread has seen it come up; stopping ends the process, joins that thread
// and resets the log for another start. The recording client is filled by callbacks on the
// library's network thread, while the test waits on a condition variable under the same mutex. It
// has to be connected before anything can be published or awaited.
extern char** environ;

namespace {

// An upper limit only: the wait ends as soon as the broker reports that it runs or its log ends.
constexpr auto kReadyWait = std::chrono::seconds(10);

// Waits for the program to end and returns true only for a normal exit with status 0; one killed
// by a signal counts as failed. The arguments are taken by value because argv points into these
// strings.
bool runQuietly(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // Looks the program up in PATH and returns an error number directly instead of setting errno.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    // A signal can interrupt the wait, so it is repeated until the child has been reaped.
    while (waitpid(pid, &status, 0) < 0) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// Binds to port 0, which lets the kernel pick an unused port, then reads the choice back. The
// socket is closed again so that the broker itself can listen there. Returns 0 on failure.
int MosquittoBroker::freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

MosquittoBroker::MosquittoBroker(std::filesystem::path folder, std::optional<Login> login, bool tls)
    : m_folder(std::move(folder)), m_login(std::move(login)), m_tls(tls)
{
}

MosquittoBroker::~MosquittoBroker()
{
    stop();
}

// Ports once chosen are kept, so a broker started again after a stop is found at the same address.
// Failures are written through the error pointer unchecked, so it must not be null.
bool MosquittoBroker::start(std::string* error)
{
    if (m_port == 0)
        m_port = freePort();
    const std::filesystem::path key = m_folder / "broker.key";
    if (m_tls && m_tlsPort == 0) {
        m_tlsPort = freePort();
        if (!runQuietly({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                         "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout",
                         key.string(), "-out", caFile().string()})) {
            *error = "openssl could not make the broker's certificate";
            return false;
        }
        // Started as root, mosquitto reads it as the user it drops to.
        std::filesystem::permissions(key, std::filesystem::perms::others_read, std::filesystem::perm_options::add);
    }
    const std::filesystem::path config = m_folder / "mosquitto.conf";
    {
        // The enclosing block closes the stream, so the file is complete on disk before the broker
        // reads it.
        std::ofstream out(config);
        out << "listener " << m_port << " 127.0.0.1\n"
            << "persistence false\n"
            << "max_queued_messages 0\n" // a watcher that is slow to read loses nothing
            << "log_dest stderr\n"
            << "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n";
        if (m_tls)
            out << "listener " << m_tlsPort << " 127.0.0.1\ncertfile " << caFile().string() << "\nkeyfile "
                << key.string() << "\n";
        if (m_login)
            out << "allow_anonymous false\npassword_file " << (m_folder / "passwords").string() << "\n";
        else
            out << "allow_anonymous true\n";
    }
    if (m_login) {
        const std::string passwords = (m_folder / "passwords").string();
        // Creates the file, or empties an old one: without its create option mosquitto_passwd only
        // updates a file that exists.
        std::ofstream(passwords).close();
        if (!runQuietly({"mosquitto_passwd", "-b", passwords, m_login->user, m_login->password})) {
            *error = "mosquitto_passwd failed";
            return false;
        }
    }
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the broker; the copy made as its stderr does not
    // carry the flag and stays open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        *error = "no pipe";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "mosquitto";
    std::string c = "-c";
    std::string path = config.string();
    char* argv[] = {program.data(), c.data(), path.data(), nullptr};
    const int spawned = posix_spawnp(&m_pid, "mosquitto", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The broker must hold the only write end, or the reader would never see the end of the log.
    close(pipeFds[1]);
    // No reader owns the read end yet, so it is closed here, and the pid is reset so that stop()
    // has nothing to do.
    if (spawned != 0) {
        close(pipeFds[0]);
        *error = "mosquitto could not be started (is it installed?)";
        m_pid = -1;
        return false;
    }
    // It says "running" once its listener is open; its log is read to the end meanwhile, so
    // that it never blocks on the pipe.
    m_reader = std::thread([this, fd = pipeFds[0]] {
        char buffer[512];
        ssize_t n = 0;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) {
            std::lock_guard lock(m_mutex);
            m_log.append(buffer, static_cast<std::size_t>(n));
            m_logged.notify_all();
        }
        // The log has ended, so the broker has closed its stderr, normally by exiting. Saying so
        // wakes start() early instead of letting it wait out the limit.
        close(fd);
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_logged.notify_all();
    });
    std::unique_lock lock(m_mutex);
    // A broker that reported running but has ended since does not count as ready.
    const bool ready = m_logged.wait_for(lock, kReadyWait, [this] {
        return m_ended || m_log.find(" running") != std::string::npos;
    }) && !m_ended;
    if (!ready) {
        *error = "mosquitto did not come up: " + m_log;
        // stop() joins the reader, which needs this mutex to finish, so holding it here would
        // deadlock. The log was copied into the error first because stop() clears it.
        lock.unlock();
        stop();
        return false;
    }
    return true;
}

void MosquittoBroker::stop()
{
    // Nothing was started or it is stopped already, so the destructor may follow an explicit stop.
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0) {}
    m_pid = -1;
    // The broker's exit closes the last write end, which ends the reader's loop and lets the join
    // return.
    if (m_reader.joinable())
        m_reader.join();
    // An old " running" would make the next start look ready at once, and an old end mark would
    // make it fail. The reader is gone, so no lock is needed.
    m_log.clear();
    m_ended = false;
}

RecordingClient::RecordingClient()
{
    mosquitto_lib_init();
    // No id is given, so the library generates one, which it allows only with a clean session. The
    // callbacks get this object's address, so it must stay where it is.
    m_mosq = mosquitto_new(nullptr, true, this);
    mosquitto_message_callback_set(m_mosq, [](mosquitto*, void* self, const mosquitto_message* m) {
        auto* client = static_cast<RecordingClient*>(self);
        std::lock_guard lock(client->m_mutex);
        // The payload has a length and no terminator, and it is null for an empty message, which
        // is recorded as an empty string.
        client->m_messages.push_back({m->topic, std::string(static_cast<const char*>(m->payload), m->payload ? static_cast<std::size_t>(m->payloadlen) : 0),
                                      m->retain, std::chrono::steady_clock::now()});
        client->m_latest[client->m_messages.back().topic] = client->m_messages.back().payload;
        client->m_changed.notify_all();
    });
    // Called when the broker acknowledges the subscription, which is what connect() waits for.
    mosquitto_subscribe_callback_set(m_mosq, [](mosquitto*, void* self, int, int, const int*) {
        auto* client = static_cast<RecordingClient*>(self);
        std::lock_guard lock(client->m_mutex);
        client->m_subscribed = true;
        client->m_changed.notify_all();
    });
}

// The network thread is stopped before the handle is destroyed, so no callback runs on a dead
// object.
RecordingClient::~RecordingClient()
{
    mosquitto_disconnect(m_mosq);
    mosquitto_loop_stop(m_mosq, true);
    mosquitto_destroy(m_mosq);
}

// True only once the broker has confirmed the filter, so that matching messages published
// afterwards are not missed.
bool RecordingClient::connect(int port, const std::string& filter)
{
    if (mosquitto_connect(m_mosq, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS)
        return false;
    if (mosquitto_subscribe(m_mosq, nullptr, filter.c_str(), 1) != MOSQ_ERR_SUCCESS)
        return false;
    mosquitto_loop_start(m_mosq);
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_subscribed; });
}

// True means that the library accepted the message, not that the broker has it; delivery is at
// least once.
bool RecordingClient::publish(const std::string& topic, const std::string& payload, bool retain)
{
    return mosquitto_publish(m_mosq, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1,
                             retain)
           == MOSQ_ERR_SUCCESS;
}

// Messages already recorded count, as the condition is checked before the first wait. It runs with
// the mutex held, so it should judge by its argument alone.
bool RecordingClient::waitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& done,
                              std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return done(m_messages); });
}

// Sees only the last payload of each topic, so a value quickly replaced by another can pass
// unnoticed; waitFor() sees the whole history.
bool RecordingClient::waitForLatest(const std::function<bool(const std::map<std::string, std::string>&)>& done,
                                    std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return done(m_latest); });
}

// Empty if nothing came on the topic since the last clear(); an empty message gives an empty
// string instead.
std::optional<std::string> RecordingClient::latest(const std::string& topic) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_latest.find(topic);
    return it == m_latest.end() ? std::nullopt : std::optional<std::string>(it->second);
}

// Returns a copy, so the caller can read it while the network thread goes on recording.
std::vector<ReceivedMessage> RecordingClient::messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

// Both records are emptied under one lock, so that they never disagree. The subscription stays,
// and new messages are recorded as before.
void RecordingClient::clear()
{
    std::lock_guard lock(m_mutex);
    m_messages.clear();
    m_latest.clear();
}
