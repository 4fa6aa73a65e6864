// SPDX-License-Identifier: Apache-2.0
// Runs a piece of a test as an ordinary user: permissions mean nothing to root, and the
// tests run as root on CI.
#pragma once

#include <filesystem>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

struct NobodyIds
{
    uid_t uid = 65534;
    gid_t gid = 65534;
};

inline NobodyIds nobodyIds()
{
    NobodyIds ids;
    if (const passwd* user = ::getpwnam("nobody")) {
        ids.uid = user->pw_uid;
        ids.gid = user->pw_gid;
    }
    return ids;
}

// `body` runs in a child process, as nobody when the test runs as root (otherwise as the
// ordinary user it already is). Its result becomes the exit status; -1 when it died.
inline int runAsNobody(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0) {
            const NobodyIds ids = nobodyIds();
            if (::setgroups(0, nullptr) != 0 || ::setgid(ids.gid) != 0 || ::setuid(ids.uid) != 0)
                ::_exit(125);
        }
        ::_exit(body());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A copy of `program` in `folder`, for runAsNobody to run: the build folder may lie under
// a folder only its owner may enter (a clone in what `mktemp -d` made).
inline std::filesystem::path copyForNobody(const std::filesystem::path& program, const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    fs::path copy = folder / program.filename();
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                              | fs::perms::others_read | fs::perms::others_exec);
    return copy;
}

// Whether the user runAsNobody runs as can reach `path` (every folder above it searchable).
inline bool nobodyCanReach(const std::filesystem::path& path)
{
    const std::string name = path.string();
    return runAsNobody([&] { return ::access(name.c_str(), F_OK) == 0 ? 0 : 1; }) == 0;
}

// Gives a path to the user runAsNobody runs as.
inline void giveToNobody(const char* path)
{
    if (::geteuid() == 0) {
        const NobodyIds ids = nobodyIds();
        [[maybe_unused]] const int ignored = ::chown(path, ids.uid, ids.gid);
    }
}
