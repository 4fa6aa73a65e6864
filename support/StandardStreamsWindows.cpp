// SPDX-License-Identifier: Apache-2.0
// A program started without a console or with a stream closed has no handle behind that
// number; NUL takes its place, so a later open never lands on 0, 1 or 2.
#include "support/StandardStreams.h"

#include <fcntl.h>
#include <io.h>

namespace vyrn::support {

bool reserveStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) != -1)
            continue;
        const int opened = _open("NUL", (fd == 0 ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
        if (opened < 0)
            return false;
        if (opened != fd) {
            const bool moved = _dup2(opened, fd) == 0;
            _close(opened);
            if (!moved)
                return false;
        }
    }
    return true;
}

} // namespace vyrn::support
