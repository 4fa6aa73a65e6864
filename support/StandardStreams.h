// SPDX-License-Identifier: Apache-2.0
// Descriptors 0, 1 and 2 at start-up. A program started with one of them closed would
// get that number for the first file it opens (a serial port on descriptor 1 takes every
// printf), so each main calls this before it opens anything.
#pragma once

namespace vyrn::support {

// Opens /dev/null on each of 0, 1 and 2 that is closed: read-only on 1 and 2 and
// write-only on 0, so the descriptor is taken but any use of it fails and is reported as
// lost output, as it would have been. False when one could not be taken.
bool reserveStandardStreams();

} // namespace vyrn::support
