// SPDX-License-Identifier: Apache-2.0
#include "support/Crc32.h"

#include <zlib.h>

namespace vyrn::support {

// Runs zlib's CRC-32 over one buffer, starting from the initial value the null call returns.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size)
{
    return static_cast<std::uint32_t>(::crc32_z(::crc32_z(0, nullptr, 0), data, size));
}

} // namespace vyrn::support
