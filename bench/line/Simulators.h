// SPDX-License-Identifier: Apache-2.0
// vyrnsim processes for the line benchmarks: one process serving many modules, each on
// its own terminal, stopped with the object.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

inline constexpr int kLineSpeed = 256000;

// One vyrnsim process serving `count` modules, each on its own terminal; stopped
// with the object. One process rather than one each: real modules cost the host nothing, and
// switching between 32 processes would weigh on the tool the benchmark measures.
class Simulators
{
public:
    explicit Simulators(int count, const std::vector<std::string>& extra = {})
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {VYRNSIM_PATH, "--modules", std::to_string(count), "--pace",
                                         std::to_string(kLineSpeed)};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const bool spawned = posix_spawn(&m_pid, VYRNSIM_PATH, &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        std::string path;
        char c = 0;
        while (spawned && static_cast<int>(m_ports.size()) < count && read(out[0], &c, 1) == 1) {
            if (c != '\n') {
                path += c;
                continue;
            }
            m_ports.push_back(path);
            path.clear();
        }
        close(out[0]);
        if (!spawned)
            m_pid = -1;
    }
    ~Simulators()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    const std::vector<std::string>& ports() const { return m_ports; }
    // CPU seconds the simulator has used so far, from /proc.
    double cpuSeconds() const
    {
        std::FILE* f = std::fopen(("/proc/" + std::to_string(m_pid) + "/stat").c_str(), "r");
        if (!f)
            return 0;
        char text[1024] = {};
        const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        // utime and stime are fields 14 and 15; the command name before them may hold spaces.
        const char* p = std::strrchr(text, ')');
        unsigned long utime = 0, stime = 0;
        if (n == 0 || !p
            || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                           &stime)
                   != 2)
            return 0;
        return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

private:
    pid_t m_pid = -1;
    std::vector<std::string> m_ports;
};
