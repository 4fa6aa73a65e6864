// SPDX-License-Identifier: Apache-2.0
#include "bridge/Bridge.h"

#include "bridge/BridgeWait.h"
#include "bridge/ModuleRestart.h"
#include "bridge/ServiceNotify.h"
#include "operations/ApplyAndVerify.h"
#include "operations/ModuleConnection.h"
#include "operations/Monitor.h"
#include "operations/PortSource.h"
#include "operations/ReadBack.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <mutex>
#include <random>

namespace vyrn::bridge {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using config::DeviceSettings;

namespace {

// Joins radar modules on local ports to an MQTT broker. run() is a single loop that handles
// commands, takes in the modules' reports, drops modules that failed or fell silent, looks for new
// ones and sleeps until the next thing is due. The MQTT client's hooks touch no module: they leave
// commands, a republish time or a refusal in Shared under its mutex and wake the loop. m_current
// holds the last payload of each topic, so put() can send changes only and republishAll() can send
// everything after a connect. A module is served from openPort() to loseModule(), and online from
// its first report.
constexpr auto kRoundInterval = 250ms; // how often the ports are looked at
constexpr auto kRetryMissing = 250ms;  // a port not there (yet): soon again
constexpr auto kRetrySilent = 2s;      // a port where nothing answered: each try costs the open budget
constexpr auto kModeRetry = 1s;        // asking again for energies after a module restarted
constexpr auto kRestartQuiet = 700ms;  // a restarting module answers nothing for a while
// The upper limit of one sleep. Setting the flag behind m_options.stop wakes nobody, so this is
// how late an idle loop may notice it.
constexpr int kLongestWaitMs = 200;

std::string printable(const std::string& text)
{
    std::string out;
    // A newline in a payload or a module's message becomes ?, so it cannot break a log line in
    // two. The cast is needed because isprint is undefined for negative values other than EOF.
    for (char c : text)
        out += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    return out;
}

// Splits the failed opens in two: a missing port is tried again soon and without a word, any other
// failure later and with a line in the log.
bool portMissing(const RadarDeviceError& error)
{
    return error.code == RadarDeviceErrorCode::NoSuchDevice;
}

} // namespace

// One module being served. m_held owns it through a pointer, so it stays at its address when
// others are added or removed. Only the loop's thread uses it.
struct Bridge::Held
{
    std::string port;
    ops::ModuleConnection connection;
    ModuleFacts facts;
    DeviceSettings values;
    bool announced = false; // its availability says online
    bool engineering = false;
    Clock::time_point lastReport;
    Clock::time_point lastDistance;
    // Starts at the clock's epoch, so the first report that carries energies is published at once.
    Clock::time_point nextEnergies;
    Clock::time_point nextModeRequest;
    // The newest distance held back by the rate limit; a newer one replaces it, and serveModule()
    // sends it when the interval is over.
    std::optional<Message> pendingDistance;
};

// What the MQTT client's thread hands to the bridge's.
struct Bridge::Shared
{
    BridgeWait wait;
    // Guards commands, republishAt, refused and random, which the hooks and the loop share. The
    // fields from ports on belong to the loop alone, apart from the atomic applyStop.
    std::mutex mutex;
    std::deque<Incoming> commands;
    std::optional<Clock::time_point> republishAt;
    std::optional<std::string> refused;
    std::atomic<bool> stop{false};
    std::mt19937 random{std::random_device{}()};
    std::unique_ptr<MqttClient> client;
    ops::PortSource ports;
    // Keyed by portPath. An entry also says that this port has failed before, which keeps
    // openPort() from logging the failure on each try.
    std::map<std::string, Clock::time_point> retryAt; // ports not held
    // Given to applyAndVerify as its stop flag, so that stop() also reaches an apply under way,
    // during which the loop cannot look at its own flag.
    std::atomic<bool> applyStop{false};
    Clock::time_point nextRound;
    Clock::time_point nextAlive;
    std::string status;
};

Bridge::Bridge(BridgeOptions options, MqttSettings mqtt)
    : m_options(std::move(options)), m_mqttSettings(std::move(mqtt)), m_shared(std::make_unique<Shared>())
{
    // The broker publishes this last will when the connection breaks without a proper goodbye. It
    // has to be in the settings before run() makes the client from them.
    m_mqttSettings.willTopic = bridgeAvailabilityTopic(m_options.naming);
    m_mqttSettings.willPayload = kOffline;
}

// Defined here, where Held and Shared are complete, as deleting them through their unique_ptrs
// requires.
Bridge::~Bridge() = default;

// The flags are set before the wake, so the loop finds them when it comes round.
void Bridge::stop()
{
    m_shared->stop = true;
    m_shared->applyStop = true;
    m_shared->wait.wake();
}

void Bridge::say(const std::string& line) const
{
    if (m_options.say)
        m_options.say(printable(line));
}

// Sends a payload only if the topic is new or its value differs: ON twice in a row goes out once.
// The value is noted in any case, so what is put while the broker is away goes out with the
// republish after the next connect. m_current has no lock, so this is for the loop's thread only.
void Bridge::put(const std::string& topic, const std::string& payload)
{
    auto [it, added] = m_current.try_emplace(topic, payload);
    if (!added && it->second == payload)
        return;
    it->second = payload;
    m_shared->client->publish(topic, payload);
}

// The map is sorted, so the module's topics stand together from lower_bound on. Once they are
// gone, put() sends the values anew when the module returns. Availability stays, so that a
// republish still says offline.
void Bridge::forgetStates(const std::string& module)
{
    const std::string head = stateTopic(m_options.naming, module, "");
    const std::string availability = stateTopic(m_options.naming, module, "availability");
    for (auto it = m_current.lower_bound(head); it != m_current.end() && it->first.rfind(head, 0) == 0;)
        it = it->first == availability ? std::next(it) : m_current.erase(it);
}

// Goes past put(), which would hold back everything as unchanged.
void Bridge::republishAll()
{
    for (const auto& [topic, payload] : m_current)
        m_shared->client->publish(topic, payload);
}

void Bridge::onMessage(const std::string& topic, const std::string& payload, bool retained)
{
    // Stands before the check for retained messages, so a retained birth message counts as well.
    if (topic == birthTopic(m_options.naming)) {
        if (payload != kBirthOnline)
            return;
        std::lock_guard lock(m_shared->mutex);
        // A random delay up to kBirthSpread, so that several bridges hearing the same message do
        // not all answer at one moment.
        const auto spread = std::uniform_int_distribution<int>(0, static_cast<int>(kBirthSpread.count()))(m_shared->random);
        const auto at = Clock::now() + std::chrono::milliseconds(spread);
        // The earlier time wins: a republish due in 300 ms is not put off by a new draw of 800.
        if (!m_shared->republishAt || *m_shared->republishAt > at)
            m_shared->republishAt = at;
        m_shared->wait.wake();
        return;
    }
    if (retained) {
        // Left on the broker by somebody earlier: nobody asks for it now.
        say("ignored " + topic + ": a retained command, not one sent now");
        return;
    }
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->commands.push_back({topic, payload.substr(0, kMaxCommandBytes + 1)});
    }
    m_shared->wait.wake();
}

