// Runs a piece of a test as an ordinary user: permissions mean nothing to root, and the
// tests run as root on CI.
#pragma once

#include <functional>
#include <grp.h>
#include <pwd.h>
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

// Gives a path to the user runAsNobody runs as.
inline void giveToNobody(const char* path)
{
    if (::geteuid() == 0) {
        const NobodyIds ids = nobodyIds();
        [[maybe_unused]] const int ignored = ::chown(path, ids.uid, ids.gid);
    }
}
