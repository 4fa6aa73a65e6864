// SPDX-License-Identifier: Apache-2.0
#include "support/StandardStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vyrn::support {

bool reserveStandardStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free number: this very one, as every lower one is open by now.
        const int opened = open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        if (opened != fd) {
            if (opened >= 0)
                close(opened);
            return false;
        }
    }
    return true;
}

} // namespace vyrn::support
