// SPDX-License-Identifier: Apache-2.0
// A VyrnM1 module on a pseudo-terminal, served from a thread of its own, with switches
// for the faults a real line and a real module show.
#pragma once

#include "tools/vyrnsim/ModuleModel.h"
#include "tools/vyrnsim/UsbLatency.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct pollfd;
struct timespec;

namespace vyrn::sim {

// Bytes the module sends without end, whatever it is asked.
enum class SimulatorFlood {
    None,
    Noise,
    Reports
};

struct SimulatorOptions
{
    int refuseWrite = 0;                         // refuse the n-th parameter write (from 1); 0 none
    int answerLimit = -1;                        // answer this many requests, then fall silent; -1 always answer
    int badCrcAnswer = 0;                        // send the n-th answer (from 1) with a broken CRC; 0 none
    int dropAnswer = 0;                          // never send the n-th answer (from 1); 0 none
    int faultRun = 1;                            // answers in a row, from the n-th, that --bad-crc or --drop-answer hit
    bool ignoreExit = false;                     // leave EXIT_CONFIG and COMMIT_CONFIG unanswered, stay in configuration mode
    int misreadGate = -1;                        // reading gate G's threshold back gives another value; -1 none
    bool noBatches = false;                      // say version 3 or 4 but answer the batch commands "unknown command"
    bool noBatchReads = false;                   // the same for GET_PARAMS alone
    bool noise = false;                          // noise bytes, a stale answer and a REPORT before every answer
    int paceBitsPerSecond = 0;                   // deliver bytes as a line at this speed would; 0 at once
    int latencyMs = 0;                           // hold the module's bytes as a USB adapter's latency timer does; 0 none
    int vanishAfterFrames = -1;                  // serve this many requests, close the terminal on the next; -1 never
    int answerDelayMs = 0;                       // think this long before answering
    int writeDelayMs = 0;                        // think this much longer before answering a parameter write
    int slowWrite = 0;                           // only the n-th parameter write (from 1) is slow; 0 every one
    SimulatorFlood flood = SimulatorFlood::None; // fill the line as fast as the tool reads
    std::string logPath;                         // one JSON line per accepted write; empty: none
    RadarModuleIdentity identity = simulatedIdentity();
    Scene scene = defaultScene(); // what the module senses
    int frameMs = 300;            // one frame (and report) this often; 0: no frames at all
    int restartMs = 500;          // after RESTART's answer the module hears and sends nothing this long
    // The module's line speed at power-up, and from then on it hears and answers only at its
    // speed; 0: 256000, heard at any speed the tool sets until the tool changes it (parameter 5).
    int lineSpeed = 0;
};

struct WriteRecord
{
    std::uint16_t id = 0;
    std::uint32_t value = 0;
    std::chrono::system_clock::time_point time;
};

class ModuleSimulator
{
public:
    explicit ModuleSimulator(SimulatorOptions options = {});
    ~ModuleSimulator();
    ModuleSimulator(const ModuleSimulator&) = delete;
    ModuleSimulator& operator=(const ModuleSimulator&) = delete;

    // Creates the pseudo-terminal and starts serving; false with `error` set on failure.
    bool start(std::string* error);
    void stop();
    // Closes the terminal now, as an unplugged adapter would.
    void vanish();

    // The device path a tool opens, e.g. /dev/pts/7.
    const std::string& devicePath() const { return m_devicePath; }
    // The speed the tool set on the terminal, read from it; -1 once it is closed.
    int lineSpeed() const;

    // Writes `bytes` to the line now, beside the module's own frames: a test's cut frames.
    bool sendRaw(const std::vector<std::uint8_t>& bytes);

    // Power lost and back: bytes not yet delivered and a request half received are lost, a
    // staged configuration is discarded; see ModuleModel::powerCycle. Done when it returns.
    void powerCycle();

