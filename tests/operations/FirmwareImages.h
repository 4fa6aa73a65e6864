// SPDX-License-Identifier: Apache-2.0
// Firmware images signed with the project's test key, for the update's tests and the sweep.
#pragma once

#include "device/FirmwareImage.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

// Takes the key as raw bytes from the folder that VYRN_TEST_KEY_DIR names when the tests are
// built.
inline vyrn::device::firmware::SecretKey testOnlySecretKey()
{
    std::ifstream in(std::string(VYRN_TEST_KEY_DIR) + "/TEST-ONLY-firmware-signing.key", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vyrn::device::firmware::SecretKey key{};
    // A file that can't be opened reads as zero bytes, so it ends here too. The exact size also
    // keeps the copy below inside the fixed-size key.
    if (bytes.size() != key.size())
        throw std::runtime_error("the test key is missing");
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

// A body of `size` bytes that differs with `seed`.
inline std::vector<std::uint8_t> testBody(std::size_t size, std::uint32_t seed = 1)
{
    std::vector<std::uint8_t> body(size);
    // Unsigned arithmetic wraps, so a seed gives the same bytes on each run and platform.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : body) {
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the lowest bits of such a generator repeat after a few
        // steps.
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return body;
}

inline vyrn::device::firmware::ImageFile testImage(std::size_t bodySize, std::uint32_t version = 0x00020000,
                                                   std::uint32_t counter = 1, std::uint16_t hardwareId = 0x4D31,
                                                   const vyrn::device::firmware::SecretKey& key = testOnlySecretKey())
{
    // The version is also the body's seed, so images of two versions differ in their bodies as
    // well as their headers.
    const auto file = vyrn::device::firmware::packImage(testBody(bodySize, version), hardwareId, version, counter, key);
    return *vyrn::device::firmware::parseImage(file).image;
}