// Returns after stop, a refused login or a client that cannot start. Except in the last case it
// first puts the modules and the bridge offline.
BridgeEnd Bridge::run()
{
    Shared& s = *m_shared;
    MqttClient::Hooks hooks;
    hooks.say = [this](const std::string& line) { say(line); };
    // Runs after each connect, not just the first, so the subscriptions and all current values are
    // there again after a broker restart. The republish is due at once, without the random delay.
    hooks.connected = [this] {
        m_shared->client->subscribe(birthTopic(m_options.naming));
        m_shared->client->subscribe(commandFilter(m_options.naming));
        std::lock_guard lock(m_shared->mutex);
        m_shared->republishAt = Clock::now();
        m_shared->wait.wake();
    };
    hooks.message = [this](const std::string& topic, const std::string& payload, bool retained) {
        onMessage(topic, payload, retained);
    };
    hooks.refused = [this](const std::string& reason) {
        std::lock_guard lock(m_shared->mutex);
        m_shared->refused = reason;
        m_shared->wait.wake();
    };
    s.client = std::make_unique<MqttClient>(m_mqttSettings, hooks);
    // Put before the client starts: it is then in m_current, and the first connect's republish
    // sends it.
    put(bridgeAvailabilityTopic(m_options.naming), kOnline);
    std::string error;
    if (!s.client->start(&error)) {
        say(error);
        return BridgeEnd::CannotStart;
    }
    s.ports.setGivenPorts([given = m_options.ports] { return given; });
    if (!m_options.portsDir.empty())
        s.ports.setFolder(m_options.portsDir);
    // The ports are tried once before the service manager is told that the bridge is ready.
    lookForModules(Clock::now());
    notifyReady();

    BridgeEnd end = BridgeEnd::Stopped;
    while (!s.stop && !(m_options.stop && *m_options.stop)) {
        const auto now = Clock::now();
        std::deque<Incoming> commands;
        bool republish = false;
        {
            std::lock_guard lock(s.mutex);
            if (s.refused) {
                say("the broker refused the login: " + *s.refused);
                end = BridgeEnd::LoginRefused;
                break;
            }
            // Swapped out under the lock and handled after it, so a slow apply does not hold up
            // the client's thread in onMessage().
            commands.swap(s.commands);
            if (s.republishAt && *s.republishAt <= now) {
                s.republishAt.reset();
                republish = true;
            }
        }
        if (republish)
            republishAll();
        for (const Incoming& c : commands)
            handleCommand(c);
        // The waiting reports are taken in before the silence check below, so a module is not
        // dropped for reports that only lay in the queue while a command ran.
        for (const auto& held : m_held)
            serveModule(*held, now);
        // From the back, because loseModule() erases the entry: with three modules the order is 2,
        // 1, 0, and an erase moves only those already looked at.
        for (std::size_t i = m_held.size(); i-- > 0;) {
            Held& h = *m_held[i];
            if (!h.connection.isConnected())
                loseModule(i, "the port failed: " + h.connection.error().message);
            else if (now - h.lastReport > kModuleSilence)
                loseModule(i, "no report for " + std::to_string(kModuleSilence.count()) + " ms");
        }
        if (now >= s.nextRound)
            lookForModules(now);
        tellServiceManager(now);
        std::vector<RadarDeviceHandle> handles;
        for (const auto& h : m_held)
            handles.push_back(h->connection.handle());
        // Reads the clock again, as an apply or an open may have used up much of the time since
        // `now`.
        s.wait.wait(handles, nextWaitMs(Clock::now()));
    }

    notifyStopping();
    s.applyStop = true;
    for (const auto& h : m_held) {
        // Said explicitly, because a broker does not send the last will after an orderly
        // disconnect. It has to happen before the client stops.
        put(stateTopic(m_options.naming, h->facts.id, "availability"), kOffline);
        if (h->engineering)
            ops::stopMonitor(h->connection.handle());
    }
    put(bridgeAvailabilityTopic(m_options.naming), kOffline);
    m_held.clear();
    s.client->stop();
    return end;
}