    std::vector<WriteRecord> writes() const;
    // The configuration the module holds (and keeps through a power cycle).
    config::DeviceSettings values() const;
    // A version-3 module's staged copy in configuration mode; none otherwise.
    std::optional<config::DeviceSettings> stagedValues() const;
    bool inConfigMode() const;
    int framesReceived() const;
    // Requests of one command received so far, sent again ones included.
    int requestsReceived(std::uint16_t command) const;
    // For tests: wait until the module has taken `count` writes, or received `count`
    // requests of `command`, or `timeout` has passed; what it has then.
    std::size_t waitForWrites(std::size_t count, std::chrono::milliseconds timeout) const;
    int waitForRequests(std::uint16_t command, int count, std::chrono::milliseconds timeout) const;
    // Frames measured so far (reports sent, outside configuration mode).
    std::uint64_t framesMeasured() const;
    std::uint8_t reportMode() const;
    bool vanished() const { return m_vanished; }

private:
    friend class ModuleRack;

    struct Pending
    {
        std::chrono::steady_clock::time_point due;
        std::vector<std::uint8_t> bytes;
    };

    // Creates the terminal without a thread to serve it.
    bool open(std::string* error);
    void serve();
    // One turn of serving: what to wait for (and until when), then what to do once woken.
    void prepareWait(pollfd fds[2], std::optional<std::chrono::steady_clock::time_point>* wakeAt);
    bool serveReady(const pollfd fds[2]); // false once stopping
    static timespec* pollTimeout(std::optional<std::chrono::steady_clock::time_point> wakeAt,
                                 timespec* timeout);
    void receive(std::chrono::steady_clock::time_point now);
    void handle(const device::protocol::Frame& request, std::chrono::steady_clock::time_point arrived);
    void queue(std::vector<std::uint8_t> bytes, std::chrono::steady_clock::time_point ready);
    bool flushDue(std::chrono::steady_clock::time_point now);
    bool pushOut(std::chrono::steady_clock::time_point now);
    bool writeFlood();
    void measureDue(std::chrono::steady_clock::time_point now);
    std::chrono::steady_clock::duration wireTime(std::size_t bytes) const;
    void logWrite(const WriteRecord& record);
    void closeTerminal();
    void losePower(std::chrono::steady_clock::time_point now);
    std::optional<std::chrono::steady_clock::time_point> nextDue() const;
    // Whether the tool's end of the line runs at `moduleSpeed` (always, while not modelled).
    bool heardAt(int moduleSpeed) const;

    SimulatorOptions m_options;
    std::string m_devicePath;
    int m_master = -1;
    int m_slave = -1; // held open so the terminal lives between the tool's sessions
    int m_wake = -1;  // eventfd that ends serve()
    std::thread m_thread;
    std::FILE* m_log = nullptr;

    mutable std::mutex m_mutex; // guards the model, the records and the counters
    ModuleModel m_model;
    std::vector<WriteRecord> m_writes;
    int m_frames = 0;
    int m_answers = 0;
    int m_setParams = 0;
    std::map<std::uint16_t, int> m_requests; // by command
    bool m_speedModelled = false;            // the module hears only at its own line speed
    int m_powerCycles = 0;
    std::atomic<bool> m_vanished{false};
    std::atomic<bool> m_served{false}; // a thread, its own or a rack's, serves the terminal
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_vanishRequested{false};
    std::atomic<bool> m_powerCycleRequested{false};
    std::condition_variable m_vanishedChanged;  // also told of each power cycle done
    mutable std::condition_variable m_received; // told of each request handled

    // Owned by the serving thread.
    device::protocol::FrameDecoder m_decoder;
    std::vector<Pending> m_pending;
    UsbLatency m_usb;                  // used when latencyMs > 0
    std::vector<std::uint8_t> m_flood; // the rest of a flood chunk, sent before anything else
    std::chrono::steady_clock::time_point m_rxFree{};
    std::chrono::steady_clock::time_point m_txFree{};
    std::chrono::steady_clock::time_point m_nextFrame{};
    std::chrono::steady_clock::time_point m_silentUntil{}; // restarting until then
};

} // namespace vyrn::sim
