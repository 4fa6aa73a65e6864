// SPDX-License-Identifier: Apache-2.0
// A real PostgreSQL 15 of the test's own: made by initdb in a fresh folder, listening on a
// free loopback port, with a password login, stopped and removed with the object.
#pragma once

#include "tests/common/TempFolder.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// Creates a throwaway database cluster with initdb, starts and stops it with pg_ctl and runs SQL
// against it through psql, each as a shell command. start() fills the data folder, the user prefix
// and the port, then leaves the launch to resume(); stop() followed by resume() restarts the same
// data on the same port. url(), port() and sql() are of use only once start() has returned true.
// What the commands print goes to files in the temporary folder, and the error texts are read back
// from there.
class PostgresServer
{
public:
    static constexpr const char* kBin = "/usr/lib/postgresql/15/bin/";
    static constexpr const char* kUser = "plant";
    static constexpr const char* kPassword = "line-secret";

    PostgresServer() = default;
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;
    // The body runs before the members are destroyed, so the server is told to stop before m_dir
    // removes its files. After an earlier stop() this one fails, and that failure is ignored.
    ~PostgresServer()
    {
        if (m_made)
            stop();
    }

    // initdb and the first start; false with `error` saying what failed.
    bool start(std::string* error)
    {
        m_data = m_dir / "data";
        std::filesystem::create_directories(m_data);
        {
            std::ofstream(m_dir / "password") << kPassword << "\n";
        }
        // The server refuses to run as root: it runs as the postgres user then.
        if (::geteuid() == 0) {
            const passwd* pg = ::getpwnam("postgres");
            if (!pg) {
                *error = "running as root and there is no postgres user";
                return false;
            }
            // As that user initdb fills the data folder and reads the password file, and the
            // server puts its log and socket in the folder itself, so all three change owner.
            for (const auto& p : {m_dir.path, m_data, m_dir / "password"})
                if (::chown(p.c_str(), pg->pw_uid, pg->pw_gid) != 0) {
                    *error = "cannot hand " + p.string() + " to postgres";
                    return false;
                }
            m_as = "runuser -u postgres -- ";
        }
        if (!shell(std::string(kBin) + "initdb -D '" + m_data.string() + "' -U " + kUser + " --pwfile='"
                       + (m_dir / "password").string() + "' --auth=scram-sha-256 -E UTF8 --no-sync --no-instructions",
                   "initdb", error))
            return false;
        // Set before the first launch, so a pg_ctl start that fails is still followed by a stop in
        // the destructor.
        m_made = true;
        m_port = freePort();
        return resume(error);
    }
    // pg_ctl waits until the server takes connections, or has stopped.
    bool resume(std::string* error)
    {
        // -k puts the Unix socket in the test's folder instead of the system's default place.
        // Without fsync and full_page_writes the data may not survive a crash of the machine, in
        // exchange for faster writes.
        return shell(std::string(kBin) + "pg_ctl -D '" + m_data.string() + "' -w -t 60 -l '" + (m_dir / "log").string()
                         + "' -o \"-p " + std::to_string(m_port) + " -k '" + m_dir.path.string()
                         + "' -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off\" start",
                     "pg_ctl start", error);
    }
    void stop()
    {
        std::string ignored;
        // Mode fast rolls back open transactions and disconnects clients instead of waiting for
        // them to leave.
        shell(std::string(kBin) + "pg_ctl -D '" + m_data.string() + "' -w -m fast stop", "pg_ctl stop", &ignored);
    }

    int port() const { return m_port; }
    std::string url() const { return "postgresql://" + std::string(kUser) + "@127.0.0.1:" + std::to_string(m_port) + "/postgres"; }
    std::string passwordFile() const { return (m_dir / "password").string(); }
    std::string log() const { return readAll(m_dir / "log"); }

    // Runs `statements` through psql; what it printed, rows as text separated by '|'.
    std::string sql(const std::string& statements) const
    {
        // Passing the statements in a file spares them any shell quoting. Both files are reused by
        // each call, so calls on one object must not overlap.
        const std::filesystem::path script = m_dir / "statements.sql";
        const std::filesystem::path out = m_dir / "psql.out";
        {
            std::ofstream(script) << statements;
        }
        // ON_ERROR_STOP makes psql exit with an error at the first statement that fails, which is
        // what puts the prefix on the result; 2>&1 puts its message behind that prefix.
        const std::string command = "PGPASSWORD=" + std::string(kPassword) + " " + kBin + "psql -X -q -At -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "
                                    + std::to_string(m_port) + " -U " + kUser + " -d postgres -f '" + script.string()
                                    + "' > '" + out.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        return (status == 0 ? "" : "psql failed: ") + readAll(out);
    }

private:
    // A failure reports the command's output and then the server's log, which reads as empty while
    // there is no log file.
    bool shell(const std::string& command, const char* what, std::string* error) const
    {
        const std::string out = (m_dir / "shell.out").string();
        if (std::system((m_as + command + " > '" + out + "' 2>&1").c_str()) == 0)
            return true;
        *error = std::string(what) + " failed: " + readAll(out) + log();
        return false;
    }
    // Port 0, left by address{}, makes the kernel pick an unused port, and getsockname reads it
    // back. The socket is closed so that the server can bind that port itself.
    static int freePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        ::close(fd);
        return ntohs(address.sin_port);
    }

    TempFolder m_dir;
    std::filesystem::path m_data;
    std::string m_as;
    int m_port = 0;
    bool m_made = false;
};