// The time to the nearest due event in whole milliseconds. The cast cuts the fraction off, so 1 is
// added: 12.7 ms becomes 13, where 12 would wake the loop just too early. A time already past
// gives 0.
int Bridge::nextWaitMs(Clock::time_point now) const
{
    auto until = now + std::chrono::milliseconds(kLongestWaitMs);
    until = std::min(until, m_shared->nextRound);
    for (const auto& h : m_held)
        if (h->pendingDistance)
            until = std::min(until, h->lastDistance + kDistanceInterval);
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->republishAt)
            until = std::min(until, *m_shared->republishAt);
    }
    return static_cast<int>(std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1));
}

void Bridge::tellServiceManager(Clock::time_point now)
{
    Shared& s = *m_shared;
    const std::chrono::microseconds interval = watchdogInterval();
    // An interval of 0 means that no watchdog is set. Otherwise the sign of life goes out at half
    // the interval, every 15 s for one of 30 s, which leaves room for a slow turn of the loop.
    if (interval.count() > 0 && now >= s.nextAlive) {
        notifyAlive();
        s.nextAlive = now + interval / 2;
    }
    const std::string status = std::to_string(m_held.size()) + (m_held.size() == 1 ? " module" : " modules")
                               + (s.client->connected() ? ", connected to the broker" : ", waiting for the broker");
    if (status != s.status) {
        s.status = status;
        notifyStatus(status);
    }
}

