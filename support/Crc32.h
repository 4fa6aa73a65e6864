// SPDX-License-Identifier: Apache-2.0
// CRC-32 (ISO-HDLC: polynomial 0x04C11DB7, reflected, initial and final XOR 0xFFFFFFFF), zlib's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vyrn::support {

std::uint32_t crc32(const std::uint8_t* data, std::size_t size);

} // namespace vyrn::support
