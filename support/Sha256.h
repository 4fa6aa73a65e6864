// SPDX-License-Identifier: Apache-2.0
// SHA-256 (FIPS 180-4): the station's records name the settings file by its digest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vyrn::support {

class Sha256
{
public:
    Sha256();
    void add(const void* data, std::size_t size);
    void add(std::string_view text) { add(text.data(), text.size()); }
    // The digest; the object is spent afterwards.
    std::array<std::uint8_t, 32> finish();

private:
    void block(const std::uint8_t* p);

    std::array<std::uint32_t, 8> m_state;
    std::array<std::uint8_t, 64> m_buffer{};
    std::size_t m_buffered = 0;
    std::uint64_t m_bytes = 0;
};

// The digest of `data` in lower-case hexadecimal, 64 characters.
std::string sha256Hex(std::string_view data);

} // namespace vyrn::support