// Tries each port that is neither held nor waiting for its retry time. Both checks use the
// portPath form of the name.
void Bridge::lookForModules(Clock::time_point now)
{
    Shared& s = *m_shared;
    s.nextRound = now + kRoundInterval;
    for (const std::string& name : s.ports.gather().names()) {
        const std::string path = ops::portPath(name);
        const bool held = std::any_of(m_held.begin(), m_held.end(),
                                      [&](const auto& h) { return ops::portPath(h->port) == path; });
        if (held)
            continue;
        const auto retry = s.retryAt.find(path);
        if (retry != s.retryAt.end() && retry->second > now)
            continue;
        openPort(name, now);
        // Each open can take its whole time budget, so a stop is looked for between two ports.
        if (s.stop)
            return;
    }
}

// Opens the port, reads the module's values and publishes them. It joins m_held only at the very
// end; each earlier return sets a retry time and lets go of the connection.
void Bridge::openPort(const std::string& port, Clock::time_point now)
{
    Shared& s = *m_shared;
    const std::string path = ops::portPath(port);
    auto held = std::make_unique<Held>();
    held->port = port;
    if (!held->connection.open(port, m_options.speed)) {
        const RadarDeviceError error = held->connection.error();
        const bool missing = portMissing(error);
        if (!missing && !s.retryAt.contains(path))
            say(port + ": " + error.message + "; trying again every " + std::to_string(kRetrySilent.count()) + " s");
        s.retryAt[path] = now + (missing ? kRetryMissing : kRetrySilent);
        return;
    }
    const RadarModuleIdentity& identity = *held->connection.identity();
    held->facts = {moduleId(identity.serialNumber, path), identity.protocolVersion, identity.firmwareVersion};
    const std::string& id = held->facts.id;
    // The port that came first keeps the module; two entries with one id would write to the same
    // topics.
    if (std::any_of(m_held.begin(), m_held.end(), [&](const auto& h) { return h->facts.id == id; })) {
        if (!s.retryAt.contains(path))
            say(port + ": module " + id + " is served on another port already");
        s.retryAt[path] = now + kRetrySilent;
        return;
    }
    const ops::ReadBackResult read = ops::readModuleValues(held->connection.handle());
    if (!read.ok) {
        say(port + ": module " + id + ": its values could not be read (" + read.error.message + ")");
        s.retryAt[path] = now + kRetrySilent;
        return;
    }
    held->values = read.values;
    if (m_options.energySeconds) {
        const ops::MonitorStart start = ops::startMonitor(held->connection.handle());
        held->engineering = start.ok && start.engineering;
        if (!held->engineering)
            say(port + ": module " + id + " sends no gate energies");
    }
    // With the entry gone, a later failure to open this port is logged again.
    s.retryAt.erase(path);
    for (const Message& m : discoveryMessages(m_options.naming, held->facts))
        put(m);
    for (const Message& m : valueMessages(m_options.naming, id, held->values))
        put(m);
    // Silence is counted from here; the default time would make the module look silent for ages at
    // the next check. Its availability waits for the first report.
    held->lastReport = Clock::now();
    say(port + ": module " + id + " (protocol " + std::to_string(identity.protocolVersion) + ")");
    m_held.push_back(std::move(held));
}

void Bridge::serveModule(Held& held, Clock::time_point now)
{
    Kelto_Interface_RadarDevice_DrainReports(held.connection.handle(),
                                             [&](const RadarReport& report) { onReport(held, report, Clock::now()); });
    // Sends the held-back distance even if no further report has come.
    if (held.pendingDistance && now - held.lastDistance >= kDistanceInterval) {
        put(*held.pendingDistance);
        held.pendingDistance.reset();
        held.lastDistance = now;
    }
}

void Bridge::onReport(Held& held, const RadarReport& report, Clock::time_point now)
{
    const Naming& n = m_options.naming;
    const std::string& id = held.facts.id;
    held.lastReport = now;
    const Message occupancy = occupancyMessage(n, id, report);
    // Looked up before put() overwrites the old payload, or no change could be seen.
    const auto was = m_current.find(occupancy.topic);
    // Presence and distance change together: a distance left over from before would not hold.
    const bool presenceChanged = was == m_current.end() || was->second != occupancy.payload;
    put(occupancy);
    const Message distance = distanceMessage(n, id, report);
    const auto current = m_current.find(distance.topic);
    // The distance is back at what was published last: with 120 sent and 130 held back, a new 120
    // drops the 130.
    if (current != m_current.end() && current->second == distance.payload) {
        held.pendingDistance.reset();
    } else if (!held.announced || presenceChanged || now - held.lastDistance >= kDistanceInterval) {
        put(distance);
        held.pendingDistance.reset();
        held.lastDistance = now;
    } else {
        held.pendingDistance = distance;
    }
    if (m_options.energySeconds) {
        if (report.engineering && now >= held.nextEnergies) {
            for (const Message& m : energyMessages(n, id, report))
                put(m);
            held.nextEnergies = now + std::chrono::seconds(*m_options.energySeconds);
        } else if (!report.engineering && held.engineering && now >= held.nextModeRequest) {
            // It restarted and reports without energies again.
            held.nextModeRequest = now + kModeRetry;
            ops::startMonitor(held.connection.handle());
        }
    }
    // Last, so that the states are already out when the module is said to be online.
    if (!held.announced) {
        put(stateTopic(n, id, "availability"), kOnline);
        held.announced = true;
    }
}

