// SPDX-License-Identifier: Apache-2.0
#include "support/Sha256.h"

#include <sodium.h>

namespace vyrn::support {

// Hashes bytes with libsodium, in pieces through Sha256 or at once through sha256, whose digest
// sha256Hex turns into text. Both routes call sodiumReady before hashing.
bool sodiumReady()
{
    // sodium_init returns 1 when the library was already started, so only a negative result is a
    // failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

struct Sha256::State
{
    crypto_hash_sha256_state state;
};

Sha256::Sha256()
    : m_state(std::make_unique<State>())
{
    sodiumReady();
    crypto_hash_sha256_init(&m_state->state);
}

Sha256::~Sha256() = default;

void Sha256::add(const void* data, std::size_t size)
{
    crypto_hash_sha256_update(&m_state->state, static_cast<const unsigned char*>(data), size);
}

Sha256Digest Sha256::finish()
{
    Sha256Digest digest{};
    crypto_hash_sha256_final(&m_state->state, digest.data());
    return digest;
}

Sha256Digest sha256(const void* data, std::size_t size)
{
    sodiumReady();
    Sha256Digest digest{};
    crypto_hash_sha256(digest.data(), static_cast<const unsigned char*>(data), size);
    return digest;
}

namespace {

std::string hexText(const std::uint8_t* bytes, std::size_t size)
{
    // sodium_bin2hex also writes a terminating null: 32 bytes need 65 characters, and pop_back
    // leaves 64.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

} // namespace

std::string sha256Hex(std::string_view data)
{
    const Sha256Digest digest = sha256(data.data(), data.size());
    return hexText(digest.data(), digest.size());
}

} // namespace vyrn::support
