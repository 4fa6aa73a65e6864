// SPDX-License-Identifier: Apache-2.0
// The firmware image file (.vfw): a 128-byte header, signed with Ed25519, then the body.
// Parsed, packed, signed and checked here, for the simulator and the tools alike; the
// signatures and digests are libsodium's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vyrn::device::firmware {

inline constexpr std::size_t kImageHeaderSize = 128;
inline constexpr std::size_t kSignedBytes = 64; // the signature covers the header up to itself
inline constexpr std::size_t kDigestSize = 32;
inline constexpr std::size_t kKeyIdSize = 8;
inline constexpr std::size_t kSignatureSize = 64;
inline constexpr std::size_t kPublicKeySize = 32;
inline constexpr std::size_t kSecretKeySize = 64; // libsodium's form: seed, then the public key
inline constexpr std::uint16_t kDefaultHardwareId = 0x4D31;

using Digest = std::array<std::uint8_t, kDigestSize>;
using KeyId = std::array<std::uint8_t, kKeyIdSize>;
using Signature = std::array<std::uint8_t, kSignatureSize>;
using PublicKey = std::array<std::uint8_t, kPublicKeySize>;
using SecretKey = std::array<std::uint8_t, kSecretKeySize>;

struct ImageHeader
{
    std::uint16_t hardwareId = kDefaultHardwareId;
    std::uint32_t firmwareVersion = 0;
    std::uint32_t securityCounter = 0;
    std::uint32_t bodyLength = 0;
    Digest bodySha256{};
    KeyId keyId{};
    Signature signature{};
    bool operator==(const ImageHeader&) const = default;
};

// A refusal names the field that is wrong and says why, in words.
struct ImageProblem
{
    std::string field;
    std::string reason;
};

struct HeaderParse
{
    std::optional<ImageHeader> header;
    ImageProblem problem; // when there is no header
};

// The 128 bytes of a header: magic and reserved fields checked, nothing else judged.
HeaderParse parseHeader(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeHeader(const ImageHeader& header);

// The first 8 bytes of the SHA-256 of the public key.
KeyId keyIdOf(const PublicKey& key);
Digest sha256Of(const std::uint8_t* data, std::size_t size);
// The header's signature checked with `key` (the key id is not looked at).
bool signatureValid(const std::vector<std::uint8_t>& header, const PublicKey& key);

struct KeyPair
{
    PublicKey publicKey{};
    SecretKey secretKey{};
};
KeyPair generateKeyPair();
// The public half a secret key carries.
PublicKey publicKeyOf(const SecretKey& secret);

// The whole image file: the header filled in (length, digest, key id) and signed, then the body.
std::vector<std::uint8_t> packImage(const std::vector<std::uint8_t>& body, std::uint16_t hardwareId,
                                    std::uint32_t firmwareVersion, std::uint32_t securityCounter,
                                    const SecretKey& secret);

struct ImageFile
{
    ImageHeader header;
    std::vector<std::uint8_t> headerBytes; // the 128 bytes as they are in the file
    std::vector<std::uint8_t> body;
};

struct ImageParse
{
    std::optional<ImageFile> image;
    ImageProblem problem;
};

// A whole file: the header, then exactly the body it announces, whose digest it names.
// `key`: the signature and key id are checked too.
ImageParse parseImage(const std::vector<std::uint8_t>& file, const std::optional<PublicKey>& key = std::nullopt);

// The firmware version as IDENTIFY's words give it ("0x00010200"); read back from that form,
// a decimal number, or "major.minor.patch" (one byte each, in the low three bytes).
std::string versionText(std::uint32_t version);
std::optional<std::uint32_t> parseVersionText(const std::string& text);
std::string hex(const std::uint8_t* data, std::size_t size);

} // namespace vyrn::device::firmware