// Reports the module offline and removes it; `held` and every reference into it are invalid
// afterwards. The retry time is now, so the next round may open the port again.
void Bridge::loseModule(std::size_t index, const std::string& why)
{
    Held& held = *m_held[index];
    say(held.port + ": module " + held.facts.id + " is gone (" + why + ")");
    put(stateTopic(m_options.naming, held.facts.id, "availability"), kOffline);
    forgetStates(held.facts.id);
    m_shared->retryAt[ops::portPath(held.port)] = Clock::now();
    m_held.erase(m_held.begin() + static_cast<std::ptrdiff_t>(index));
}

void Bridge::handleCommand(const Incoming& incoming)
{
    const CommandParse parse = parseCommand(m_options.naming, incoming.topic, incoming.payload);
    if (!parse.command) {
        say("ignored " + incoming.topic + ": " + parse.reason);
        return;
    }
    const Command& c = *parse.command;
    const auto it = std::find_if(m_held.begin(), m_held.end(), [&](const auto& h) { return h->facts.id == c.module; });
    if (it == m_held.end()) {
        say("ignored " + incoming.topic + ": module " + c.module + " is not connected");
        return;
    }
    Held& held = **it;
    const RadarDeviceHandle h = held.connection.handle();
    if (c.kind == CommandKind::Restart) {
        if (held.facts.protocolVersion < kRestartProtocol) {
            say("ignored " + incoming.topic + ": module " + c.module + " has no restart (protocol "
                + std::to_string(held.facts.protocolVersion) + ")");
            return;
        }
        std::string why;
        if (!restartModule(h, &why))
            say(incoming.topic + ": module " + c.module + " was not restarted: " + why);
        else {
            // Copied first, as loseModule() destroys `held`. The later retry time then replaces
            // the immediate one that loseModule() sets.
            const std::string path = ops::portPath(held.port);
            loseModule(static_cast<std::size_t>(it - m_held.begin()), "restarting");
            m_shared->retryAt[path] = Clock::now() + kRestartQuiet;
        }
        return;
    }
    const DeviceSettings wanted = withCommand(held.values, c);
    if (wanted == held.values) {
        // Nothing to write, but the sender still gets an answer: published directly, as put()
        // would keep quiet about an unchanged value.
        for (const Message& m : valueMessages(m_options.naming, c.module, held.values))
            m_shared->client->publish(m.topic, m_current[m.topic]);
        return;
    }
    ops::ApplyChecks checks;
    checks.verify = true;
    checks.stop = &m_shared->applyStop;
    const ops::ApplyOutcome outcome = ops::applyAndVerify(wanted, h, checks);
    if (!outcome.succeeded())
        say(incoming.topic + ": module " + c.module + " did not take " + printable(incoming.payload) + " ("
            + (outcome.error.message.empty() ? std::string("the value read back differs") : outcome.error.message) + ")");
    // What it holds now, whatever the apply did.
    const ops::ReadBackResult read = ops::readModuleValues(h);
    // No reports were taken in while the apply and the read ran on this thread, so without a new
    // stamp the silence check could drop a healthy module.
    held.lastReport = Clock::now();
    if (!read.ok) {
        loseModule(static_cast<std::size_t>(it - m_held.begin()), "its values could not be read back: " + read.error.message);
        return;
    }
    held.values = read.values;
    for (const Message& m : valueMessages(m_options.naming, c.module, held.values))
        put(m);
    if (held.engineering)
        ops::startMonitor(h);
}

} // namespace vyrn::bridge
