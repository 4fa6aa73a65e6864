// SPDX-License-Identifier: Apache-2.0
// SHA-256, from libsodium: the station's records name the settings file by its digest, and a
// firmware image names its body by one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vyrn::support {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void add(const void* data, std::size_t size);
    void add(std::string_view text) { add(text.data(), text.size()); }
    // The digest; the object is spent afterwards.
    Sha256Digest finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

Sha256Digest sha256(const void* data, std::size_t size);
// The digest of `data` in lower-case hexadecimal, 64 characters.
std::string sha256Hex(std::string_view data);

// libsodium's start-up, once per process (safe from any thread); false when it failed.
bool sodiumReady();

} // namespace vyrn::support
